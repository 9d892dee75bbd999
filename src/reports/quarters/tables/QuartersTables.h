#pragma once

#include "reports/quarters/tables/DataTable.h"

#include <QStringList>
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
    // Gathers the tables while the run's report generates: each chamber's
    // rows as its header opens them, so no query runs twice.
    explicit QuartersTables(QuartersRun &run);
    ~QuartersTables();
    QuartersTables(const QuartersTables &) = delete;
    QuartersTables &operator=(const QuartersTables &) = delete;

    // After the report has generated: the rows gathered, with the summary
    // and the legend as the report left them.
    std::vector<DataTable> take();

    // Without generating the report: reads the data sets anew, walking the
    // chambers as the report does.
    static std::vector<DataTable> collect(QuartersRun &run);

    // The CSV files' names, in the order of the tables.
    static QStringList csvFileNames();

private:
    void addChamber();

    QuartersRun &m_run;
    DataTable m_carcasses;
};

} // namespace r120::quarters
