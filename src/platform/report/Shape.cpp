/*
 * Constructs a rectangle object, tagged with its kind for ReportObject.
 */
#include "platform/report/Shape.h"

namespace r120::report {

Shape::Shape(QString name)
    : ReportObject(Kind::Shape, std::move(name))
{
}

} // namespace r120::report
