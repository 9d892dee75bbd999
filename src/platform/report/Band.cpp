/*
 * Lets a band own its report objects and finds one by name with a scan in insertion order.
 */
#include "platform/report/Band.h"

namespace r120::report {

Band::Band(Type type, QString name, ReportBody *body, Group *group)
    : Component(std::move(name))
    , m_type(type)
    , m_body(body)
    , m_group(group)
{
}

Band::~Band() = default;

void Band::adopt(std::unique_ptr<ReportObject> object)
{
    // Set before the move, which leaves `object` empty.
    object->m_band = this;
    m_objects.push_back(std::move(object));
}

ReportObject *Band::findObject(const QString &name) const
{
    for (const auto &o : m_objects) {
        if (o->name().compare(name, Qt::CaseInsensitive) == 0)
            return o.get();
    }
    return nullptr;
}

} // namespace r120::report
