#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "reports/quarters/run/FilterPanel.h"

#include <memory>
#include <optional>

namespace r120::db {
class Connection;
}

namespace r120::quarters {

// What a run's statements bind: the panel (its line and its two dates,
// absent when the date box is empty) and which of the filter keys the run
// wrote are in force.
struct RunFilters
{
    FilterPanel panel;
    qint16 filtrarProcedencia = 0; // 1: destination codes in filter key 3
    qint16 filtrarTipoPeca = 0; // 1: piece types in filter key 6
};

// The R120 window's data sets: each query feeds an in-memory data set, and
// every re-open is close, set every parameter on the query, open. The
// report's band events and the window call the open* steps; each sets
// exactly the parameters its data set takes, from where the window takes
// them.
//
// The lots and carcasses are read once for every chamber of the chamber
// list (Q_Lotes and Q_Classificado run for all of them, ordered by chamber);
// each chamber's open takes its part from the two cursors, and the chamber
// served before it is let go, so that about one chamber's rows are in
// memory. openRelatorio() and a run's new snapshot let go of them, so the
// next chamber runs them again, as does an earlier chamber opened again.
//
// A run (beginRun) reads one committed state of the plant: its filter keys,
// chambers, lots, carcasses, summary and legend. The legend, the last data
// set a report reads, ends it, as do a failure of any data set, the end of
// a generation that stopped early and the data sets' own end; a report
// generated again (printed from the preview) takes a new snapshot at its
// first chamber or its summary.
class QuartersDataSets
{
public:
    explicit QuartersDataSets(db::Connection &connection);
    ~QuartersDataSets();
    QuartersDataSets(const QuartersDataSets &) = delete;
    QuartersDataSets &operator=(const QuartersDataSets &) = delete;

    db::Connection &connection() const { return *m_connection; }

    // Production lines for the filter panel.
    void openLinhaProducao();
    // True when the company prints the emission time in the page footer.
    bool readPrintOption(double codigoEmpresa);
    // Chambers of a run (filter keys 1, 3 and 6 written before).
    void openRelatorio(const RunFilters &filters);
    // Lots and carcasses of the chamber on the current cds_Relatorio row.
    void openChamber(const RunFilters &filters);
    // Summary of every active chamber.
    void openResumo(const RunFilters &filters);
    // Legend of the codes in filter key 5; ends the run's snapshot.
    void openLegenda();

    // Starts a run's consistent read (ending one still open); database
    // errors propagate.
    void beginRun();
    // Ends it; never raises (a failure to commit is logged nowhere: the
    // run's reads are done, and its key writes are the session's own), and
    // does nothing once the connection is gone. The report ends the run
    // when its generation stops, finished or not.
    void endRun() noexcept;

    db::Query Q_LinhaProducao;
    db::Query Q_Relatorio;
    db::Query Q_Classificado;
    db::Query Q_Lotes;
    db::Query Q_Resumo;
    db::Query Q_Legenda;

    db::DataSet cds_LinhaProducao;
    db::DataSet cds_Relatorio;
    db::DataSet cds_classificado;
    db::DataSet cds_lotes;
    db::DataSet cds_Resumo;
    db::DataSet cds_Legenda;

private:
    struct RunRows;
    // Starts the snapshot of a report generated again (a run is prepared
    // and its snapshot ended); a run whose session closed under it fails.
    void renewSnapshot();
    // Runs `open`, ending the run's snapshot when it fails.
    template<typename Open> void inRun(Open open);

    db::Connection *m_connection;
    std::weak_ptr<const void> m_connectionAlive; // expires with the connection
    std::unique_ptr<RunRows> m_runRows; // lots and carcasses of every chamber
    bool m_runPrepared = false;
    bool m_runOpen = false; // a run's snapshot began and the run has not ended
};

} // namespace r120::quarters
