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
};

} // namespace r120::report
