#pragma once

#include "reports/quarters/tables/DataTable.h"

#include <vector>

namespace r120::quarters {

class QuartersRun;

// The R120 report's data as tables, read from its data sets as the report
// reads them after QuartersRun::prepare(): the same filters, chambers and
// rows. "Carcaças": each chamber's carcass rows (once per chamber), with
// the chamber's header fields; "Resumo": the summary by chamber; "Legenda":
// the codes of the summary. The piece columns hold label numbers when the
// run prints them.
class QuartersTables
{
public:
    static std::vector<DataTable> collect(QuartersRun &run);
};

} // namespace r120::quarters
