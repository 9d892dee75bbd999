/*
 * Builds the layer's exception, keeping the message both as a QString and as the standard what()
 * text.
 */
#include "platform/db/DatabaseError.h"

namespace r120::db {

DatabaseError::DatabaseError(ErrorCategory category, int code, const QString &message,
                             const QString &sqlState)
    : std::runtime_error(message.toStdString())
    , m_category(category)
    , m_code(code)
    , m_message(message)
    , m_sqlState(sqlState)
{
}

DatabaseError::DatabaseError(int code, const QString &message)
    : DatabaseError(ErrorCategory::General, code, message)
{
}

DatabaseError DatabaseError::inParameterSet(int row, int rows) const
{
    // The placeholders are filled in the suffix alone, so a percent sign in the original message
    // stays untouched.
    return DatabaseError(m_category, m_code,
                         m_message + QStringLiteral(" (parameter set %1 of %2)").arg(row).arg(rows),
                         m_sqlState);
}

QString DatabaseError::oracleText(int code, const QString &text)
{
    // The text goes in last, so a "%1" inside it is not replaced.
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
}

} // namespace r120::db
