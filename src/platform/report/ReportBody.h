#pragma once

#include "platform/report/Band.h"
#include "platform/report/Component.h"
#include "platform/report/Group.h"

#include <array>
#include <memory>
#include <vector>

namespace r120::report {

class Pipeline;

// What a report and a sub-report's child report have in common: a pipeline,
// bands and groups (outermost first). Without a pipeline the detail band
// prints once.
class ReportBody : public Component
{
public:
    explicit ReportBody(QString name = QString());
    ~ReportBody() override;

    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

    // Adds the band of a type; a body has at most one of each. Group bands
    // come with their group. Throws std::logic_error for a second band of a
    // type or a type this body cannot hold.
    Band &addBand(Band::Type type, QString name = QString(), double height = 0);
    Band *band(Band::Type type) const;

    Group &addGroup(QString name, QString field);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }
    int groupIndex(const Group *group) const; // -1 when not this body's

    // The component of that name (without regard to case) in this body, its
    // bands, groups and objects and in its sub-reports' child reports.
    Component *findComponent(const QString &name) const;
    template<class T> T *find(const QString &name) const
    {
        return dynamic_cast<T *>(findComponent(name));
    }

    // Every band of the body: title, page header, group headers, detail,
    // group footers (innermost first), page footer, summary.
    std::vector<Band *> allBands() const;

protected:
    virtual bool allowsBand(Band::Type type) const;

private:
    Pipeline *m_pipeline = nullptr;
    std::array<std::unique_ptr<Band>, 7> m_bands;
    std::vector<std::unique_ptr<Group>> m_groups;
};

} // namespace r120::report
