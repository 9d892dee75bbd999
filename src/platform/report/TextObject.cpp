/*
 * Passes kind and name to ReportObject; the header's initialisers set the rest.
 */
#include "platform/report/TextObject.h"

namespace r120::report {

TextObject::TextObject(Kind kind, QString name)
    : ReportObject(kind, std::move(name))
{
}

TextObject::~TextObject() = default;

} // namespace r120::report
