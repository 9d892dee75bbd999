#include "platform/report/PdfPageContents_p.h"

#include <QByteArray>
#include <QtGlobal>

// This file reaches into libharu's page record, so it sees libharu's own
// types: with the DLL's header (HPDF_DLL) every handle is a void pointer and
// the internal headers cannot be included beside it. Nothing here calls a
// libharu function through the header's declarations, so the calling
// convention the DLL's header would give them does not matter.
#undef HPDF_DLL
#include <hpdf.h>
#include <hpdf_pages.h>

namespace r120::report {

namespace {

#ifdef _WIN32
// libharu's DLL exports its public functions only, not the stream and page
// routines below; these do what those routines do, on the same records.
HPDF_STATUS streamWrite(HPDF_Stream stream, const HPDF_BYTE *bytes, HPDF_UINT size)
{
    const HPDF_STATUS status = stream->write_fn(stream, bytes, size);
    if (status == HPDF_OK)
        stream->size += size;
    return status;
}

void setPageFilter(HPDF_Page page, HPDF_UINT filter)
{
    static_cast<HPDF_PageAttr>(page->attr)->contents->filter = filter;
}
HPDF_STATUS discard(HPDF_Stream, const HPDF_BYTE *, HPDF_UINT)
{
    return HPDF_OK;
}

// The key under which `object` stands in a resource dictionary; libharu
// keeps an indirect object there through a proxy.
const char *keyOf(HPDF_Dict dict, void *object)
{
    if (!dict || !dict->list)
        return nullptr;
    for (HPDF_UINT i = 0; i < dict->list->count; ++i) {
        auto *element = static_cast<HPDF_DictElement>(dict->list->obj[i]);
        auto *header = static_cast<HPDF_Obj_Header *>(element->value);
        void *value = element->value;
        if ((header->obj_class & HPDF_OCLASS_ANY) == HPDF_OCLASS_PROXY)
            value = static_cast<HPDF_Proxy>(element->value)->obj;
        if (value == object)
            return element->key;
    }
    return nullptr;
}
#else
HPDF_STATUS streamWrite(HPDF_Stream stream, const HPDF_BYTE *bytes, HPDF_UINT size)
{
    return HPDF_Stream_Write(stream, bytes, size);
}

void setPageFilter(HPDF_Page page, HPDF_UINT filter)
{
    HPDF_Page_SetFilter(page, filter);
}
#endif

// Called as libharu writes a page's contents dictionary: names the filter
// that writeDeflatedContents() applied to its stream.
HPDF_STATUS writeFlateFilterName(HPDF_Dict, HPDF_Stream stream)
{
    static const char text[] = "/Filter /FlateDecode\012";
    return streamWrite(stream, reinterpret_cast<const HPDF_BYTE *>(text), sizeof text - 1);
}

} // namespace

// The one place that reaches into libharu's page object (the attribute
// record of hpdf_pages.h); everything else calls libharu's functions. libharu
// offers no call that takes a finished content stream: it expects one call
// per operator, keeps every page's stream uncompressed in memory and
// deflates them all when the document is saved. We write the operators
// ourselves (PageStream, several times faster) and deflate each page as
// soon as it is complete, so a long report holds only compressed pages.
// For that, the page's own filter is switched off (libharu must not deflate
// the stream again), its contents dictionary is made to name the filter
// itself as libharu writes it, and the deflated bytes go straight into the
// page's stream.
unsigned long writeDeflatedContents(void *handle, const std::string &content)
{
    // qCompress gives a zlib stream after a four-byte length. Level 3 is
    // zlib's fastest that still packs these text streams well: half the
    // time of the default level for pages about 15% larger.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar *>(content.data()),
                                        static_cast<int>(content.size()), 3);
    Q_ASSERT(packed.size() >= 4); // nothing at all after the length when the page is empty
    auto page = static_cast<HPDF_Page>(handle);
    auto *attr = static_cast<HPDF_PageAttr>(page->attr);
    setPageFilter(page, HPDF_STREAM_FILTER_NONE);
    attr->contents->write_fn = writeFlateFilterName;
    return streamWrite(attr->stream, reinterpret_cast<const HPDF_BYTE *>(packed.constData() + 4),
                       static_cast<HPDF_UINT>(packed.size() - 4));
}

const char *pageResourceName(void *handle, void *resource, PageResource kind,
                             const std::function<void()> &use)
{
    auto page = static_cast<HPDF_Page>(handle);
#ifdef _WIN32
    // The public call writes its operators into the page's stream, whose
    // contents this device writes itself: they go nowhere.
    auto *attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Stream stream = attr->stream;
    const auto write = stream->write_fn;
    const HPDF_UINT size = stream->size;
    stream->write_fn = discard;
    use();
    stream->write_fn = write;
    stream->size = size;
    return keyOf(kind == PageResource::Font ? attr->fonts : attr->xobjects, resource);
#else
    Q_UNUSED(use);
    return kind == PageResource::Font
        ? HPDF_Page_GetLocalFontName(page, static_cast<HPDF_Font>(resource))
        : HPDF_Page_GetXObjectName(page, static_cast<HPDF_XObject>(resource));
#endif
}

} // namespace r120::report
