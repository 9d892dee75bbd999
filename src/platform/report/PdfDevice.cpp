#include "platform/report/PdfDevice.h"

#include "platform/report/Document.h"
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
#include <hpdf_pages.h>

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

void onHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *e = static_cast<HpdfError *>(data);
    if (!e->code) {
        e->code = error;
        e->detail = detail;
    }
}

constexpr double ptPerMm = units::ptPerInch / units::mmPerInch;

// Page contents are deflated as each page is written, not when the document
// is saved, so a long report holds only compressed pages; the stream's
// dictionary then names its filter itself.
HPDF_STATUS writeFlateFilterName(HPDF_Dict, HPDF_Stream stream)
{
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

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

class Writer
{
public:
    explicit Writer(const Document &doc);
    void build(int first, int last);
    QByteArray save();
    void saveTo(const QString &fileName);

private:
    void check(const char *what) const;
    void writePage(int index, HPDF_Page page);
    HPDF_Image image(int index);
    void addOutline(const std::vector<HPDF_Page> &pages, int first);

    const Document &m_doc;
    HpdfError m_error;
    HpdfDocPtr m_pdf;
    std::array<HPDF_Font, TextMetrics::FaceCount> m_fonts {};
    std::vector<HPDF_Image> m_images;
    StreamBuffer m_buf;
};

Writer::Writer(const Document &doc)
    : m_doc(doc)
    , m_pdf(HPDF_New(onHpdfError, &m_error))
{
    if (!m_pdf)
        throw std::runtime_error("libharu could not create a PDF document");
    HPDF_SetCompressionMode(m_pdf.get(), HPDF_COMP_ALL);
    m_images.assign(doc.images().size(), nullptr);
    m_buf.reserve(64 * 1024);
    check("creating the document");
}

void Writer::check(const char *what) const
{
    if (m_error.code)
        throw std::runtime_error(
            QStringLiteral("PDF writer failed while %1: libharu error 0x%2 (%3)")
                .arg(QLatin1String(what))
                .arg(m_error.code, 4, 16, QLatin1Char('0'))
                .arg(m_error.detail)
                .toStdString());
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
    check("adding an image");
    if (src.hasAlphaChannel()) {
        const QImage alpha = src.convertToFormat(QImage::Format_Alpha8);
        std::vector<HPDF_BYTE> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(alpha.constScanLine(y), w, mask.data() + static_cast<size_t>(y) * w);
        HPDF_Image smask
            = HPDF_LoadRawImageFromMem(m_pdf.get(), mask.data(), static_cast<HPDF_UINT>(w),
                                       static_cast<HPDF_UINT>(h), HPDF_CS_DEVICE_GRAY, 8);
        HPDF_Image_AddSMask(slot, smask);
        check("adding an image mask");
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
        check("adding a page");
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(m_doc.page(i).width() * ptPerMm));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(m_doc.page(i).height() * ptPerMm));
        writePage(i, page);
        pages.push_back(page);
    }
    const QByteArray title = TextMetrics::toWinAnsi(m_doc.pageSetup().documentName);
    HPDF_SetInfoAttr(m_pdf.get(), HPDF_INFO_TITLE, title.constData());
    HPDF_SetInfoAttr(m_pdf.get(), HPDF_INFO_CREATOR, "R120");
    if (m_doc.outlineEnabled() && !m_doc.outline().empty() && !pages.empty())
        addOutline(pages, first);
    check("finishing the document");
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
    check("adding the bookmarks");
}

void Writer::writePage(int index, HPDF_Page page)
{
    const Page &src = m_doc.page(index);
    const DisplayList &list = src.content();
    const double pageHeight = src.height();
    // Coordinates are written relative to the top of the band they belong
    // to (moved there with "cm"), so that the rows of a list are written
    // alike and compress to little.
    long long origin = 0;
    auto X = [](double mm) { return std::llround(mm * ptPerMm * 100.0); };
    auto absY
        = [pageHeight](double mm) { return std::llround((pageHeight - mm) * ptPerMm * 100.0); };
    auto Y = [&](double mm) { return absY(mm) - origin; };

    std::array<const char *, TextMetrics::FaceCount> fontNames {};
    StreamBuffer &b = m_buf;
    b.clear();

    // Graphics state as written so far (the text font is part of it);
    // saved and restored around clips.
    struct State
    {
        long long fill = -1;
        long long stroke = -1;
        long long width = -1;
        int font = -1;
    };
    State state;
    State saved;
    bool inText = false;
    long long tx = 0;
    long long ty = 0;
    int clip = -1;
    struct Decoration
    {
        long long x1, x2, y, width;
        QRgb color;
    };
    std::vector<Decoration> decorations;

    auto setFill = [&](QRgb c) {
        const long long key = static_cast<long long>(c & 0xFFFFFF);
        if (state.fill != key) {
            b.color(c);
            b.raw("rg\n");
            state.fill = key;
        }
    };
    auto setStroke = [&](QRgb c, float widthPt) {
        const long long key = static_cast<long long>(c & 0xFFFFFF);
        if (state.stroke != key) {
            b.color(c);
            b.raw("RG\n");
            state.stroke = key;
        }
        const long long w = std::llround(widthPt * 100.0);
        if (state.width != w) {
            b.centi(w);
            b.raw("w\n");
            state.width = w;
        }
    };
    auto endText = [&]() {
        if (!inText)
            return;
        b.raw("ET\n");
        inText = false;
        for (const Decoration &d : decorations) {
            setStroke(d.color, static_cast<float>(d.width) / 100.0f);
            b.centi(d.x1);
            b.centi(d.y);
            b.raw("m ");
            b.centi(d.x2);
            b.centi(d.y);
            b.raw("l S\n");
        }
        decorations.clear();
    };
    auto setClip = [&](int wanted) {
        if (wanted == clip)
            return;
        endText();
        if (clip >= 0) {
            b.raw("Q\n");
            state = saved;
        }
        clip = wanted;
        if (clip >= 0) {
            saved = state;
            const QRectF &r = list.clips()[static_cast<size_t>(clip)];
            b.raw("q ");
            b.centi(X(r.left()));
            b.centi(Y(r.bottom()));
            b.centi(X(r.right()) - X(r.left()));
            b.centi(Y(r.top()) - Y(r.bottom()));
            b.raw("re W n\n");
        }
    };
    auto showText = [&](double xMm, double baselineMm, double widthMm, const char *s, int n,
                        int fontIndex, QRgb color) {
        const Font &font = m_doc.fonts()[static_cast<size_t>(fontIndex)];
        const TextMetrics::Face face = m_doc.face(fontIndex);
        if (!inText) {
            b.raw("BT\n");
            inText = true;
            tx = 0;
            ty = 0;
        }
        if (state.font != fontIndex) {
            const char *&name = fontNames[face];
            if (!name) {
                HPDF_Font &f = m_fonts[face];
                if (!f)
                    f = HPDF_GetFont(m_pdf.get(), TextMetrics::pdfFontName(face),
                                     "WinAnsiEncoding");
                name = HPDF_Page_GetLocalFontName(page, f);
                check("adding a font");
            }
            b.ch('/');
            b.raw(name);
            b.ch(' ');
            b.num(font.size);
            b.raw("Tf\n");
            state.font = fontIndex;
        }
        setFill(color);
        const long long ax = X(xMm);
        const long long ay = Y(baselineMm);
        b.centi(ax - tx);
        b.centi(ay - ty);
        b.raw("Td ");
        tx = ax;
        ty = ay;
        b.string(s, n);
        b.raw("Tj\n");
        if (font.underline || font.strikeOut) {
            const double size = font.size;
            const long long w = std::llround(size * 0.06 * 100.0);
            const long long x2 = X(xMm + widthMm);
            if (font.underline)
                decorations.push_back({ax, x2, ay - std::llround(size * 0.11 * 100.0), w, color});
            if (font.strikeOut)
                decorations.push_back({ax, x2, ay + std::llround(size * 0.26 * 100.0), w, color});
        }
    };

    const auto &origins = list.origins();
    size_t nextOrigin = 0;
    const int count = list.size();
    for (int i = 0; i < count; ++i) {
        const DisplayItem &it = list.items()[static_cast<size_t>(i)];
        if (nextOrigin < origins.size() && origins[nextOrigin].item <= i) {
            float top = origins[nextOrigin].y;
            while (nextOrigin < origins.size() && origins[nextOrigin].item <= i)
                top = origins[nextOrigin++].y;
            const long long wanted = absY(top);
            if (wanted != origin) {
                setClip(-1);
                endText();
                b.raw("1 0 0 1 0 ");
                b.centi(wanted - origin);
                b.raw("cm\n");
                origin = wanted;
            }
        }
        setClip(it.clip);
        switch (it.type) {
        case DisplayItem::Type::Text:
            if (qAlpha(it.color) == 0)
                break;
            showText(it.x, it.y, it.w, list.textData(it), it.len, it.font, it.color);
            break;
        case DisplayItem::Type::PageText: {
            if (qAlpha(it.color) == 0)
                break;
            float x = 0;
            float w = 0;
            const QByteArray text = m_doc.pageText(it, index, &x, &w);
            showText(x, it.y, w, text.constData(), text.size(), it.font, it.color);
            break;
        }
        case DisplayItem::Type::Rect: {
            const bool fill = qAlpha(it.fill) > 0;
            const bool stroke = qAlpha(it.color) > 0 && it.lineWidth > 0;
            if (!fill && !stroke)
                break;
            endText();
            if (fill)
                setFill(it.fill);
            if (stroke)
                setStroke(it.color, it.lineWidth);
            const long long x = X(it.x);
            const long long y = Y(it.y + it.h);
            b.centi(x);
            b.centi(y);
            b.centi(X(it.x + it.w) - x);
            b.centi(Y(it.y) - y);
            b.raw(fill && stroke ? "re B\n" : fill ? "re f\n" : "re S\n");
            break;
        }
        case DisplayItem::Type::Line:
            if (qAlpha(it.color) == 0 || it.lineWidth <= 0)
                break;
            endText();
            setStroke(it.color, it.lineWidth);
            b.centi(X(it.x));
            b.centi(Y(it.y));
            b.raw("m ");
            b.centi(X(it.x2()));
            b.centi(Y(it.y2()));
            b.raw("l S\n");
            break;
        case DisplayItem::Type::Image: {
            HPDF_Image img = image(it.ref);
            if (!img)
                break;
            endText();
            const char *name = HPDF_Page_GetXObjectName(page, img);
            check("adding an image to a page");
            b.raw("q ");
            b.num(it.w * ptPerMm);
            b.raw("0 0 ");
            b.num(it.h * ptPerMm);
            b.centi(X(it.x));
            b.centi(Y(it.y + it.h));
            b.raw("cm /");
            b.raw(name);
            b.raw(" Do Q\n");
            break;
        }
        }
    }
    setClip(-1);
    endText();
    // qCompress gives a zlib stream after a four-byte length.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar *>(b.data().data()),
                                        static_cast<int>(b.data().size()), 6);
    auto *attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Page_SetFilter(page, HPDF_STREAM_FILTER_NONE);
    attr->contents->write_fn = writeFlateFilterName;
    if (HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE *>(packed.constData() + 4),
                          static_cast<HPDF_UINT>(packed.size() - 4))
        != HPDF_OK)
        m_error.code = m_error.code ? m_error.code : HPDF_FILE_IO_ERROR;
    check("writing a page");
}

QByteArray Writer::save()
{
    if (HPDF_SaveToStream(m_pdf.get()) != HPDF_OK)
        check("saving");
    check("saving");
    const HPDF_UINT32 size = HPDF_GetStreamSize(m_pdf.get());
    QByteArray out;
    out.resize(static_cast<int>(size));
    HPDF_UINT32 read = size;
    HPDF_ReadFromStream(m_pdf.get(), reinterpret_cast<HPDF_BYTE *>(out.data()), &read);
    check("reading the saved document");
    out.resize(static_cast<int>(read));
    return out;
}

void Writer::saveTo(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (HPDF_SaveToFile(m_pdf.get(), path.constData()) != HPDF_OK || m_error.code)
        throw std::runtime_error(
            QStringLiteral("could not write the PDF file '%1' (libharu error 0x%2)")
                .arg(fileName)
                .arg(m_error.code, 4, 16, QLatin1Char('0'))
                .toStdString());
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

} // namespace r120::report
