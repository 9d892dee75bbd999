#pragma once

class QPainter;
class QPrinter;

namespace r120::report {

class Document;

// Draws generated pages with QPainter: on screen (the viewer and its
// thumbnails) and on a printer. Text uses the Liberation faces, which have
// the metrics of the fonts the layout measured; aligned edges are kept
// exactly where the layout put them.
class PainterDevice
{
public:
    // Draws page `index` with its top left corner at the painter's origin,
    // at `pxPerMm` device pixels per millimetre. Only the page's contents
    // are drawn, not its background.
    static void drawPage(QPainter &painter, const Document &document, int index, double pxPerMm);

    // Prints the printer's page range (every page when it has none, page
    // numbers from 1) with the document's paper size and orientation.
    // Throws std::runtime_error when the printer cannot start.
    static void print(const Document &document, QPrinter &printer);
};

} // namespace r120::report
