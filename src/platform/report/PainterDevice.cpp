/*
 * Replays a generated page's display list through QPainter, for the screen or a printer. The
 * drawing routine scales the painter to hundredths of a millimetre, then walks the items in list
 * order, so later items cover earlier ones. Fonts, pens and clips are derived from the document as
 * the items ask for them. Printing sets up the paper, works out the page range and the device
 * scale, and runs the same drawing routine once per page, so both outputs share one path.
 */
#include "platform/report/PainterDevice.h"

#include "platform/report/Document.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace r120::report {

namespace {

// World units while drawing: hundredths of a millimetre, so fonts get
// integral pixel sizes with fine steps.
constexpr double unitsPerMm = 100.0;

// The size is given in world units, not device pixels, because the painter's scale is applied on
// top: 72 pt is 25.4 mm and becomes a pixel size of 2540. At least 1 is kept, since Qt rejects a
// pixel size of zero. Kerning and hinting are off so that glyph advances scale evenly and stay
// close to the widths the layout worked with.
QFont screenFont(const Document &doc, int index)
{
    const Font &f = doc.fonts()[static_cast<size_t>(index)];
    const TextMetrics::Face face = doc.face(index);
    QFont font(TextMetrics::screenFamily(face));
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(units::ptToMm(f.size) * unitsPerMm))));
    font.setBold(TextMetrics::isBold(face));
    font.setItalic(TextMetrics::isItalic(face));
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::ForceOutline);
    return font;
}

QColor colorOf(QRgb c)
{
    return QColor::fromRgba(c);
}

} // namespace

void PainterDevice::drawPage(QPainter &painter, const Document &doc, int index, double pxPerMm)
{
    const DisplayList &list = doc.page(index).content();
    painter.save();
    // At 4 pixels per millimetre the factor is 0.04, so 100 world units cover 4 pixels.
    painter.scale(pxPerMm / unitsPerMm, pxPerMm / unitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Fonts are made on first use and live for this page only. The vector index is the document's
    // font index, so a request for font 3 also makes 0 to 2 when they are absent.
    std::vector<QFont> fonts;
    std::vector<std::unique_ptr<QFontMetricsF>> metrics;
    auto fontFor = [&](int i) -> std::pair<const QFont *, const QFontMetricsF *> {
        if (fonts.size() <= static_cast<size_t>(i)) {
            for (size_t k = fonts.size(); k <= static_cast<size_t>(i); ++k) {
                fonts.push_back(screenFont(doc, static_cast<int>(k)));
                metrics.push_back(std::make_unique<QFontMetricsF>(fonts.back(), painter.device()));
            }
        }
        // The font pointer points into a vector that may reallocate when a later call adds fonts,
        // so use it before asking for another font.
        return {&fonts[static_cast<size_t>(i)], metrics[static_cast<size_t>(i)].get()};
    };
    // A rule thinner than a device pixel is drawn one pixel wide.
    auto penFor = [pxPerMm](QRgb c, float widthPt) {
        const double mm = units::ptToMm(widthPt);
        QPen pen(colorOf(c));
        // Width 0 is Qt's cosmetic pen, one device pixel at whatever scale. A 0.75 pt rule is
        // about 0.26 mm: at 3 pixels per millimetre that is 0.79 pixels, so the cosmetic pen is
        // taken; at 4 it is 1.06, so the true width of about 26 units is used.
        pen.setWidthF(mm * pxPerMm < 1.0 ? 0.0 : mm * unitsPerMm);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    };
    auto drawText = [&](float x, float baseline, float width, HAlign align, const QString &text,
                        int font, QRgb color) {
        const auto f = fontFor(font);
        painter.setFont(*f.first);
        painter.setPen(colorOf(color));
        double left = x * unitsPerMm;
        // The screen face may measure slightly differently from the layout, so the text is placed
        // again from its aligned edge. With x 10, width 30 and an advance of 1200 units, right
        // alignment anchors at 4000 and starts at 2800; centring anchors at 2500 and starts at
        // 1900.
        if (align != HAlign::Left) {
            const double advance = f.second->horizontalAdvance(text);
            const double anchor
                = align == HAlign::Right ? (x + width) * unitsPerMm : (x + width / 2) * unitsPerMm;
            left = align == HAlign::Right ? anchor - advance : anchor - advance / 2;
        }
        painter.drawText(QPointF(left, baseline * unitsPerMm), text);
    };

    // Matches the items' value for no clip, so the painter's clip is touched only when an item's
    // index differs from the one before it.
    int clip = -1;
    for (const DisplayItem &it : list.items()) {
        if (it.clip != clip) {
            clip = it.clip;
            if (clip >= 0) {
                const QRectF &r = list.clips()[static_cast<size_t>(clip)];
                // Replaces the previous clip rather than intersecting with it, so going straight
                // from one clip to another needs no reset between them.
                painter.setClipRect(QRectF(r.x() * unitsPerMm, r.y() * unitsPerMm,
                                           r.width() * unitsPerMm, r.height() * unitsPerMm));
            } else {
                painter.setClipping(false);
            }
        }
        switch (it.type) {
        case DisplayItem::Type::Text:
            if (qAlpha(it.color) == 0)
                break;
            drawText(it.x, it.y, it.w, it.align,
                     TextMetrics::fromWinAnsi(list.textData(it), it.len), it.font, it.color);
            break;
        case DisplayItem::Type::PageText: {
            if (qAlpha(it.color) == 0)
                break;
            float x = 0;
            float w = 0;
            // The text depends on the page being drawn, so the document supplies it together with
            // its left edge and width; the item gives the baseline.
            const QByteArray text = doc.pageText(it, index, &x, &w);
            drawText(x, it.y, w, it.align, TextMetrics::fromWinAnsi(text.constData(), text.size()),
                     it.font, it.color);
            break;
        }
        case DisplayItem::Type::Rect: {
            const bool fill = qAlpha(it.fill) > 0;
            const bool stroke = qAlpha(it.color) > 0 && it.lineWidth > 0;
            if (!fill && !stroke)
                break;
            // Pen and brush are both set every time, because the painter still holds those of the
            // previous item: a fill without a border would otherwise get an old outline.
            painter.setPen(stroke ? penFor(it.color, it.lineWidth) : QPen(Qt::NoPen));
            painter.setBrush(fill ? QBrush(colorOf(it.fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(
                QRectF(it.x * unitsPerMm, it.y * unitsPerMm, it.w * unitsPerMm, it.h * unitsPerMm));
            break;
        }
        case DisplayItem::Type::Line:
            if (qAlpha(it.color) == 0 || it.lineWidth <= 0)
                break;
            painter.setPen(penFor(it.color, it.lineWidth));
            painter.drawLine(QPointF(it.x * unitsPerMm, it.y * unitsPerMm),
                             QPointF(it.x2() * unitsPerMm, it.y2() * unitsPerMm));
            break;
        case DisplayItem::Type::Image:
            // An image reference outside the document's list draws nothing.
            if (it.ref >= 0 && it.ref < static_cast<int>(doc.images().size()))
                painter.drawImage(QRectF(it.x * unitsPerMm, it.y * unitsPerMm, it.w * unitsPerMm,
                                         it.h * unitsPerMm),
                                  doc.images()[static_cast<size_t>(it.ref)]);
            break;
        }
    }
    painter.restore();
}

void PainterDevice::print(const Document &doc, QPrinter &printer)
{
    const PageSetup &setup = doc.pageSetup();
    // Puts the painter's origin at the corner of the paper instead of the printable area, which is
    // where page coordinates start.
    printer.setFullPage(true);
    if (printer.docName().isEmpty())
        printer.setDocName(setup.documentName);
    // The size is passed as portrait and the orientation turns it, matching how PageSetup stores
    // it. Both must be set before the paper rectangle is read for the scale.
    printer.setPageSize(QPageSize(QSizeF(setup.paperWidth, setup.paperHeight),
                                  QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(setup.orientation == PageSetup::Orientation::Landscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    int first = 0;
    int last = doc.pageCount() - 1;
    // Printer pages count from 1, indexes from 0: pages 3 to 5 become 2 to 4. An end before the
    // start, such as 3 to 0, prints just page 3, and an end past the document is cut to its last
    // page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage() - 1);
        last = std::min(last, std::max(printer.fromPage(), printer.toPage()) - 1);
    }
    // An empty document, or a range that starts after the last page, returns before a print job is
    // begun.
    if (first > last)
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer could not be started");
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // Uses the page width after orientation, as the printer's paper rectangle does; dividing by
    // the portrait width would scale landscape pages wrongly.
    const double pxPerMm = paper.width() / setup.pageWidth();
    for (int i = first; i <= last; ++i) {
        // Beginning the painter already opened the first sheet, so a page break comes only between
        // pages.
        if (i > first)
            printer.newPage();
        PainterDevice::drawPage(painter, doc, i, pxPerMm);
    }
    painter.end();
}

} // namespace r120::report
