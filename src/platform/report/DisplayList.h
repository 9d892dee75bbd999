#pragma once

#include "platform/report/DisplayItem.h"

#include <QByteArray>
#include <QRectF>
#include <vector>

namespace r120::report {

// Drawing operations in order, with the texts they show (WinAnsi bytes in
// one pool) and the clip rectangles they refer to.
class DisplayList
{
public:
    const std::vector<DisplayItem> &items() const { return m_items; }
    std::vector<DisplayItem> &items() { return m_items; }
    const std::vector<QRectF> &clips() const { return m_clips; }
    // Where each appended band starts: (first item, top). Devices may draw
    // a band's items relative to its top, so that rows look alike.
    struct Origin
    {
        int item;
        float y;
    };
    const std::vector<Origin> &origins() const { return m_origins; }
    int size() const { return static_cast<int>(m_items.size()); }
    int textPoolSize() const { return m_text.size(); }
    bool isEmpty() const { return m_items.empty(); }
    void clear();
    void reserve(int items) { m_items.reserve(static_cast<size_t>(items)); }
    // Gives back unused capacity, once a page is finished.
    void squeeze();

    const char *textData(const DisplayItem &item) const { return m_text.constData() + item.ref; }
    QByteArray text(const DisplayItem &item) const { return m_text.mid(item.ref, item.len); }

    void addText(float x, float baseline, float width, HAlign align, const char *text, int length,
                 std::uint16_t font, QRgb color, int clip = -1);
    void addPageText(float x, float baseline, float width, HAlign align, int variable, int format,
                     std::uint16_t font, QRgb color, int clip = -1);
    void addRect(float x, float y, float w, float h, QRgb fill, QRgb stroke, float lineWidth,
                 int clip = -1);
    void addLine(float x1, float y1, float x2, float y2, QRgb color, float lineWidth,
                 int clip = -1);
    void addImage(float x, float y, float w, float h, int image, int clip = -1);
    int addClip(const QRectF &rect);

    // Appends `other` moved by (dx, dy), as a band starting at dy. With
    // `clip` set, every appended item is also clipped to that clip
    // rectangle of this list.
    void append(const DisplayList &other, float dx, float dy, int clip = -1);
    // A copy of the items from `first` on, moved by (dx, dy).
    DisplayList slice(int first, float dx, float dy) const;
    // Removes the items from `first` on and returns them moved by (dx, dy).
    DisplayList takeFrom(int first, float dx, float dy);
    // Drops the items from `first` on.
    void truncate(int first);

private:
    std::vector<DisplayItem> m_items;
    QByteArray m_text;
    std::vector<QRectF> m_clips;
    std::vector<Origin> m_origins;
};

} // namespace r120::report
