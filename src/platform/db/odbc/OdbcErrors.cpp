#include "platform/db/odbc/OdbcCommon_p.h"

#include "platform/db/ErrorCodes.h"

#include <QRegularExpression>
#include <algorithm>

namespace r120::db::odbc {

Diagnostics diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Diagnostics d;
    if (!handle)
        return d;
    // The first record names the cause; later ones add to it.
    for (SQLSMALLINT record = 1; record <= 3; ++record) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {0};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, text,
                                          static_cast<SQLSMALLINT>(sizeof text / sizeof text[0]),
                                          &length)))
            break;
        length = std::min<SQLSMALLINT>(length, sizeof text / sizeof text[0] - 1);
        const QString message
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length).trimmed();
        if (record == 1) {
            d.sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
            d.native = static_cast<int>(native);
            d.message = message;
        } else if (!message.isEmpty() && !d.message.contains(message)) {
            d.message += QStringLiteral("; ") + message;
        }
    }
    return d;
}

// The one place that maps a driver's diagnostics to a DatabaseError: the
// server's ORA- number where the message carries one, else the native code.
// The category is the Oracle number's where that number has one, else the
// SQLSTATE class's. `lost` says the driver found the connection dead,
// whatever the SQLSTATE; so does an Oracle number for a session that is gone.
void raise(const Diagnostics &d, const QString &what, ErrorCategory fallback, bool lost)
{
    int code = d.native;
    static const QRegularExpression oracle(QStringLiteral("ORA-(\\d{5})"));
    const QRegularExpressionMatch m = oracle.match(d.message);
    // Another driver's native numbers are its own: only a number the server
    // wrote as ORA-nnnnn is read as Oracle's.
    ErrorCategory named = ErrorCategory::General;
    if (m.hasMatch()) {
        code = m.captured(1).toInt();
        named = oracleCategory(code);
        if (oracleSessionLost(code))
            lost = true;
    }
    const QString &state = d.sqlState;
    ErrorCategory category = fallback;
    if (lost || state.startsWith(QLatin1String("08")) || state == QLatin1String("HYT00")
        || state == QLatin1String("HYT01") || state == QLatin1String("IM002")
        || state == QLatin1String("IM003") || state.startsWith(QLatin1String("57P")))
        category = ErrorCategory::Connection;
    else if (named != ErrorCategory::General)
        category = named;
    else if (state.startsWith(QLatin1String("28")))
        category = ErrorCategory::Authentication;
    else if (state.startsWith(QLatin1String("42S")) || state == QLatin1String("42P01")
             || state == QLatin1String("42703") || state == QLatin1String("42883"))
        category = ErrorCategory::NotFound;
    else if (state.startsWith(QLatin1String("42")))
        category = ErrorCategory::Syntax;
    else if (state.startsWith(QLatin1String("23")))
        category = ErrorCategory::Constraint;
    QString full = QLatin1String(driverTag) + what;
    if (lost)
        full += QStringLiteral(" (the connection to the server was lost)");
    if (!d.message.isEmpty() && d.message != what)
        full += QStringLiteral(": ") + (state.isEmpty() ? QString() : state + QLatin1Char(' '))
            + d.message;
    throw DatabaseError(category, code, full, state);
}

void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString &what, ErrorCategory fallback)
{
    raise(diagnostics(handleType, handle), what, fallback);
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        raise(handleType, handle, what);
}

bool connectionDead(SQLHDBC dbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE;
}

void checkStatement(SQLRETURN rc, SQLHSTMT stmt, SQLHDBC dbc, const QString &what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    const Diagnostics d = diagnostics(SQL_HANDLE_STMT, stmt);
    raise(d, what, ErrorCategory::General, connectionDead(dbc));
}

void rethrowWithout(const DatabaseError &e, const QString &secret)
{
    QString message = e.message();
    if (!secret.isEmpty())
        message.replace(secret, QStringLiteral("***"));
    throw DatabaseError(e.category(), e.code(), message, e.sqlState());
}

} // namespace r120::db::odbc
