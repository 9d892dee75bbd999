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

using ::runTool;

} // namespace r120::report::test
