/*
 * Stores the name and defines the virtual destructor out of line.
 */
#include "platform/report/Component.h"

namespace r120::report {

Component::Component(QString name)
    : m_name(std::move(name))
{
}

Component::~Component() = default;

} // namespace r120::report
