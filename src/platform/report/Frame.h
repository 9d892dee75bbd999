#pragma once

#include <QColor>
#include <cstdint>

namespace r120::report {

// The border drawn around a text object's box; any subset of its sides.
struct Frame
{
    enum Side : std::uint8_t { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    std::uint8_t sides = None;
    QColor color = Qt::black;
    double width = 0.75; // points

    bool isVisible() const { return sides != None && width > 0 && color.alpha() > 0; }
};

} // namespace r120::report
