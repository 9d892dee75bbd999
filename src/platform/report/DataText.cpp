/*
 * Passes its kind and name to the base and keeps the field.
 */
#include "platform/report/DataText.h"

namespace r120::report {

DataText::DataText(QString name, QString field)
    : TextObject(Kind::DataText, std::move(name))
    , m_field(std::move(field))
{
}

} // namespace r120::report
