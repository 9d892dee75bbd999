#include "reports/quarters/tables/CsvTables.h"

namespace r120::quarters {

namespace {

// A text a spreadsheet would take for a formula (or a command through one)
// starts with one of these: it gets a leading apostrophe, as OWASP advises
// for CSV files. Numbers and dates are written by the tool and never do.
bool looksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-')
        || c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

void appendField(QString &line, QString text, bool fromTheDatabase = false)
{
    if (fromTheDatabase && looksLikeFormula(text))
        text.prepend(QLatin1Char('\''));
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
                appendField(text, DataTable::text(row[c], table.columns[c].type),
                            table.columns[c].type == ColumnType::Text);
        }
        endLine();
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace r120::quarters
