/*
 * Holds what objects in a band share: a kind given at construction and a box in millimetres.
 */
#include "platform/report/ReportObject.h"

namespace r120::report {

ReportObject::ReportObject(Kind kind, QString name)
    : Component(std::move(name))
    , m_kind(kind)
{
}

ReportObject::~ReportObject() = default;

// bottom() follows, being computed from top and height.
void ReportObject::setGeometry(double left, double top, double width, double height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

} // namespace r120::report
