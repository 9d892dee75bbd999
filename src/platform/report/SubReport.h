#pragma once

#include "platform/report/ChildReport.h"
#include "platform/report/ReportObject.h"

#include <memory>

namespace r120::report {

// A report inside a band: each time the band prints, the child report walks
// every row of its own pipeline with its own bands and groups, in the
// sub-report's box. A stretching sub-report grows with its rows and goes on
// onto further pages; one that does not stretch is cut at its box's bottom.
// Kept together, it moves whole to the next page when it does not fit in
// the rest of the current one.
class SubReport : public ReportObject
{
public:
    explicit SubReport(QString name = QString());
    ~SubReport() override;

    ChildReport &report() { return *m_report; }
    const ChildReport &report() const { return *m_report; }

    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }
    bool keepsTogether() const { return m_keepTogether; }
    void setKeepsTogether(bool on) { m_keepTogether = on; }

private:
    std::unique_ptr<ChildReport> m_report;
    bool m_stretch = true;
    bool m_keepTogether = false;
};

} // namespace r120::report
