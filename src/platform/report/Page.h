#pragma once

#include "platform/report/DisplayList.h"

namespace r120::report {

// A generated page: its paper size in millimetres and what is drawn on it.
class Page
{
public:
    Page(double width, double height)
        : m_width(width)
        , m_height(height)
    {
    }

    double width() const { return m_width; }
    double height() const { return m_height; }
    const DisplayList &content() const { return m_content; }
    DisplayList &content() { return m_content; }

private:
    double m_width;
    double m_height;
    DisplayList m_content;
};

} // namespace r120::report
