#pragma once

#include "platform/report/Alignment.h"

#include <QRgb>
#include <cstdint>

namespace r120::report {

// One drawing operation of a page, in millimetres from the paper's top left
// corner. Kept small: a 200-page list of framed cells is a few megabytes.
struct DisplayItem
{
    enum class Type : std::uint8_t {
        Text, // a line of WinAnsi text
        PageText, // a page number or page count, resolved when drawn
        Rect,
        Line,
        Image,
    };

    Type type = Type::Rect;
    HAlign align = HAlign::Left; // Text, PageText: how the text sits in its box
    std::uint16_t font = 0; // Text, PageText: index into Document::fonts()
    std::int32_t clip = -1; // index into DisplayList::clips(); -1: none
    // Text: x is the left of the text, y its baseline, w its advance width
    // (devices that measure text otherwise keep the aligned edge in place).
    // PageText: x and w the box's left and width, y the baseline.
    // Rect, Image: the box. Line: from (x, y) to (w, h).
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    QRgb color = 0; // text, border or rule colour; alpha 0 draws nothing
    // A page holds hundreds of items and a long report keeps every page, so
    // fields that no type uses together share their storage (36 bytes, not
    // 44). Read only the member that the item's type sets.
    union {
        QRgb fill = 0; // Rect: fill colour; alpha 0 draws none
        // Text: offset of the text in the list's text pool; Image: index into
        // Document::images(); PageText: the SystemVariable::Variable.
        std::int32_t ref;
    };
    union {
        float lineWidth = 0; // Rect, Line: points
        // Text: length in bytes; PageText: index of its display format in
        // Document::formats(), or -1.
        std::int32_t len;
    };

    float x2() const { return w; }
    float y2() const { return h; }
};

static_assert(sizeof(DisplayItem) == 36, "a display item grew: every page of a report pays for it");

} // namespace r120::report
