#pragma once

#include "platform/report/ReportObject.h"

#include <QColor>
#include <cstdint>

namespace r120::report {

// A rule along one edge of its box: a horizontal rule at the top or bottom,
// a vertical one at the left or right. A vertical rule that stretches with
// its band grows as the band grows, as a stretching shape does.
class Line : public ReportObject
{
public:
    enum class Position : std::uint8_t { Top, Bottom, Left, Right };

    explicit Line(QString name = QString(), Position position = Position::Top);

    Position position() const { return m_position; }
    void setPosition(Position p) { m_position = p; }
    bool isVertical() const
    {
        return m_position == Position::Left || m_position == Position::Right;
    }
    double weight() const { return m_weight; } // points
    void setWeight(double pt) { m_weight = pt; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }

    bool stretchesWithBand() const { return m_stretch; }
    void setStretchesWithBand(bool on) { m_stretch = on; }

private:
    Position m_position;
    double m_weight = 0.75;
    QColor m_color = Qt::black;
    bool m_stretch = false;
};

} // namespace r120::report
