/*
 * Turns an exported workbook into plain structs that a test can compare. sheets() loads the shared
 * strings and the style formats first, because cells refer to both by index, then walks the
 * workbook's list and fills one XlsxSheet from each worksheet. Failures do not throw; they gather
 * in error(), which is worth reading only after sheets().
 */
#pragma once

// Reads an .xlsx file back for the tests: its parts through unzip, their XML
// with QXmlStreamReader. Only what the export writes: shared or inline strings,
// numbers, cell styles with their number formats, frozen panes, the
// autofilter and column widths.

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

// A cell the file leaves out inside a row keeps these defaults: no text, no format and not a
// number.
struct XlsxCell
{
    QString text; // the string, or the number as written
    double number = 0;
    bool isNumber = false;
    QString format; // the cell's number format code; empty for General
};

struct XlsxSheet
{
    QString name;
    // Rows can differ in length, since each reaches only to its last written cell; check the size
    // before indexing.
    std::vector<std::vector<XlsxCell>> rows; // row 0: the headings
    QString autoFilter; // its range, e.g. "A1:F12"
    bool frozenHeading = false; // the first row frozen
    std::vector<double> widths; // custom column widths, in order
};

class XlsxReader
{
public:
    // Only stores the path; nothing is opened until sheets().
    explicit XlsxReader(const QString &file)
        : m_file(file)
    {
    }

    QString error() const { return m_error; }

    // Unpacks and parses the file anew on each call, so keep the result when several checks need
    // it.
    std::vector<XlsxSheet> sheets()
    {
        std::vector<XlsxSheet> out;
        const QStringList strings = sharedStrings();
        const QStringList formats = cellFormats();
        QXmlStreamReader workbook(part("xl/workbook.xml"));
        int index = 0;
        while (!workbook.atEnd()) {
            workbook.readNext();
            if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
                XlsxSheet sheet;
                sheet.name = workbook.attributes().value("name").toString();
                // Worksheet files are matched by position: the first sheet in the workbook's list
                // is read from sheet1.xml, the second from sheet2.xml.
                readSheet(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(++index)), strings,
                          formats, sheet);
                out.push_back(std::move(sheet));
            }
        }
        return out;
    }

private:
    // A part of the package; an optional one may be missing.
    QByteArray part(const QString &name, bool optional = false)
    {
        QProcess unzip;
        // -p writes the part's content to standard output, so nothing is unpacked to disk.
        unzip.start("unzip", {"-p", m_file, name});
        // A non-zero exit is accepted for an optional part, which then comes back empty. A timeout
        // or an unzip that cannot start is recorded in both cases.
        if (!unzip.waitForFinished(60000) || (unzip.exitCode() != 0 && !optional))
            m_error += QStringLiteral("unzip %1 failed: %2\n")
                           .arg(name, QString::fromLocal8Bit(unzip.readAllStandardError()));
        return unzip.readAllStandardOutput();
    }

    QStringList sharedStrings()
    {
        QStringList out;
        // none when the strings are written inline
        QXmlStreamReader xml(part("xl/sharedStrings.xml", true));
        // Collects the text of one entry, which may be split into several formatted runs: "Lote "
        // and "12" become "Lote 12". Adding once per closing si keeps list positions equal to the
        // indexes used by cells.
        QString current;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                current.clear();
            else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                current += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == QLatin1String("si"))
                out << current;
        }
        return out;
    }

    // The number format code of each cell style, by the style's index.
    QStringList cellFormats()
    {
        // Built-in formats have fixed numbers and are not spelled out in the file, so the ones
        // needed are entered here. An id not found gives an empty code, the same as General.
        QHash<int, QString> codes {{0, QString()}, {3, "#,##0"}, {14, "mm-dd-yy"}};
        QStringList out;
        QXmlStreamReader xml(part("xl/styles.xml"));
        // Elements named xf also occur under cellStyleXfs. Counting those would shift the indexes,
        // as a cell's style number refers to cellXfs alone.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
                codes.insert(xml.attributes().value("numFmtId").toInt(),
                             xml.attributes().value("formatCode").toString());
            else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf"))
                out << codes.value(xml.attributes().value("numFmtId").toInt());
        }
        return out;
    }

    // Zero-based column of a reference in capital letters, read as a base-26 number whose digits
    // run from 1 to 26. For "AB12", A gives 1, B gives 1 * 26 + 2 = 28, the digit stops the loop,
    // and the result is 27.
    static int columnOf(const QStringRef &ref)
    {
        int col = 0;
        for (const QChar c : ref) {
            if (!c.isLetter())
                break;
            col = col * 26 + (c.toLatin1() - 'A' + 1);
        }
        return col - 1;
    }

    void readSheet(const QByteArray &data, const QStringList &strings, const QStringList &formats,
                   XlsxSheet &sheet)
    {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto name = xml.name();
            const auto attrs = xml.attributes();
            if (name == QLatin1String("pane")) {
                sheet.frozenHeading = attrs.value("state") == QLatin1String("frozen")
                    && attrs.value("ySplit") == QLatin1String("1");
            } else if (name == QLatin1String("autoFilter")) {
                sheet.autoFilter = attrs.value("ref").toString();
            } else if (name == QLatin1String("col")) {
                // Adds one width per col element, whatever number of columns that element spans.
                sheet.widths.push_back(attrs.value("width").toDouble());
            } else if (name == QLatin1String("row")) {
                // Row numbers in the file start at 1. Rows left out become empty ones: when row 4
                // follows row 1, the vector grows from 1 to 4, so an index always equals the row
                // number less one.
                const int r = attrs.value("r").toInt() - 1;
                if (r >= int(sheet.rows.size()))
                    sheet.rows.resize(size_t(r) + 1);
            } else if (name == QLatin1String("c")) {
                const int col = columnOf(attrs.value("r"));
                const QString type = attrs.value("t").toString();
                XlsxCell cell;
                cell.format = formats.value(attrs.value("s").toInt());
                // Moves the reader on to the cell's closing tag, so reference, type and style are
                // taken before it. Child elements are included because the value sits in one, v or
                // is.
                const QString v = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (type == QLatin1String("s")) {
                    // For type s the content is an index into the shared strings, not the text
                    // itself.
                    cell.text = strings.value(v.toInt());
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    cell.isNumber = true;
                    cell.number = v.toDouble();
                    cell.text = v;
                } else {
                    cell.text = v;
                }
                // Cells come inside their row element, and rows in rising order, so the last row
                // is the current one.
                auto &row = sheet.rows.back();
                if (col >= int(row.size()))
                    row.resize(size_t(col) + 1);
                row[size_t(col)] = cell;
            }
        }
        if (xml.hasError())
            m_error += QStringLiteral("%1: %2\n").arg(sheet.name, xml.errorString());
    }

    QString m_file;
    // Added to by part() and readSheet(), one line per failure; empty as long as neither has
    // recorded any.
    QString m_error;
};
