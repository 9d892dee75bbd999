/*
 * Constructs the report by handing its name on to ReportBody.
 */
#include "platform/report/Report.h"

namespace r120::report {

Report::Report(QString name)
    : ReportBody(std::move(name))
{
}

Report::~Report() = default;

} // namespace r120::report
