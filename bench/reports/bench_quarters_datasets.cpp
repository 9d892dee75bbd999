// Runs every data set that one full R120 report opens (the chamber list, the
// lots and carcasses of every chamber, the summary and the legend) on a
// generated demo plant, and prints the time of each phase, and the
// per-chamber time split between the lots and the carcasses.
//
// With --plans it prints, first, each statement's query plan on the embedded
// engine in one line.
//
//   bench_quarters_datasets [--head N] [--chambers N] [--days N] [--keep FOLDER] [--plans]
#include "bench/BenchPlant.h"
#include "bench/BenchSession.h"
#include "devdb/server/KorvaServer.h"
#include "platform/db/Connection.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "session/DatabaseUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>

using namespace r120;

namespace {

// EXPLAIN QUERY PLAN of a statement on one line: each table as
// "alias:index(columns)", "+" where the index alone answers, "alias:pk(columns)"
// for a table searched by its own key, "alias:scan"
// for a full scan, and the temporary b-trees.
QString planOf(db::Connection &connection, const QStringList &sql)
{
    db::Query q(connection);
    q.setSql(QStringList {QStringLiteral("EXPLAIN QUERY PLAN")} + sql);
    static const QRegularExpression search(
        QStringLiteral("^SEARCH (\\S+) USING (COVERING )?INDEX (\\S+)(?: \\((.*)\\))?"));
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\S+)"));
    // A table keyed on its own columns is searched in its own b-tree.
    static const QRegularExpression primaryKey(
        QStringLiteral("^SEARCH (\\S+) USING PRIMARY KEY \\((.*)\\)"));
    QStringList steps;
    for (const std::vector<db::Value> &row : q.fetchAll().rows) {
        const QString detail = row.back().toString();
        QRegularExpressionMatch m = search.match(detail);
        if (m.hasMatch()) {
            steps << QStringLiteral("%1:%2%3(%4)")
                         .arg(m.captured(1), m.captured(3),
                              m.captured(2).isEmpty() ? QString() : QStringLiteral("+"),
                              m.captured(4).remove(QStringLiteral("=?")));
        } else if ((m = primaryKey.match(detail)).hasMatch()) {
            steps << QStringLiteral("%1:pk(%2)")
                         .arg(m.captured(1), m.captured(2).remove(QStringLiteral("=?")));
        } else if ((m = scan.match(detail)).hasMatch()) {
            steps << m.captured(1) + QStringLiteral(":scan");
        } else if (detail.startsWith(QLatin1String("USE TEMP B-TREE FOR "))) {
            steps << QStringLiteral("temp:") + detail.mid(20).toLower();
        } else if (detail == QLatin1String("UNION ALL")) {
            steps << QStringLiteral("|");
        }
    }
    return steps.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    const bool plans = args.removeAll(QStringLiteral("--plans")) > 0;
    BenchPlant plant(args, 6);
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
    if (plans) {
        const std::pair<const char *, db::Query *> statements[]
            = {{"Q_Relatorio", &ds.Q_Relatorio},
               {"Q_Lotes", &ds.Q_Lotes},
               {"Q_Classificado", &ds.Q_Classificado},
               {"Q_Resumo", &ds.Q_Resumo},
               {"Q_Legenda", &ds.Q_Legenda}};
        for (const auto &[name, query] : statements)
            out << "plan " << name << ": " << planOf(connection, query->sql()) << "\n";
        t.restart();
    }
    quarters::RunFilters filters;
    filters.panel.linhaProducao = busiest.line;
    filters.panel.dataAbate = db::datetime::fromDate(busiest.date);
    filters.panel.dataBase = *filters.panel.dataAbate + 2;

    double cpu = cpuMs();
    auto cpuLap = [&cpu] {
        const double now = cpuMs();
        const double lap = now - cpu;
        cpu = now;
        return lap;
    };
    // One run: one snapshot from the chamber list to the legend.
    const quint64 statementsBefore = connection.statementCount();
    ds.beginRun();
    ds.openRelatorio(filters);
    const double tChambers = lapMs(t);
    const double cChambers = cpuLap();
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
    const double cPerChamber = cpuLap();
    ds.openResumo(filters);
    const double tSummary = lapMs(t);
    const double cSummary = cpuLap();
    {
        // key 5 as the report writes it: the delete, then one array
        // execution of every summary row's code
        session::DeleteClausulaIn(connection, 5);
        session::ClausulaInWriter legend(connection, 5);
        for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next())
            legend.insert(db::Value::fromString(
                ds.cds_Resumo.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"))
                    .asString()));
        legend.flush();
    }
    ds.openLegenda();
    const double tLegend = lapMs(t);
    const double cLegend = cpuLap();
    const quint64 statements = connection.statementCount() - statementsBefore;
    const double total = tChambers + tPerChamber + tSummary + tLegend;
    const double cTotal = cChambers + cPerChamber + cSummary + cLegend;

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
    out << QStringLiteral("  all data sets                 %1 ms; peak memory %2 MB; %3 statements "
                          "(with the legend's key writes)\n")
               .arg(total, 8, 'f', 1)
               .arg(peakMegabytes())
               .arg(statements);
    out << QStringLiteral("  processor time: chambers %1 ms, per chamber %2 ms, summary %3 ms, "
                          "legend %4 ms, all %5 ms\n")
               .arg(cChambers, 0, 'f', 1)
               .arg(cPerChamber, 0, 'f', 1)
               .arg(cSummary, 0, 'f', 1)
               .arg(cLegend, 0, 'f', 1)
               .arg(cTotal, 0, 'f', 1);

    // The per-chamber time split between the run's two statements: the lots
    // statement run again alone, after the timed phases.
    const double start = cpuMs();
    ds.Q_Lotes.fetchAll();
    const double cLots = cpuMs() - start;
    out << QStringLiteral("  per chamber, processor time: lots (Q_Lotes) %1 ms, carcasses "
                          "(Q_Classificado) %2 ms\n")
               .arg(cLots, 0, 'f', 1)
               .arg(cPerChamber - cLots, 0, 'f', 1);
    return 0;
}
