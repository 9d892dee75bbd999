/*
 * Turns one database value into the text of its cell, choosing the form by the column's type. The
 * CSV writer uses it for its fields, the workbook writer to measure cells and for those it stores
 * as text.
 */
#include "reports/quarters/tables/DataTable.h"

#include "platform/db/DateTime.h"

#include <cmath>

namespace r120::quarters {

QString DataTable::text(const db::Value &value, ColumnType type)
{
    if (value.isNull())
        return QString();
    switch (type) {
    case ColumnType::Text:
        return value.toString();
    case ColumnType::Count:
    case ColumnType::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return value.toString();
        // Whole values lose their decimals, 12.0 giving 12; below 1e15 the cast to qint64 cannot
        // overflow.
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // The six decimals guarantee a point that stops the trimming: 2.5 goes from 2.500000 to
        // 2.5 to 2,5.
        QString s = QString::number(d, 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        const double days = value.toDateTime();
        if (!db::datetime::isValid(days))
            return db::datetime::invalidDateText();
        return type == ColumnType::Date
            ? db::datetime::toDate(days).toString(QStringLiteral("dd/MM/yyyy"))
            : db::datetime::toDateTime(days).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    }
    return QString();
}

} // namespace r120::quarters
