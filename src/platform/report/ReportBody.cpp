/*
 * Keeps a body's bands and groups and finds components among them by name. addBand() fills one
 * slot per band type, while group bands belong to their Group and are reached through it.
 * allBands() merges both into one list, which findComponent() walks, descending into the child
 * reports of sub-reports.
 */
#include "platform/report/ReportBody.h"

#include "platform/report/ChildReport.h"
#include "platform/report/SubReport.h"

#include <stdexcept>

namespace r120::report {

ReportBody::ReportBody(QString name)
    : Component(std::move(name))
{
}

ReportBody::~ReportBody() = default;

bool ReportBody::allowsBand(Band::Type type) const
{
    return type != Band::Type::GroupHeader && type != Band::Type::GroupFooter;
}

Band &ReportBody::addBand(Band::Type type, QString name, double height)
{
    if (!allowsBand(type))
        throw std::logic_error("this report cannot hold a band of that type");
    // The type's numeric value is the index, so m_bands needs a slot for each value of Band::Type.
    auto &slot = m_bands[static_cast<size_t>(type)];
    if (slot)
        throw std::logic_error("the report already has a band of that type");
    slot = std::make_unique<Band>(type, std::move(name), this);
    slot->setHeight(height);
    return *slot;
}

Band *ReportBody::band(Band::Type type) const
{
    return m_bands[static_cast<size_t>(type)].get();
}

Group &ReportBody::addGroup(QString name, QString field)
{
    // Groups are held by pointer, so a returned reference stays valid when the vector grows.
    m_groups.push_back(std::make_unique<Group>(std::move(name), std::move(field), this));
    return *m_groups.back();
}

int ReportBody::groupIndex(const Group *group) const
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].get() == group)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<Band *> ReportBody::allBands() const
{
    std::vector<Band *> out;
    auto add = [&out](Band *b) {
        if (b)
            out.push_back(b);
    };
    add(band(Band::Type::Title));
    add(band(Band::Type::PageHeader));
    for (const auto &g : m_groups)
        add(&g->header());
    add(band(Band::Type::Detail));
    // Groups are stored outermost first: with A and B inside it, headers come out A, B and footers
    // B, A.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        add(&(*it)->footer());
    add(band(Band::Type::PageFooter));
    add(band(Band::Type::Summary));
    return out;
}

Component *ReportBody::findComponent(const QString &name) const
{
    auto same = [&name](const Component &c) {
        // Unnamed components never match, so searching for an empty name gives null.
        return !c.name().isEmpty() && c.name().compare(name, Qt::CaseInsensitive) == 0;
    };
    if (same(*this))
        return const_cast<ReportBody *>(this);
    for (const auto &g : m_groups) {
        if (same(*g))
            return g.get();
    }
    for (Band *b : allBands()) {
        if (same(*b))
            return b;
        for (const auto &o : b->objects()) {
            if (same(*o))
                return o.get();
            if (o->kind() == ReportObject::Kind::SubReport) {
                // Depth first: a match inside a child report wins over later objects and bands of
                // this body.
                if (Component *c = static_cast<SubReport &>(*o).report().findComponent(name))
                    return c;
            }
        }
    }
    return nullptr;
}

} // namespace r120::report
