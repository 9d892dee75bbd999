#include "reports/quarters/tables/CsvTables.h"

namespace r120::quarters {

namespace {

void appendField(QString &line, const QString &text)
{
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote) {
        line += text;
        return;
    }
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    line += QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QByteArray CsvTables::toCsv(const DataTable &table)
{
    QString text;
    auto endLine = [&text] { text += QLatin1String("\r\n"); };
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            text += QLatin1Char(';');
        appendField(text, table.columns[c].heading);
    }
    endLine();
    for (const auto &row : table.rows) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0)
                text += QLatin1Char(';');
            if (c < row.size())
                appendField(text, DataTable::text(row[c], table.columns[c].type));
        }
        endLine();
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace r120::quarters
