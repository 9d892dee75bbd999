#include "platform/report/PdfDevice.h"

#include "platform/report/Document.h"
#include "platform/report/PdfPageContents_p.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <hpdf.h>
#ifndef HPDF_FILE_IO_ERROR // hpdf_error.h's code; the DLL's header (HPDF_DLL) leaves it out
#define HPDF_FILE_IO_ERROR 0x1016
#endif

namespace r120::report {

namespace {

struct HpdfDocDeleter
{
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using HpdfDocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HpdfDocDeleter>;

struct HpdfError
{
    HPDF_STATUS code = 0;
    HPDF_STATUS detail = 0;
};

void HPDF_STDCALL onHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *e = static_cast<HpdfError *>(data);
    if (!e->code) {
        e->code = error;
        e->detail = detail;
    }
}

constexpr double ptPerMm = units::ptPerInch / units::mmPerInch;

// Underlines and strike-out lines, in ems of the text's size. The standard
// Helvetica stands in for Arial, whose metrics the screen's Liberation Sans
// shares: its underline ends 217/2048 em below the baseline (post table: top
// at -67/2048, 150/2048 thick), its strike-out line sits 530/2048 em above it
// (OS/2 table). One thickness serves both lines, between the underline's
// (0.073 em) and the strike-out line's (0.050 em).
constexpr double underlineDepth = 0.11;
constexpr double strikeOutHeight = 0.26;
constexpr double decorationThickness = 0.06;

// Content stream text, built with integer arithmetic: coordinates are kept
// in hundredths of a point, so relative text moves never drift.
class StreamBuffer
{
public:
    void clear() { m_buf.clear(); }
    const std::string &data() const { return m_buf; }
    void reserve(size_t n) { m_buf.reserve(n); }

    void raw(const char *s) { m_buf.append(s); }
    void raw(const char *s, size_t n) { m_buf.append(s, n); }
    void ch(char c) { m_buf.push_back(c); }

    // A number given in hundredths, printed with up to two decimals.
    void centi(long long n)
    {
        char tmp[24];
        int len = 0;
        const bool neg = n < 0;
        if (neg)
            n = -n;
        const long long ip = n / 100;
        const int fp = static_cast<int>(n % 100);
        long long v = ip;
        do {
            tmp[len++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (neg)
            m_buf.push_back('-');
        while (len)
            m_buf.push_back(tmp[--len]);
        if (fp) {
            m_buf.push_back('.');
            m_buf.push_back(static_cast<char>('0' + fp / 10));
            if (fp % 10)
                m_buf.push_back(static_cast<char>('0' + fp % 10));
        }
        m_buf.push_back(' ');
    }
    void num(double v) { centi(std::llround(v * 100.0)); }

    void color(QRgb c)
    {
        // Components with three decimals: 0, 1 or 0.xyz.
        for (int comp : {qRed(c), qGreen(c), qBlue(c)}) {
            const int milli = (comp * 1000 + 127) / 255;
            if (milli == 0) {
                m_buf.append("0 ");
            } else if (milli >= 1000) {
                m_buf.append("1 ");
            } else {
                char tmp[6] = {'.',
                               static_cast<char>('0' + milli / 100),
                               static_cast<char>('0' + milli / 10 % 10),
                               static_cast<char>('0' + milli % 10),
                               ' ',
                               0};
                int end = 3;
                while (end > 1 && tmp[end] == '0')
                    --end;
                m_buf.push_back('0');
                m_buf.append(tmp, static_cast<size_t>(end + 1));
                m_buf.push_back(' ');
            }
        }
    }

    void string(const char *s, int n)
    {
        m_buf.push_back('(');
        for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '(' || c == ')' || c == '\\') {
                m_buf.push_back('\\');
                m_buf.push_back(static_cast<char>(c));
            } else if (c < 32) {
                char tmp[5] = {'\\', static_cast<char>('0' + (c >> 6)),
                               static_cast<char>('0' + ((c >> 3) & 7)),
                               static_cast<char>('0' + (c & 7)), 0};
                m_buf.append(tmp, 4);
            } else {
                m_buf.push_back(static_cast<char>(c));
            }
        }
        m_buf.push_back(')');
    }

private:
    std::string m_buf;
};

// Writes a document through libharu: pages, fonts, images, the outline.
class Writer
{
public:
    // An empty PDF document, all its streams compressed. With `releasing`
    // (the same document), each page's drawing is dropped once written.
    explicit Writer(const Document &doc, Document *releasing = nullptr);
    // Adds the document's pages from `first` to `last` (-1: the last one),
    // its title and its outline.
    void build(int first, int last);
    // The finished file, after build(). Throws when libharu fails.
    QByteArray save();
    // Writes the finished file to `fileName`, after build(). Throws, naming
    // the file, when it cannot be written.
    void saveTo(const QString &fileName);

    // For the page streams.
    const Document &document() const { return m_doc; }
    // The one way a failure of libharu ends the writing: throws, saying what
    // was being done, when libharu reported an error since the document
    // began or `status` (what the call just made returned) is a failure. A
    // failed call that libharu's error handler did not report counts as a
    // file error.
    void check(QStringView what, HPDF_STATUS status = HPDF_OK);
    // The document's standard font of the face, added at its first use.
    HPDF_Font font(TextMetrics::Face face);
    // The document's image of the index, added at its first use; null when
    // there is no such image.
    HPDF_Image image(int index);

private:
    // Writes the document's page `index` as the content of `page`, which
    // libharu has just added with the page's size.
    void writePage(int index, HPDF_Page page);
    // Bookmarks for the outline entries on the written pages (`pages`
    // holds the document's pages from `first` on); an entry whose parent
    // was left out is left out too.
    void addOutline(const std::vector<HPDF_Page> &pages, int first);

    const Document &m_doc;
    Document *const m_releasing;
    HpdfError m_error;
    HpdfDocPtr m_pdf;
    std::array<HPDF_Font, TextMetrics::FaceCount> m_fonts {};
    std::vector<HPDF_Image> m_images;
    StreamBuffer m_buf;
};

// The content stream of one page, written item by item from its display
// list into a StreamBuffer. Coordinates are written relative to the top of
// the band they belong to (moved there with "cm"), so that the rows of a
// list are written alike and compress to little. The graphics state as
// written so far (colours, line width, the text font) is remembered so that
// nothing is set twice; it is saved and restored around clips. Text objects
// stay open across consecutive texts; underlines and strike-outs are drawn
// when a text object ends. The page's fonts and images are named in its
// resources as they are first used.
class PageStream
{
public:
    // Starts the page's stream in `buf` (cleared).
    PageStream(Writer &writer, HPDF_Page page, int index, StreamBuffer &buf);

    // The items from here on belong to a band whose top is `topMm` down the
    // page: moves the origin there when it is not already.
    void moveOrigin(float topMm);
    // Clips the items from here on to the display list's clip rectangle
    // `wanted`, or to nothing when -1.
    void setClip(int wanted);

    // One method per kind of item; items drawn in a fully transparent
    // colour (or with no line) write nothing.
    void text(const DisplayItem &item);
    void pageText(const DisplayItem &item); // a page number, page count or "page N of M"
    void shape(const DisplayItem &item); // a rectangle, filled, stroked or both
    void line(const DisplayItem &item);
    void image(const DisplayItem &item);

    // Ends the open clip and text object: the stream is complete.
    void finish();

private:
    struct State
    {
        long long fill = -1;
        long long stroke = -1;
        long long width = -1;
        int font = -1;
    };
    struct Decoration
    {
        long long x1, x2, y, width;
        QRgb color;
    };

    // Millimetres from the page's left and top to hundredths of a point: from
    // the left, from the bottom, and from the bottom relative to the origin.
    static long long x(double mm) { return std::llround(mm * ptPerMm * 100.0); }
    long long absY(double mm) const { return std::llround((m_pageHeight - mm) * ptPerMm * 100.0); }
    long long y(double mm) const { return absY(mm) - m_origin; }

    // Sets the fill (and text) colour, or the stroke colour and line width,
    // unless the state already has them.
    void setFill(QRgb color);
    void setStroke(QRgb color, float widthPt);
    // Closes the open text object, if any, and draws the underlines and
    // strike-outs of its texts; paths may follow.
    void endText();
    // Shows `n` WinAnsi bytes with the baseline's left end at the given
    // point, in a text object opened when none is; `widthMm` is the text's
    // width, for its decorations.
    void showText(double xMm, double baselineMm, double widthMm, const char *s, int n,
                  int fontIndex, QRgb color);

    Writer &m_writer;
    const Document &m_doc;
    HPDF_Page m_page;
    int m_index;
    const DisplayList &m_list;
    const double m_pageHeight;
    StreamBuffer &m_b;
    long long m_origin = 0;
    std::array<const char *, TextMetrics::FaceCount> m_fontNames {};
    State m_state;
    State m_saved;
    bool m_inText = false;
    long long m_tx = 0;
    long long m_ty = 0;
    int m_clip = -1;
    std::vector<Decoration> m_decorations;
};

Writer::Writer(const Document &doc, Document *releasing)
    : m_doc(doc)
    , m_releasing(releasing)
    , m_pdf(HPDF_New(onHpdfError, &m_error))
{
    Q_ASSERT(!releasing || releasing == &doc);
    if (!m_pdf)
        throw std::runtime_error("libharu could not create a PDF document");
    HPDF_SetCompressionMode(m_pdf.get(), HPDF_COMP_ALL);
    m_images.assign(doc.images().size(), nullptr);
    m_buf.reserve(64 * 1024);
    check(u"creating the document");
}

void Writer::check(QStringView what, HPDF_STATUS status)
{
    if (status != HPDF_OK && !m_error.code)
        m_error.code = HPDF_FILE_IO_ERROR;
    if (m_error.code)
        throw std::runtime_error(
            QStringLiteral("PDF writer failed while %1: libharu error 0x%2 (%3)")
                .arg(what)
                .arg(m_error.code, 4, 16, QLatin1Char('0'))
                .arg(m_error.detail)
                .toStdString());
}

HPDF_Font Writer::font(TextMetrics::Face face)
{
    HPDF_Font &f = m_fonts[face];
    if (!f)
        f = HPDF_GetFont(m_pdf.get(), TextMetrics::pdfFontName(face), "WinAnsiEncoding");
    return f;
}

HPDF_Image Writer::image(int index)
{
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return nullptr;
    HPDF_Image &slot = m_images[static_cast<size_t>(index)];
    if (slot)
        return slot;
    const QImage &src = m_doc.images()[static_cast<size_t>(index)];
    const QImage rgb = src.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    std::vector<HPDF_BYTE> data(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        std::copy_n(rgb.constScanLine(y), w * 3, data.data() + static_cast<size_t>(y) * w * 3);
    slot = HPDF_LoadRawImageFromMem(m_pdf.get(), data.data(), static_cast<HPDF_UINT>(w),
                                    static_cast<HPDF_UINT>(h), HPDF_CS_DEVICE_RGB, 8);
    check(u"adding an image");
    if (src.hasAlphaChannel()) {
        const QImage alpha = src.convertToFormat(QImage::Format_Alpha8);
        std::vector<HPDF_BYTE> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(alpha.constScanLine(y), w, mask.data() + static_cast<size_t>(y) * w);
        HPDF_Image smask
            = HPDF_LoadRawImageFromMem(m_pdf.get(), mask.data(), static_cast<HPDF_UINT>(w),
                                       static_cast<HPDF_UINT>(h), HPDF_CS_DEVICE_GRAY, 8);
        HPDF_Image_AddSMask(slot, smask);
        check(u"adding an image mask");
    }
    return slot;
}

void Writer::build(int first, int last)
{
    const int count = m_doc.pageCount();
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::max(0, first);
    std::vector<HPDF_Page> pages;
    for (int i = first; i <= last; ++i) {
        HPDF_Page page = HPDF_AddPage(m_pdf.get());
        check(u"adding a page");
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(m_doc.page(i).width() * ptPerMm));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(m_doc.page(i).height() * ptPerMm));
        writePage(i, page);
        if (m_releasing)
            m_releasing->page(i).content() = DisplayList();
        pages.push_back(page);
    }
    const QByteArray title = TextMetrics::toWinAnsi(m_doc.pageSetup().documentName);
    HPDF_SetInfoAttr(m_pdf.get(), HPDF_INFO_TITLE, title.constData());
    HPDF_SetInfoAttr(m_pdf.get(), HPDF_INFO_CREATOR, "R120");
    if (m_doc.outlineEnabled() && !m_doc.outline().empty() && !pages.empty())
        addOutline(pages, first);
    check(u"finishing the document");
}

void Writer::addOutline(const std::vector<HPDF_Page> &pages, int first)
{
    HPDF_Encoder encoder = HPDF_GetEncoder(m_pdf.get(), "WinAnsiEncoding");
    const auto &nodes = m_doc.outline();
    std::vector<HPDF_Outline> made(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const OutlineNode &n = nodes[i];
        const int local = n.page - first;
        if (local < 0 || local >= static_cast<int>(pages.size()))
            continue;
        HPDF_Outline parent = n.parent >= 0 ? made[static_cast<size_t>(n.parent)] : nullptr;
        if (n.parent >= 0 && !parent)
            continue;
        const QByteArray title = TextMetrics::toWinAnsi(n.title);
        HPDF_Outline o = HPDF_CreateOutline(m_pdf.get(), parent, title.constData(), encoder);
        HPDF_Page page = pages[static_cast<size_t>(local)];
        HPDF_Destination dest = HPDF_Page_CreateDestination(page);
        HPDF_Destination_SetFitH(
            dest, static_cast<HPDF_REAL>((m_doc.page(n.page).height() - n.y) * ptPerMm));
        HPDF_Outline_SetDestination(o, dest);
        HPDF_Outline_SetOpened(o, HPDF_FALSE);
        made[i] = o;
    }
    HPDF_SetPageMode(m_pdf.get(), HPDF_PAGE_MODE_USE_OUTLINE);
    check(u"adding the bookmarks");
}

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
    const long long w = std::llround(widthPt * 100.0);
    if (m_state.width != w) {
        m_b.centi(w);
        m_b.raw("w\n");
        m_state.width = w;
    }
}

void PageStream::endText()
{
    if (!m_inText)
        return;
    m_b.raw("ET\n");
    m_inText = false;
    // Decorations are drawn as paths, outside the text object.
    for (const Decoration &d : m_decorations) {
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

void PageStream::setClip(int wanted)
{
    Q_ASSERT(wanted >= -1 && wanted < static_cast<int>(m_list.clips().size()));
    if (wanted == m_clip)
        return;
    endText();
    if (m_clip >= 0) {
        m_b.raw("Q\n");
        m_state = m_saved;
    }
    m_clip = wanted;
    if (m_clip >= 0) {
        m_saved = m_state;
        const QRectF &r = m_list.clips()[static_cast<size_t>(m_clip)];
        m_b.raw("q ");
        m_b.centi(x(r.left()));
        m_b.centi(y(r.bottom()));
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
    setClip(-1);
    endText();
    m_b.raw("1 0 0 1 0 ");
    m_b.centi(wanted - m_origin);
    m_b.raw("cm\n");
    m_origin = wanted;
}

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
        m_tx = 0;
        m_ty = 0;
    }
    if (m_state.font != fontIndex) {
        const char *&name = m_fontNames[face];
        if (!name) {
            const HPDF_Font f = m_writer.font(face);
            name = pageResourceName(m_page, f, PageResource::Font,
                                    [&] { HPDF_Page_SetFontAndSize(m_page, f, 1); });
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
    const QByteArray text = m_doc.pageText(it, m_index, &left, &width);
    showText(left, it.y, width, text.constData(), text.size(), it.font, it.color);
}

void PageStream::shape(const DisplayItem &it)
{
    const bool fill = qAlpha(it.fill) > 0;
    const bool stroke = qAlpha(it.color) > 0 && it.lineWidth > 0;
    if (!fill && !stroke)
        return;
    endText();
    if (fill)
        setFill(it.fill);
    if (stroke)
        setStroke(it.color, it.lineWidth);
    const long long left = x(it.x);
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
    if (!img)
        return;
    endText();
    const char *name = pageResourceName(m_page, img, PageResource::Image,
                                        [&] { HPDF_Page_ExecuteXObject(m_page, img); });
    m_writer.check(u"adding an image to a page");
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

void PageStream::finish()
{
    setClip(-1);
    endText();
    Q_ASSERT(m_clip == -1 && !m_inText && m_decorations.empty());
}

void Writer::writePage(int index, HPDF_Page page)
{
    const DisplayList &list = m_doc.page(index).content();
    PageStream stream(*this, page, index, m_buf);
    const auto &origins = list.origins();
    size_t nextOrigin = 0;
    const int count = list.size();
    for (int i = 0; i < count; ++i) {
        const DisplayItem &it = list.items()[static_cast<size_t>(i)];
        if (nextOrigin < origins.size() && origins[nextOrigin].item <= i) {
            float top = origins[nextOrigin].y;
            while (nextOrigin < origins.size() && origins[nextOrigin].item <= i)
                top = origins[nextOrigin++].y;
            stream.moveOrigin(top);
        }
        stream.setClip(it.clip);
        switch (it.type) {
        case DisplayItem::Type::Text:
            stream.text(it);
            break;
        case DisplayItem::Type::PageText:
            stream.pageText(it);
            break;
        case DisplayItem::Type::Rect:
            stream.shape(it);
            break;
        case DisplayItem::Type::Line:
            stream.line(it);
            break;
        case DisplayItem::Type::Image:
            stream.image(it);
            break;
        }
    }
    stream.finish();
    check(u"writing a page", writeDeflatedContents(page, m_buf.data()));
}

QByteArray Writer::save()
{
    check(u"saving", HPDF_SaveToStream(m_pdf.get()));
    const HPDF_UINT32 size = HPDF_GetStreamSize(m_pdf.get());
    QByteArray out;
    out.resize(static_cast<int>(size));
    HPDF_UINT32 read = size;
    // Reading the whole stream may answer its end (HPDF_STREAM_EOF) rather
    // than HPDF_OK: only an error libharu reports counts.
    HPDF_ReadFromStream(m_pdf.get(), reinterpret_cast<HPDF_BYTE *>(out.data()), &read);
    check(u"reading the saved document");
    out.resize(static_cast<int>(read));
    return out;
}

void Writer::saveTo(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    check(QStringLiteral("writing the file '%1'").arg(fileName),
          HPDF_SaveToFile(m_pdf.get(), path.constData()));
}

} // namespace

void PdfDevice::write(const Document &document, const QString &fileName, int first, int last)
{
    Writer writer(document);
    writer.build(first, last);
    writer.saveTo(fileName);
}

QByteArray PdfDevice::toByteArray(const Document &document, int first, int last)
{
    Writer writer(document);
    writer.build(first, last);
    return writer.save();
}

QByteArray PdfDevice::toByteArrayReleasingPages(Document &document)
{
    Writer writer(document, &document);
    writer.build(0, -1);
    return writer.save();
}

} // namespace r120::report
