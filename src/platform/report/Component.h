#pragma once

#include <QString>

namespace r120::report {

// Anything of a report that has a name: bands, groups, objects,
// sub-reports and the reports themselves. Names are how the report that
// uses the engine finds its parts ("ppDBText7") and how problems are
// reported.
class Component
{
public:
    explicit Component(QString name = QString());
    virtual ~Component();
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

private:
    QString m_name;
};

} // namespace r120::report
