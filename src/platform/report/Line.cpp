/*
 * Builds a rule from its name and the edge it follows.
 */
#include "platform/report/Line.h"

namespace r120::report {

Line::Line(QString name, Position position)
    : ReportObject(Kind::Line, std::move(name))
    , m_position(position)
{
}

} // namespace r120::report
