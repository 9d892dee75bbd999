/*
 * Turns a document into a PDF held by libharu and hands it out as a file or as bytes. Each public
 * call makes one writer, builds the wanted pages and then saves, in that order. Building adds a
 * page, streams its display list through PageStream into a buffer reused from page to page, and
 * stores the deflated result; title and bookmarks follow once the pages exist. Errors from libharu
 * are recorded by a callback in state the writer holds, and the next check turns them into an
 * exception.
 */
#include "platform/report/PdfDevice.h"

#include "platform/report/PdfPageContents_p.h"
#include "platform/report/PdfWriter_p.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

#include <hpdf.h>
#ifndef HPDF_FILE_IO_ERROR // hpdf_error.h's code; the DLL's header (HPDF_DLL) leaves it out
#define HPDF_FILE_IO_ERROR 0x1016
#endif

namespace r120::report {

namespace pdf {

namespace {

// Only records, because libharu calls this from its own C code and an exception must not pass
// through that. The first error is kept, since later ones are often just its consequences.
void HPDF_STDCALL onHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *e = static_cast<HpdfError *>(data);
    if (!e->code) {
        e->code = error;
        e->detail = detail;
    }
}

} // namespace

Writer::Writer(const Document &doc, Document *releasing)
    : m_doc(doc)
    , m_releasing(releasing)
    , m_pdf(HPDF_New(onHpdfError, &m_error))
{
    // The document to release must be the very one being read, as build() empties its pages after
    // writing them.
    Q_ASSERT(!releasing || releasing == &doc);
    if (!m_pdf)
        throw std::runtime_error("libharu could not create a PDF document");
    HPDF_SetCompressionMode(m_pdf.get(), HPDF_COMP_ALL);
    // One empty slot per document image; image() fills a slot when a page first uses it.
    m_images.assign(doc.images().size(), nullptr);
    m_buf.reserve(64 * 1024);
    check(u"creating the document");
}

// Covers every libharu call since the last check, not only the one named, so calls whose result is
// ignored are still caught here. A bad status that came without a callback is reported as an I/O
// error, giving "0x1016 (0)" in the message.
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

// The handle is cached by face, so fonts that differ only in size or underlining share one PDF
// font.
HPDF_Font Writer::font(TextMetrics::Face face)
{
    HPDF_Font &f = m_fonts[face];
    if (!f)
        f = HPDF_GetFont(m_pdf.get(), TextMetrics::pdfFontName(face), "WinAnsiEncoding");
    return f;
}

// Loads an image once and returns the same handle for every later use, so a logo on each page is
// stored a single time. An index outside the list gives null, which the page stream skips.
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
    // QImage pads its rows to four bytes while libharu wants them packed, so rows are copied one
    // by one: 5 pixels are 15 bytes of data in a 16-byte row.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgb.constScanLine(y), w * 3, data.data() + static_cast<size_t>(y) * w * 3);
    slot = HPDF_LoadRawImageFromMem(m_pdf.get(), data.data(), static_cast<HPDF_UINT>(w),
                                    static_cast<HPDF_UINT>(h), HPDF_CS_DEVICE_RGB, 8);
    check(u"adding an image");
    // The RGB conversion has dropped the transparency, so it goes in separately as an 8-bit grey
    // soft mask of the same size.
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
    // A negative or too large end means the last page: with 10 pages, 2 to -1 gives indexes 2 to
    // 9. A start past the end adds no pages.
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
        // Must come after writePage(), which reads this list. The page object itself stays,
        // because the bookmarks still need its height.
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
        // Bookmarks refer to document pages, the vector to written ones: when writing starts at
        // index 5, page 7 is entry 2. Entries for pages not written are left out.
        const int local = n.page - first;
        if (local < 0 || local >= static_cast<int>(pages.size()))
            continue;
        // A parent must stand before its children in the list, as only entries already made can be
        // found. Children of a left-out parent are left out too.
        HPDF_Outline parent = n.parent >= 0 ? made[static_cast<size_t>(n.parent)] : nullptr;
        if (n.parent >= 0 && !parent)
            continue;
        const QByteArray title = TextMetrics::toWinAnsi(n.title);
        HPDF_Outline o = HPDF_CreateOutline(m_pdf.get(), parent, title.constData(), encoder);
        HPDF_Page page = pages[static_cast<size_t>(local)];
        HPDF_Destination dest = HPDF_Page_CreateDestination(page);
        // PDF measures up from the page's bottom: on a 297 mm page, y 50 becomes 247 mm, about 700
        // pt.
        HPDF_Destination_SetFitH(
            dest, static_cast<HPDF_REAL>((m_doc.page(n.page).height() - n.y) * ptPerMm));
        HPDF_Outline_SetDestination(o, dest);
        HPDF_Outline_SetOpened(o, HPDF_FALSE);
        made[i] = o;
    }
    HPDF_SetPageMode(m_pdf.get(), HPDF_PAGE_MODE_USE_OUTLINE);
    check(u"adding the bookmarks");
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
        // An origin takes effect before the item whose index it names. When several are due at
        // once only the last is applied. This precedes the item's clip, because moving the origin
        // ends the current clip.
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
    // Closes open text and clips, which still adds to the buffer, so it has to run before the
    // buffer is deflated.
    stream.finish();
    check(u"writing a page", writeDeflatedContents(page, m_buf.data()));
}

QByteArray Writer::save()
{
    check(u"saving", HPDF_SaveToStream(m_pdf.get()));
    const HPDF_UINT32 size = HPDF_GetStreamSize(m_pdf.get());
    QByteArray out;
    out.resize(static_cast<int>(size));
    // Passed in as the room available and returned as the bytes actually read, to which the array
    // is then cut.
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

} // namespace pdf

void PdfDevice::write(const Document &document, const QString &fileName, int first, int last)
{
    pdf::Writer writer(document);
    writer.build(first, last);
    writer.saveTo(fileName);
}

QByteArray PdfDevice::toByteArray(const Document &document, int first, int last)
{
    pdf::Writer writer(document);
    writer.build(first, last);
    return writer.save();
}

QByteArray PdfDevice::toByteArrayReleasingPages(Document &document)
{
    // The same document goes in twice: once to be read, once as the one whose drawings may be
    // discarded.
    pdf::Writer writer(document, &document);
    writer.build(0, -1);
    return writer.save();
}

} // namespace r120::report
