#pragma once

#include "platform/report/Alignment.h"
#include "platform/report/Font.h"
#include "platform/report/Frame.h"
#include "platform/report/ReportObject.h"

#include <QColor>

namespace r120::report {

// What all text objects share: font, colours, alignment in the box, frame,
// word wrap and vertical growth, and (for the texts that show values) a
// display format. Text that does not fit the box is clipped to it, unless
// the object shrinks its text to fit.
class TextObject : public ReportObject
{
public:
    TextObject(Kind kind, QString name);
    ~TextObject() override;

    const Font &font() const { return m_font; }
    Font &font() { return m_font; }
    void setFont(const Font &font) { m_font = font; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    // An invalid or fully transparent colour leaves the box unfilled.
    QColor backgroundColor() const { return m_backColor; }
    void setBackgroundColor(const QColor &color) { m_backColor = color; }

    HAlign alignment() const { return m_align; }
    void setAlignment(HAlign align) { m_align = align; }
    VAlign verticalAlignment() const { return m_valign; }
    void setVerticalAlignment(VAlign align) { m_valign = align; }

    const Frame &frame() const { return m_frame; }
    Frame &frame() { return m_frame; }
    void setFrame(const Frame &frame) { m_frame = frame; }

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    // The box grows downwards to show every wrapped line (and the band with
    // it when the band grows).
    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }

    // A one-line text wider than its box prints at a smaller size, in half
    // points down to `floor` points; a text still too wide at the floor is
    // cut and ends with an ellipsis, so a cut value never reads as a whole
    // one. The box and its position stay as they are. 0 (the default): off.
    double shrinkFloor() const { return m_shrinkFloor; }
    void setShrinkToFit(double floor) { m_shrinkFloor = floor; }

    // Used by data, calculated and system-variable texts.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    // A numeric value of zero prints as an empty box.
    bool blankWhenZero() const { return m_blankWhenZero; }
    void setBlankWhenZero(bool on) { m_blankWhenZero = on; }

private:
    Font m_font;
    QColor m_textColor = Qt::black;
    QColor m_backColor;
    HAlign m_align = HAlign::Left;
    VAlign m_valign = VAlign::Top;
    Frame m_frame;
    bool m_wordWrap = false;
    bool m_stretch = false;
    bool m_blankWhenZero = false;
    double m_shrinkFloor = 0;
    QString m_displayFormat;
};

} // namespace r120::report
