/*
 * Builds and edits a list of drawing items. Texts and clip rectangles go to side stores, and an
 * item keeps only an offset or index into them, so it has meaning only together with its list.
 * Moving items between lists therefore rewrites these references as well as the coordinates.
 * append merges a whole list in, slice copies a tail out, and takeFrom is a slice followed by
 * truncate. Origins stay ordered by item index, which truncate relies on.
 */
#include "platform/report/DisplayList.h"

#include <unordered_map>

namespace r120::report {

void DisplayList::clear()
{
    m_items.clear();
    m_text.clear();
    m_clips.clear();
    m_origins.clear();
}

void DisplayList::squeeze()
{
    m_items.shrink_to_fit();
    m_text.squeeze();
    m_clips.shrink_to_fit();
    m_origins.shrink_to_fit();
}

void DisplayList::addText(float x, float baseline, float width, HAlign align, const char *text,
                          int length, std::uint16_t font, QRgb color, int clip)
{
    DisplayItem it;
    it.type = DisplayItem::Type::Text;
    it.align = align;
    it.font = font;
    it.clip = clip;
    it.x = x;
    it.y = baseline;
    it.w = width;
    it.color = color;
    // Taken before the bytes are appended, so it marks this text's first byte. An offset, unlike a
    // pointer, survives a reallocation of the pool.
    it.ref = m_text.size();
    it.len = length;
    m_text.append(text, length);
    m_items.push_back(it);
}

void DisplayList::addPageText(float x, float baseline, float width, HAlign align, int variable,
                              int format, std::uint16_t font, QRgb color, int clip)
{
    DisplayItem it;
    it.type = DisplayItem::Type::PageText;
    it.align = align;
    it.font = font;
    it.clip = clip;
    it.x = x;
    it.y = baseline;
    it.w = width;
    it.color = color;
    it.ref = variable;
    it.len = format;
    m_items.push_back(it);
}

void DisplayList::addRect(float x, float y, float w, float h, QRgb fill, QRgb stroke,
                          float lineWidth, int clip)
{
    DisplayItem it;
    it.type = DisplayItem::Type::Rect;
    it.clip = clip;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.fill = fill;
    it.color = stroke;
    it.lineWidth = lineWidth;
    m_items.push_back(it);
}

void DisplayList::addLine(float x1, float y1, float x2, float y2, QRgb color, float lineWidth,
                          int clip)
{
    DisplayItem it;
    it.type = DisplayItem::Type::Line;
    it.clip = clip;
    it.x = x1;
    it.y = y1;
    it.w = x2;
    it.h = y2;
    it.color = color;
    it.lineWidth = lineWidth;
    m_items.push_back(it);
}

void DisplayList::addImage(float x, float y, float w, float h, int image, int clip)
{
    DisplayItem it;
    it.type = DisplayItem::Type::Image;
    it.clip = clip;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.ref = image;
    m_items.push_back(it);
}

int DisplayList::addClip(const QRectF &rect)
{
    m_clips.push_back(rect);
    return static_cast<int>(m_clips.size()) - 1;
}

void DisplayList::append(const DisplayList &other, float dx, float dy, int clip)
{
    // Both bases are read before anything is added. With 40 bytes already in the pool, a text at
    // offset 12 of `other` ends up at 52. `other` must be a different list, since its vectors are
    // read while this list's grow.
    const int textBase = m_text.size();
    const int itemBase = size();
    m_text.append(other.m_text);
    if (!other.m_items.empty()) {
        // The appended band comes first, then the bands nested in it: at item 20 with dy 50, a
        // nested origin (3, 10) becomes (23, 60).
        m_origins.push_back({itemBase, dy});
        for (const Origin &o : other.m_origins)
            m_origins.push_back({itemBase + o.item, o.y + dy});
    }
    // Clips of `other` are added once each, moved and narrowed to `clip`.
    std::vector<int> clipMap(other.m_clips.size(), -1);
    int narrowedNone = -1;
    m_items.reserve(m_items.size() + other.m_items.size());
    for (DisplayItem it : other.m_items) {
        it.x += dx;
        it.y += dy;
        // A line keeps its end point in w and h, so the end has to move with the start.
        if (it.type == DisplayItem::Type::Line) {
            it.w += dx;
            it.h += dy;
        }
        if (it.type == DisplayItem::Type::Text)
            it.ref += textBase;
        if (it.clip >= 0) {
            int &mapped = clipMap[static_cast<size_t>(it.clip)];
            if (mapped < 0) {
                // Moved before it is narrowed, because `clip` is in this list's coordinates. Clips
                // that no item uses are not copied.
                QRectF r = other.m_clips[static_cast<size_t>(it.clip)].translated(dx, dy);
                if (clip >= 0)
                    r = r.intersected(m_clips[static_cast<size_t>(clip)]);
                mapped = addClip(r);
            }
            it.clip = mapped;
        } else if (clip >= 0) {
            // Items without a clip of their own share the index `clip`; no new rectangle is
            // needed.
            if (narrowedNone < 0)
                narrowedNone = clip;
            it.clip = narrowedNone;
        }
        m_items.push_back(it);
    }
}

DisplayList DisplayList::takeFrom(int first, float dx, float dy)
{
    // The copy has to come before the cut, which drops the items.
    DisplayList out = slice(first, dx, dy);
    truncate(first);
    return out;
}

DisplayList DisplayList::slice(int first, float dx, float dy) const
{
    DisplayList out;
    if (first >= size())
        return out;
    std::unordered_map<int, int> clipMap;
    out.m_items.reserve(m_items.size() - static_cast<size_t>(first));
    for (auto i = m_items.begin() + first; i != m_items.end(); ++i) {
        DisplayItem it = *i;
        it.x += dx;
        it.y += dy;
        if (it.type == DisplayItem::Type::Line) {
            it.w += dx;
            it.h += dy;
        }
        if (it.type == DisplayItem::Type::Text) {
            // Only the copied items' bytes go over, so the new pool starts at offset 0 without the
            // earlier texts.
            const int ref = out.m_text.size();
            out.m_text.append(m_text.constData() + it.ref, it.len);
            it.ref = ref;
        }
        if (it.clip >= 0) {
            auto found = clipMap.find(it.clip);
            if (found == clipMap.end())
                found = clipMap
                            .emplace(it.clip,
                                     out.addClip(
                                         m_clips[static_cast<size_t>(it.clip)].translated(dx, dy)))
                            .first;
            it.clip = found->second;
        }
        out.m_items.push_back(it);
    }
    // A band that starts before `first` loses its origin even if some of its items are copied.
    // With `first` 10, an origin at item 8 is left out and one at 12 becomes 2.
    for (const Origin &o : m_origins) {
        if (o.item >= first)
            out.m_origins.push_back({o.item - first, o.y + dy});
    }
    return out;
}

void DisplayList::truncate(int first)
{
    if (first >= size())
        return;
    // Texts of the dropped items may stay in the pool: lists are cut rarely
    // and the bytes are few.
    m_items.resize(static_cast<size_t>(first));
    // Origins are ordered by item, so those to drop are all at the back. Clips stay, which keeps
    // the indices of the remaining items valid.
    while (!m_origins.empty() && m_origins.back().item >= first)
        m_origins.pop_back();
}

} // namespace r120::report
