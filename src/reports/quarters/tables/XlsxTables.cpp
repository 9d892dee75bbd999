#include "reports/quarters/tables/XlsxTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace r120::quarters {

namespace {

// Columns are no narrower than this and no wider than that, in characters.
constexpr double minWidth = 6;
constexpr double maxWidth = 60;

struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

[[noreturn]] void fail(const QString &what, lxw_error error)
{
    throw std::runtime_error(QStringLiteral("planilha: %1: %2")
                                 .arg(what, QString::fromUtf8(lxw_strerror(error)))
                                 .toStdString());
}

// Day numbers a spreadsheet shows as dates alike: 01/03/1900 up to the
// end of 9999.
constexpr double firstSerialDate = 61;
constexpr double lastSerialDate = 2958466;

// A cell's text for the C library, which ends it at a NUL: a NUL in a
// database text becomes U+FFFD, and the rest of the text stays.
QByteArray cellText(QString text)
{
    text.replace(QChar(0), QChar(0xFFFD));
    return text.toUtf8();
}

// A file by the name the workbook library takes: UTF-8 on Windows.
// The workbook library creates its file through the C library's fopen, so
// the name is read back the same way: in the ANSI code page on Windows.
FILE *openForReading(const QByteArray &name)
{
    return std::fopen(name.constData(), "rb");
}

void check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        fail(what, error);
}

// The formats of the cells, one per column type, and the headings'.
struct Formats
{
    lxw_format *heading = nullptr;
    lxw_format *count = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;

    explicit Formats(lxw_workbook *workbook)
    {
        heading = workbook_add_format(workbook);
        format_set_bold(heading);
        count = workbook_add_format(workbook);
        format_set_num_format(count, "#,##0");
        date = workbook_add_format(workbook);
        format_set_num_format(date, "dd/mm/yyyy");
        dateTime = workbook_add_format(workbook);
        format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    }

    lxw_format *of(ColumnType type) const
    {
        switch (type) {
        case ColumnType::Count:
            return count;
        case ColumnType::Date:
            return date;
        case ColumnType::DateTime:
            return dateTime;
        default:
            return nullptr;
        }
    }
};

void writeSheet(lxw_workbook *workbook, const Formats &formats, const DataTable &table)
{
    const QByteArray name = table.name.left(31).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
    if (!sheet)
        throw std::runtime_error(QStringLiteral("planilha: a folha \"%1\" não pôde ser criada")
                                     .arg(table.name)
                                     .toStdString());
    const auto columns = static_cast<lxw_col_t>(table.columns.size());
    std::vector<double> widths(table.columns.size(), minWidth);
    for (lxw_col_t c = 0; c < columns; ++c) {
        const QString &heading = table.columns[c].heading;
        // room for the autofilter's button
        widths[c] = std::max(widths[c], heading.size() + 3.0);
        check(worksheet_write_string(sheet, 0, c, heading.toUtf8().constData(), formats.heading),
              table.name);
    }
    lxw_row_t r = 1;
    for (const auto &row : table.rows) {
        for (lxw_col_t c = 0; c < columns && c < row.size(); ++c) {
            const db::Value &v = row[c];
            if (v.isNull())
                continue;
            const ColumnType type = table.columns[c].type;
            bool ok = type != ColumnType::Text;
            const double number = ok ? v.toDouble(&ok) : 0;
            ok = ok && std::isfinite(number);
            // A date the spreadsheet cannot show (before 01/03/1900, where
            // its calendar differs, or after 9999) goes as its text.
            if (ok && (type == ColumnType::Date || type == ColumnType::DateTime))
                ok = number >= firstSerialDate && number < lastSerialDate;
            // A date shows as dd/mm/yyyy (hh:mm:ss): no need to format it.
            const double width = ok && type == ColumnType::Date ? 10
                : ok && type == ColumnType::DateTime            ? 19
                                                                : -1;
            const QString text = width < 0 ? DataTable::text(v, type) : QString();
            widths[c] = std::max(widths[c], (width < 0 ? text.size() : width) + 1.0);
            const lxw_error error = ok
                ? worksheet_write_number(sheet, r, c, number, formats.of(type))
                : worksheet_write_string(sheet, r, c, cellText(text).constData(), nullptr);
            check(error, table.name);
        }
        ++r;
    }
    for (lxw_col_t c = 0; c < columns; ++c)
        check(worksheet_set_column(sheet, c, c, std::min(widths[c], maxWidth), nullptr),
              table.name);
    worksheet_freeze_panes(sheet, 1, 0);
    if (columns > 0)
        check(worksheet_autofilter(sheet, 0, 0, r - 1, columns - 1), table.name);
}

} // namespace

QByteArray XlsxTables::toXlsx(const std::vector<DataTable> &tables)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error(QStringLiteral("planilha: sem pasta temporária: %1")
                                     .arg(dir.errorString())
                                     .toStdString());
    return toXlsx(tables, QFile::encodeName(dir.filePath(QStringLiteral("r120.xlsx"))));
}

QByteArray XlsxTables::toXlsx(const std::vector<DataTable> &tables, const QByteArray &workFile)
{
    // The sheets' scratch files go beside the workbook (the library deletes
    // them as soon as it has opened them).
    const int slash = std::max(workFile.lastIndexOf('/'), workFile.lastIndexOf('\\'));
    QByteArray tmp = slash < 0 ? QByteArray(".") : workFile.left(std::max(slash, 1));
    lxw_workbook_options options {};
    options.tmpdir = tmp.data();
    // Rows go to the file as they are written, their strings inline: less
    // memory and time than a shared string table for a long carcass list.
    options.constant_memory = LXW_TRUE;
    {
        lxw_workbook *raw = workbook_new_opt(workFile.constData(), &options);
        if (!raw)
            throw std::runtime_error("planilha: a pasta de trabalho não pôde ser criada");
        Workbook workbook(raw);
        const Formats formats(raw);
        for (const DataTable &table : tables)
            writeSheet(raw, formats, table);
        const lxw_error error = workbook_close(workbook.release());
        check(error, QStringLiteral("gravação"));
    }
    // Read by the C library's own name, whatever its encoding.
    std::unique_ptr<FILE, int (*)(FILE *)> in(openForReading(workFile), &std::fclose);
    if (!in)
        throw std::runtime_error("planilha: o arquivo gravado não pôde ser lido");
    QByteArray out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
        out.append(buffer, static_cast<int>(n));
    if (std::ferror(in.get()))
        throw std::runtime_error("planilha: o arquivo gravado não pôde ser lido");
    return out;
}

} // namespace r120::quarters
