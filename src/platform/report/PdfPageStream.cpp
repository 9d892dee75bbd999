// The content stream of each page of a PDF: PageStream (PdfWriter_p.h).

#include "platform/report/PdfPageContents_p.h"
#include "platform/report/PdfWriter_p.h"

namespace r120::report::pdf {

namespace {

// Underlines and strike-out lines, in ems of the text's size. The standard
// Helvetica stands in for Arial, whose metrics the screen's Liberation Sans
// shares: its underline ends 217/2048 em below the baseline (post table: top
// at -67/2048, 150/2048 thick), its strike-out line sits 530/2048 em above it
// (OS/2 table). One thickness serves both lines, between the underline's
// (0.073 em) and the strike-out line's (0.050 em).
constexpr double underlineDepth = 0.11;
constexpr double strikeOutHeight = 0.26;
constexpr double decorationThickness = 0.06;

} // namespace

// The buffer belongs to the writer and still holds the previous page, so it is emptied before
// anything is written.
PageStream::PageStream(Writer &writer, HPDF_Page page, int index, StreamBuffer &buf)
    : m_writer(writer)
    , m_doc(writer.document())
    , m_page(page)
    , m_index(index)
    , m_list(m_doc.page(index).content())
    , m_pageHeight(m_doc.page(index).height())
    , m_b(buf)
{
    m_b.clear();
}

// A PDF colour stays in force until changed, so the operator is written only when the colour
// differs from the last one. Alpha is masked out of the comparison; callers drop fully transparent
// items beforehand.
void PageStream::setFill(QRgb c)
{
    const long long key = static_cast<long long>(c & 0xFFFFFF);
    if (m_state.fill != key) {
        m_b.color(c);
        m_b.raw("rg\n");
        m_state.fill = key;
    }
}

void PageStream::setStroke(QRgb c, float widthPt)
{
    const long long key = static_cast<long long>(c & 0xFFFFFF);
    if (m_state.stroke != key) {
        m_b.color(c);
        m_b.raw("RG\n");
        m_state.stroke = key;
    }
    // Widths are compared as whole hundredths of a point, so 0.75 pt is 75 and differences too
    // small to be written cause no output.
    const long long w = std::llround(widthPt * 100.0);
    if (m_state.width != w) {
        m_b.centi(w);
        m_b.raw("w\n");
        m_state.width = w;
    }
}

// Does nothing outside a text object, so callers may use it freely before any path, clip or image
// operator, none of which PDF allows between BT and ET.
void PageStream::endText()
{
    if (!m_inText)
        return;
    m_b.raw("ET\n");
    m_inText = false;
    // Decorations are drawn as paths, outside the text object.
    for (const Decoration &d : m_decorations) {
        // The stored width is in hundredths and setStroke() takes points: 60 goes in as 0.6 and is
        // rounded back to 60. This changes the current stroke, so callers set their own stroke
        // after endText().
        setStroke(d.color, static_cast<float>(d.width) / 100.0f);
        m_b.centi(d.x1);
        m_b.centi(d.y);
        m_b.raw("m ");
        m_b.centi(d.x2);
        m_b.centi(d.y);
        m_b.raw("l S\n");
    }
    m_decorations.clear();
}

// Clips are never nested: a change from one to another closes the first before opening the second.
// That is needed because a PDF clip can only shrink until the saved state is restored.
void PageStream::setClip(int wanted)
{
    Q_ASSERT(wanted >= -1 && wanted < static_cast<int>(m_list.clips().size()));
    if (wanted == m_clip)
        return;
    // Must precede the restore, so that waiting underlines are drawn under the clip of their own
    // text.
    endText();
    if (m_clip >= 0) {
        m_b.raw("Q\n");
        // Q brings back the colours, font and line width from before the clip, so the record of
        // them has to go back as well. Otherwise a colour set inside the clip would be taken as
        // still current and not written again.
        m_state = m_saved;
    }
    m_clip = wanted;
    if (m_clip >= 0) {
        m_saved = m_state;
        const QRectF &r = m_list.clips()[static_cast<size_t>(m_clip)];
        m_b.raw("q ");
        m_b.centi(x(r.left()));
        m_b.centi(y(r.bottom()));
        // Sizes are differences of converted edges, not converted sizes, so rectangles that share
        // an edge meet exactly.
        m_b.centi(x(r.right()) - x(r.left()));
        m_b.centi(y(r.top()) - y(r.bottom()));
        m_b.raw("re W n\n");
    }
}

void PageStream::moveOrigin(float topMm)
{
    const long long wanted = absY(topMm);
    if (wanted == m_origin)
        return;
    // The clip's closing Q would undo a translation made inside it and leave m_origin out of step
    // with the stream.
    setClip(-1);
    // Still needed when no clip was open, as setClip() then returns without ending the text.
    endText();
    m_b.raw("1 0 0 1 0 ");
    // The operator adds to the translation already in force, so only the difference is written:
    // from 70000 to 60000 it is -10000, a move down of 100 pt.
    m_b.centi(wanted - m_origin);
    m_b.raw("cm\n");
    m_origin = wanted;
}

// Consecutive texts share one text object, which stays open until something else calls endText().
// The x given is already the left edge of the text; the width serves only to end its underline and
// strike-out line.
void PageStream::showText(double xMm, double baselineMm, double widthMm, const char *s, int n,
                          int fontIndex, QRgb color)
{
    Q_ASSERT(fontIndex >= 0 && fontIndex < static_cast<int>(m_doc.fonts().size()));
    // Decorations wait only for the end of the text object they belong to.
    Q_ASSERT(m_inText || m_decorations.empty());
    const Font &font = m_doc.fonts()[static_cast<size_t>(fontIndex)];
    const TextMetrics::Face face = m_doc.face(fontIndex);
    if (!m_inText) {
        m_b.raw("BT\n");
        m_inText = true;
        // BT puts the text position back at the origin, so the relative moves start from zero
        // again.
        m_tx = 0;
        m_ty = 0;
    }
    // The font outlives ET as part of the graphics state, so a new text object in the same font
    // needs no new Tf.
    if (m_state.font != fontIndex) {
        // Names are kept by face, so two sizes of one face look up the page resource once and
        // differ only in the size written with Tf.
        const char *&name = m_fontNames[face];
        if (!name) {
            const HPDF_Font f = m_writer.font(face);
            name = pageResourceName(m_page, f, PageResource::Font,
                                    [&] { HPDF_Page_SetFontAndSize(m_page, f, 1); });
            // Has to come before the name is used, which is null when libharu failed.
            m_writer.check(u"adding a font");
        }
        m_b.ch('/');
        m_b.raw(name);
        m_b.ch(' ');
        m_b.num(font.size);
        m_b.raw("Tf\n");
        m_state.font = fontIndex;
    }
    setFill(color);
    const long long ax = x(xMm);
    const long long ay = y(baselineMm);
    // Td moves relative to the start of the previous text: after 7200, 60000, a text at 7200,
    // 58800 writes a move of 0 and -12 pt.
    m_b.centi(ax - m_tx);
    m_b.centi(ay - m_ty);
    m_b.raw("Td ");
    m_tx = ax;
    m_ty = ay;
    m_b.string(s, n);
    m_b.raw("Tj\n");
    if (font.underline || font.strikeOut) {
        const double size = font.size;
        // In hundredths of a point, as every coordinate of the stream.
        const long long w = std::llround(size * decorationThickness * 100.0);
        const long long x2 = x(xMm + widthMm);
        if (font.underline)
            m_decorations.push_back(
                {ax, x2, ay - std::llround(size * underlineDepth * 100.0), w, color});
        if (font.strikeOut)
            m_decorations.push_back(
                {ax, x2, ay + std::llround(size * strikeOutHeight * 100.0), w, color});
    }
}

void PageStream::text(const DisplayItem &it)
{
    if (qAlpha(it.color) == 0)
        return;
    showText(it.x, it.y, it.w, m_list.textData(it), it.len, it.font, it.color);
}

void PageStream::pageText(const DisplayItem &it)
{
    if (qAlpha(it.color) == 0)
        return;
    float left = 0;
    float width = 0;
    // The document works out the text for this page's index and fills in where it starts and how
    // wide it is.
    const QByteArray text = m_doc.pageText(it, m_index, &left, &width);
    showText(left, it.y, width, text.constData(), text.size(), it.font, it.color);
}

void PageStream::shape(const DisplayItem &it)
{
    const bool fill = qAlpha(it.fill) > 0;
    const bool stroke = qAlpha(it.color) > 0 && it.lineWidth > 0;
    if (!fill && !stroke)
        return;
    // Comes before the colours are set, because drawing waiting underlines may change the stroke
    // colour and width.
    endText();
    if (fill)
        setFill(it.fill);
    if (stroke)
        setStroke(it.color, it.lineWidth);
    const long long left = x(it.x);
    // PDF rectangles start at the lower left corner with y growing upwards, so the item's lower
    // edge, y plus height, gives the start.
    const long long bottom = y(it.y + it.h);
    m_b.centi(left);
    m_b.centi(bottom);
    m_b.centi(x(it.x + it.w) - left);
    m_b.centi(y(it.y) - bottom);
    m_b.raw(fill && stroke ? "re B\n" : fill ? "re f\n" : "re S\n");
}

void PageStream::line(const DisplayItem &it)
{
    if (qAlpha(it.color) == 0 || it.lineWidth <= 0)
        return;
    endText();
    setStroke(it.color, it.lineWidth);
    m_b.centi(x(it.x));
    m_b.centi(y(it.y));
    m_b.raw("m ");
    m_b.centi(x(it.x2()));
    m_b.centi(y(it.y2()));
    m_b.raw("l S\n");
}

void PageStream::image(const DisplayItem &it)
{
    HPDF_Image img = m_writer.image(it.ref);
    // Null means the item's reference lies outside the document's images; a failed load throws
    // instead.
    if (!img)
        return;
    endText();
    const char *name = pageResourceName(m_page, img, PageResource::Image,
                                        [&] { HPDF_Page_ExecuteXObject(m_page, img); });
    m_writer.check(u"adding an image to a page");
    // An image fills a unit square, so the matrix scales it to its size in points and moves it to
    // its lower left corner. The surrounding q and Q confine that matrix to this image and leave
    // the recorded state valid.
    m_b.raw("q ");
    m_b.num(it.w * ptPerMm);
    m_b.raw("0 0 ");
    m_b.num(it.h * ptPerMm);
    m_b.centi(x(it.x));
    m_b.centi(y(it.y + it.h));
    m_b.raw("cm /");
    m_b.raw(name);
    m_b.raw(" Do Q\n");
}

// Leaves every q and BT matched and the last underlines written; the page's content is complete
// only after this.
void PageStream::finish()
{
    setClip(-1);
    endText();
    Q_ASSERT(m_clip == -1 && !m_inText && m_decorations.empty());
}

} // namespace r120::report::pdf
