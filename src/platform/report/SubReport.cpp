/*
 * Creates the child report along with its sub-report, so report() can be dereferenced from
 * construction on.
 */
#include "platform/report/SubReport.h"

#include "platform/report/ChildReport.h"

namespace r120::report {

SubReport::SubReport(QString name)
    : ReportObject(Kind::SubReport, std::move(name))
    , m_report(std::make_unique<ChildReport>(this))
{
}

SubReport::~SubReport() = default;

} // namespace r120::report
