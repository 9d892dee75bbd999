// Runs every data set that one full R120 report opens (the chamber list, the
// lots and carcasses of every chamber, the summary and the legend) on a
// generated demo plant, and prints the time of each phase.
//
//   bench_quarters_datasets [--head N] [--chambers N] [--days N] [--keep FOLDER]
#include "devdb/DemoPlant.h"
#include "devdb/KorvaServer.h"
#include "platform/db/Connection.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/quarters/QuartersDataSets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

using namespace r120;

namespace {

double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    devdb::DemoPlantOptions options;
    options.headPerDay = 4000;
    options.chambers = 40;
    options.password = QStringLiteral("bench");
    options.rolePassword = QStringLiteral("bench-role");
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--head"))
            options.headPerDay = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--chambers"))
            options.chambers = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--days"))
            options.days = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : keep;

    QElapsedTimer t;
    t.start();
    const devdb::DemoPlantSummary summary = devdb::createDemoPlant(folder, options);
    out << "demo plant: " << options.headPerDay << " head/day, " << options.chambers
        << " chambers, " << options.days << " days, generated in " << qRound(ms(t)) << " ms\n";

    // The busiest day of the main company's line.
    devdb::DemoPlantSummary::Day busiest;
    for (const auto &day : summary.days) {
        if (day.head > busiest.head)
            busiest = day;
    }

    devdb::KorvaServer::install();
    db::Connection connection;
    connection.setDatabase(QStringLiteral("sqlite:") + folder);
    connection.setUserName(options.userName);
    connection.setPassword(options.password);
    connection.open();
    ms(t);

    quarters::QuartersDataSets ds(connection);
    quarters::RunFilters filters;
    filters.idLinhaProducao = busiest.line;
    filters.dataAbate = db::datetime::fromDate(busiest.date);
    filters.dataBase = *filters.dataAbate + 2;

    ds.openRelatorio(filters);
    const double tChambers = ms(t);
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
    const double tPerChamber = ms(t);
    ds.openResumo(filters);
    const double tSummary = ms(t);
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
    const double tLegend = ms(t);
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
