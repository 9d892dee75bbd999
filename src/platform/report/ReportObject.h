#pragma once

#include "platform/report/Component.h"

#include <cstdint>

namespace r120::report {

class Band;

// An object placed in a band. Positions are in millimetres from the band's
// top left corner. Objects whose top lies below a growing object (a
// stretching text, a sub-report) move down with its growth.
class ReportObject : public Component
{
public:
    enum class Kind : std::uint8_t {
        Label,
        DataText,
        CalcText,
        SystemVariable,
        Shape,
        Line,
        Image,
        SubReport
    };

    ReportObject(Kind kind, QString name);
    ~ReportObject() override;

    Kind kind() const { return m_kind; }
    Band *band() const { return m_band; }

    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    double bottom() const { return m_top + m_height; }
    void setLeft(double mm) { m_left = mm; }
    void setTop(double mm) { m_top = mm; }
    void setWidth(double mm) { m_width = mm; }
    void setHeight(double mm) { m_height = mm; }
    void setGeometry(double left, double top, double width, double height);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    friend class Band;
    Kind m_kind;
    Band *m_band = nullptr;
    double m_left = 0;
    double m_top = 0;
    double m_width = 20;
    double m_height = 5;
    bool m_visible = true;
};

} // namespace r120::report
