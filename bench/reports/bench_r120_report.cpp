// The whole R120 report end to end, as "r120 report" runs it: session
// connect, filter keys and chamber query, generation (with the per-chamber
// and summary queries of the band events) and the PDF file. The demo plant
// is generated first, outside the timing. Prints the time of each phase
// (wall clock, then processor time), pages, peak memory, and checks that the
// outline has every chamber. With --xlsx, the report's data is gathered into
// tables as it generates and written as an Excel workbook, as
// "r120 report --pdf --xlsx" does.
//
//   bench_r120_report [--head N] [--chambers N] [--days N] [--keep FOLDER] [--xlsx]
#include "bench/BenchSession.h"
#include "platform/report/Document.h"
#include "platform/report/PdfDevice.h"
#include "reports/quarters/tables/QuartersTables.h"
#include "reports/quarters/tables/XlsxTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <memory>

using namespace r120;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    const bool xlsx = args.removeAll(QStringLiteral("--xlsx")) > 0;
    BenchPlant plant(args, 2);
    generatePlant(plant, out);
    const devdb::DemoPlantSummary::Day busiest = plant.busiest;
    QElapsedTimer t;
    const long baseline = peakMegabytes();
    const bool peakReset = resetPeakMemory();
    const QString pdf = plant.tempPath(QStringLiteral("r120.pdf"));
    out.flush();

    QElapsedTimer total;
    total.start();
    t.restart();
    double cpu = cpuMs();
    const double cpuStart = cpu;
    auto cpuLap = [&cpu] {
        const double now = cpuMs();
        const double lap = now - cpu;
        cpu = now;
        return lap;
    };
    BenchSession session(plant);
    db::Connection &connection = session.connection();
    connection.open();
    const double tConnect = lapMs(t);
    const double cConnect = cpuLap();

    quarters::QuartersDataSets ds(connection);
    quarters::QuartersRun run(ds);
    ds.openLinhaProducao();
    run.readPrintOption(1);
    // Statements of the run (each one a round trip to a server): filter
    // keys, chambers, lots and carcasses, summary, legend keys and legend.
    const quint64 statementsBefore = connection.statementCount();
    run.prepare(busiestDayPanel(plant));
    const double tPrepare = lapMs(t);
    const double cPrepare = cpuLap();
    QSet<QString> chambers;
    for (ds.cds_Relatorio.first(); !ds.cds_Relatorio.eof(); ds.cds_Relatorio.next())
        chambers.insert(ds.cds_Relatorio.fieldByName(QStringLiteral("CAMARA")).asString());
    t.restart();
    cpuLap();

    // With --xlsx the tables gather the carcass rows as the report reads them.
    std::unique_ptr<quarters::QuartersTables> tables;
    if (xlsx)
        tables = std::make_unique<quarters::QuartersTables>(run);
    const auto doc = run.generate();
    const quint64 statements = connection.statementCount() - statementsBefore;
    const double tGenerate = lapMs(t);
    const double cGenerate = cpuLap();
    {
        // As the tool writes it without chamber files: each page's drawing
        // goes once the PDF has it.
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(report::PdfDevice::toByteArrayReleasingPages(*doc)) < 0) {
            out << "cannot write " << pdf << "\n";
            return 1;
        }
    }
    const double tPdf = lapMs(t);
    const double cPdf = cpuLap();
    size_t tableRows = 0;
    qint64 xlsxBytes = 0;
    double tTables = 0;
    double tXlsx = 0;
    if (xlsx) {
        const auto data = tables->take();
        tTables = lapMs(t);
        for (const auto &table : data)
            tableRows += table.rows.size();
        xlsxBytes = quarters::XlsxTables::toXlsx(data).size();
        tXlsx = lapMs(t);
    }
    const double tTotal = total.nsecsElapsed() / 1e6;
    const double cTotal = cpu - cpuStart;

    QSet<QString> bookmarked;
    for (const report::OutlineNode &node : doc->outline()) {
        if (node.parent < 0)
            bookmarked.insert(node.title);
    }
    const bool outlineOk = bookmarked.contains(chambers) && !chambers.isEmpty();

    out << "report of " << busiest.date.toString(QStringLiteral("dd/MM/yyyy")) << ", line "
        << busiest.line << " (" << busiest.head << " head): " << chambers.size() << " chambers, "
        << doc->pageCount() << " pages, PDF " << QFileInfo(pdf).size() / 1024 << " KB\n";
    out << QStringLiteral("  connect + session set-up   %1 ms\n").arg(tConnect, 8, 'f', 1);
    out << QStringLiteral("  filter keys + chambers     %1 ms\n").arg(tPrepare, 8, 'f', 1);
    out << QStringLiteral("  generation (with queries)  %1 ms\n").arg(tGenerate, 8, 'f', 1);
    out << QStringLiteral("  PDF written                %1 ms\n").arg(tPdf, 8, 'f', 1);
    if (xlsx) {
        out << QStringLiteral("  tables (summary, legend)   %1 ms (%2 rows)\n")
                   .arg(tTables, 8, 'f', 1)
                   .arg(tableRows);
        out << QStringLiteral("  XLSX built                 %1 ms (%2 KB)\n")
                   .arg(tXlsx, 8, 'f', 1)
                   .arg(xlsxBytes / 1024);
    }
    out << QStringLiteral("  total                      %1 ms (goal < 1000)\n")
               .arg(tTotal, 8, 'f', 1);
    out << QStringLiteral("  processor time: connect %1 ms, filter keys + chambers %2 ms, "
                          "generation %3 ms, PDF %4 ms, total %5 ms\n")
               .arg(cConnect, 0, 'f', 1)
               .arg(cPrepare, 0, 'f', 1)
               .arg(cGenerate, 0, 'f', 1)
               .arg(cPdf, 0, 'f', 1)
               .arg(cTotal, 0, 'f', 1);
    if (peakReset)
        out << "  peak memory " << peakMegabytes() << " MB for the report (" << baseline
            << " MB while generating the plant; goal < 64)\n";
    else
        out << "  peak memory " << peakMegabytes() << " MB (" << baseline
            << " MB after generating the plant; goal < 200)\n";
    out << "  statements per run " << statements
        << " (filter keys to legend; key 5: " << ds.cds_Resumo.recordCount()
        << " rows in one array execution)\n";
    out << "  outline: " << bookmarked.size() << " top-level entries, every chamber "
        << (outlineOk ? "listed" : "NOT listed") << "\n";
    return outlineOk ? 0 : 1;
}
