#pragma once

#include "platform/report/ReportObject.h"

#include <QColor>

namespace r120::report {

// A rectangle with an optional fill and border. A shape that stretches with
// its band keeps its top and grows as the band grows: its bottom keeps the
// distance the design leaves to the band's bottom (a frame or background
// around a band whose contents grow).
class Shape : public ReportObject
{
public:
    explicit Shape(QString name = QString());

    // An invalid or transparent colour draws no fill / no border.
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color) { m_fill = color; }
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor &color) { m_pen = color; }
    double penWidth() const { return m_penWidth; } // points; 0 draws no border
    void setPenWidth(double pt) { m_penWidth = pt; }

    bool stretchesWithBand() const { return m_stretch; }
    void setStretchesWithBand(bool on) { m_stretch = on; }

private:
    QColor m_fill;
    QColor m_pen = Qt::black;
    double m_penWidth = 0.75;
    bool m_stretch = false;
};

} // namespace r120::report
