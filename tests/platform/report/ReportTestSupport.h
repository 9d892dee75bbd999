#pragma once

// Helpers shared by the report engine's tests: reading back what a
// generated document prints.

#include "platform/report/Document.h"
#include "platform/report/TextMetrics.h"
#include "support/ToolOutput.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace r120::report::test {

// A line of text as a page prints it, with its box on the page in mm.
struct PrintedText
{
    QString text;
    double left;
    double right;
    double baseline;
};

inline std::vector<PrintedText> printedTexts(const Document &doc, int page)
{
    std::vector<PrintedText> out;
    const DisplayList &list = doc.page(page).content();
    for (const DisplayItem &it : list.items()) {
        if (it.type == DisplayItem::Type::Text) {
            out.push_back(
                {TextMetrics::fromWinAnsi(list.textData(it), it.len), it.x, it.x + it.w, it.y});
        } else if (it.type == DisplayItem::Type::PageText) {
            float x = 0;
            float w = 0;
            const QByteArray t = doc.pageText(it, page, &x, &w);
            out.push_back({TextMetrics::fromWinAnsi(t.constData(), t.size()), x, x + w, it.y});
        }
    }
    return out;
}

inline QStringList pageTexts(const Document &doc, int page)
{
    QStringList out;
    for (const PrintedText &t : printedTexts(doc, page))
        out << t.text;
    return out;
}

// Every text of the document in print order, pages one after the other.
inline QStringList allTexts(const Document &doc)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out << pageTexts(doc, p);
    return out;
}

// Index of the page that prints `text`, -1 when none.
inline int pageOf(const Document &doc, const QString &text)
{
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (pageTexts(doc, p).contains(text))
            return p;
    }
    return -1;
}

// A text of a table's column as the rows print it: the lines of a text
// that wraps within its cell joined again.
struct CellText
{
    QStringList lines;
    int page;
    bool clipped; // a line cut at its box
    double right; // of its widest line
    double baseline; // of its first line
    double size; // points, the same for every line
    bool bold;

    QString text() const { return lines.join(QString()); }
};

// The texts of a column on pages [from, to) that start in [left, left +
// width) below `top`: a line continues the text above it when it lies one
// line height under it, in the same font.
inline std::vector<CellText> columnTexts(const Document &doc, int from, int to, double left,
                                         double width, double top)
{
    std::vector<CellText> out;
    for (int p = from; p < to; ++p) {
        const DisplayList &list = doc.page(p).content();
        double lastBaseline = -1;
        for (const DisplayItem &it : list.items()) {
            if (it.type != DisplayItem::Type::Text || it.y < top || it.x < left - 0.01
                || it.x >= left + width)
                continue;
            const Font &font = doc.fonts()[it.font];
            const QString text = TextMetrics::fromWinAnsi(list.textData(it), it.len);
            const double line = TextMetrics::lineHeight(TextMetrics::face(font), font.size);
            if (!out.empty() && out.back().page == p && out.back().size == font.size
                && out.back().bold == font.bold && qAbs(it.y - lastBaseline - line) < 0.01) {
                CellText &cell = out.back();
                cell.lines << text;
                cell.clipped = cell.clipped || it.clip >= 0;
                cell.right = std::max(cell.right, double(it.x + it.w));
            } else {
                out.push_back(
                    {QStringList {text}, p, it.clip >= 0, it.x + it.w, it.y, font.size, font.bold});
            }
            lastBaseline = it.y;
        }
    }
    return out;
}

using ::runTool;

} // namespace r120::report::test
