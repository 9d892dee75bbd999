// Runs every data set that one full R120 report opens (the chamber list, the
// lots and carcasses of every chamber, the summary and the legend) on a
// generated demo plant, and prints the time of each phase.
//
//   bench_quarters_datasets [--head N] [--chambers N] [--days N] [--keep FOLDER]
#include "bench/BenchPlant.h"
#include "bench/BenchSession.h"
#include "devdb/KorvaServer.h"
#include "platform/db/Connection.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/quarters/QuartersDataSets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace r120;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    BenchPlant plant(app.arguments(), 6);
    const devdb::DemoPlantOptions &options = plant.options;
    out << "demo plant: " << options.headPerDay << " head/day, " << options.chambers
        << " chambers, " << options.days << " days, generated in " << qRound(plant.generate())
        << " ms\n";
    const devdb::DemoPlantSummary::Day busiest = plant.busiest;
    QElapsedTimer t;
    t.start();

    db::Connection connection;
    connectToPlant(connection, plant);
    connection.open();
    lapMs(t);

    quarters::QuartersDataSets ds(connection);
    quarters::RunFilters filters;
    filters.idLinhaProducao = busiest.line;
    filters.dataAbate = db::datetime::fromDate(busiest.date);
    filters.dataBase = *filters.dataAbate + 2;

    ds.openRelatorio(filters);
    const double tChambers = lapMs(t);
    const int chamberRows = ds.cds_Relatorio.recordCount();
    long carcassRows = 0, lotRows = 0;
    double slowest = 0;
    QElapsedTimer each;
    for (ds.cds_Relatorio.first(); !ds.cds_Relatorio.eof(); ds.cds_Relatorio.next()) {
        each.start();
        ds.openChamber(filters);
        slowest = std::max(slowest, each.nsecsElapsed() / 1e6);
        carcassRows += ds.cds_classificado.recordCount();
        lotRows += ds.cds_lotes.recordCount();
    }
    const double tPerChamber = lapMs(t);
    ds.openResumo(filters);
    const double tSummary = lapMs(t);
    {
        db::Query del(connection);
        del.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 5"));
        del.execute();
        db::Query ins(connection);
        ins.setSql(
            QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (5, :c)"));
        for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next()) {
            ins.paramByName(QStringLiteral("c"))
                .setValue(ds.cds_Resumo.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"))
                              .value());
            ins.execute();
        }
    }
    ds.openLegenda();
    const double tLegend = lapMs(t);
    const double total = tChambers + tPerChamber + tSummary + tLegend;

    out << "report of line " << busiest.line << " on " << busiest.date.toString("dd/MM/yyyy")
        << " (" << busiest.head << " head), base date two days later\n";
    out << QStringLiteral("  chambers (Q_Relatorio)        %1 ms, %2 rows\n")
               .arg(tChambers, 8, 'f', 1)
               .arg(chamberRows);
    out << QStringLiteral("  lots + carcasses, per chamber %1 ms, %2 lot rows, %3 carcass rows "
                          "(slowest chamber %4 ms)\n")
               .arg(tPerChamber, 8, 'f', 1)
               .arg(lotRows)
               .arg(carcassRows)
               .arg(slowest, 0, 'f', 1);
    out << QStringLiteral("  summary (Q_Resumo)            %1 ms, %2 rows\n")
               .arg(tSummary, 8, 'f', 1)
               .arg(ds.cds_Resumo.recordCount());
    out << QStringLiteral("  legend (key 5 + Q_Legenda)    %1 ms, %2 rows\n")
               .arg(tLegend, 8, 'f', 1)
               .arg(ds.cds_Legenda.recordCount());
    out << QStringLiteral("  all data sets                 %1 ms; peak memory %2 MB\n")
               .arg(total, 8, 'f', 1)
               .arg(peakMegabytes());
    return 0;
}
