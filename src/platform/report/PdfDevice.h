#pragma once

#include <QByteArray>
#include <QString>

namespace r120::report {

class Document;

// Writes a generated document as PDF through libharu: the standard
// Helvetica, Times and Courier fonts in WinAnsi encoding (nothing
// embedded), compressed page streams, images, and the outline as
// bookmarks. Page contents are written straight into libharu's page
// streams from the display lists. Page counts print as the document has
// them, so write a complete document. Failures throw std::runtime_error.
class PdfDevice
{
public:
    // Pages from `first` to `last` (indexes from 0; -1: the last page).
    static void write(const Document &document, const QString &fileName, int first = 0,
                      int last = -1);
    static QByteArray toByteArray(const Document &document, int first = 0, int last = -1);
    // Every page, each page's drawing given back as soon as it is written:
    // a long report's pages hold most of its memory, and the PDF grows while
    // they go. The document keeps its pages' sizes and its outline, but
    // nothing can show or write its pages again.
    static QByteArray toByteArrayReleasingPages(Document &document);
};

} // namespace r120::report
