// Generates a grouped carcass list of framed cells to PDF and prints the
// engine's figures: time, rows and pages per second, file size, peak
// memory, and the ratio of the total time to the time libharu alone takes
// to write the same display lists (the engine's own overhead).
//
//     bench_report [rows] [output.pdf]

#include "platform/report/CalcText.h"
#include "platform/report/ChildReport.h"
#include "platform/report/DataText.h"
#include "platform/report/Document.h"
#include "platform/report/Generator.h"
#include "platform/report/Label.h"
#include "platform/report/Line.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Report.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <hpdf.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace r120::report;
using r120::db::Value;

namespace {

constexpr int chambers = 10;

long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The data of the carcass list: per chamber, lots of 15 to 45 carcass sides
// with their identification, destination, piece counts and status.
struct PlantData
{
    TablePipeline chamberRows {QStringList {"NUMERO_CAMARA", "CAMARA"}, "ppBDEPipeline1"};
    std::vector<std::unique_ptr<TablePipeline>> carcasses;

    explicit PlantData(int rows)
    {
        const QStringList fields {"SEQ_LOTE",       "SEQUENCIA_ABATE", "BANDA",
                                  "NUMERO_DIA",     "CLASSIFICACAO",   "QTDE_TRASEIRO",
                                  "QTDE_DIANTEIRO", "QTDE_PA",         "STATUS"};
        const QStringList classes {"EU", "CHINA", "LISTA TRACES", "HILTON", "ARABIA"};
        const QStringList statuses {"CONFORME", "EXPEDICAO", "DESOSSA"};
        unsigned seed = 12345;
        auto next = [&seed](unsigned mod) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % mod;
        };
        int lot = 1;
        for (int c = 0; c < chambers; ++c) {
            chamberRows.addRow({Value::fromInt32(c + 1),
                                Value::fromString(QStringLiteral("RESFRIAMENTO %1").arg(c + 1))});
            auto table = std::make_unique<TablePipeline>(fields, QStringLiteral("ppBDEPipeline2"));
            const int share = rows / chambers + (c < rows % chambers ? 1 : 0);
            table->reserve(share);
            int left = 0;
            for (int i = 0; i < share; ++i) {
                if (left == 0) {
                    ++lot;
                    left = 15 + static_cast<int>(next(31));
                }
                --left;
                table->addRow(
                    {Value::fromInt32(lot), Value::fromInt32(i + 1),
                     Value::fromString(i % 2 ? "B" : "A"),
                     Value::fromString(QStringLiteral("105%1").arg(100000 + next(899999))),
                     Value::fromString(classes[static_cast<int>(next(5))]),
                     Value::fromInt32(static_cast<int>(next(3))),
                     Value::fromInt32(static_cast<int>(next(3))),
                     Value::fromInt32(static_cast<int>(next(2))),
                     Value::fromString(statuses[static_cast<int>(next(3))])});
            }
            carcasses.push_back(std::move(table));
        }
    }
};

struct Column
{
    const char *heading;
    double left;
    double width;
    const char *field;
    HAlign align;
};

const Column columns[] = {
    {"Lote", 0.3, 8.2, "SEQ_LOTE", HAlign::Right},
    {"Seq.", 8.5, 8.5, "SEQUENCIA_ABATE", HAlign::Right},
    {"Banda", 17.0, 10.6, "BANDA", HAlign::Right},
    {"Sisbov", 27.6, 26.7, "NUMERO_DIA", HAlign::Center},
    {"Habilitação", 54.3, 16.9, "CLASSIFICACAO", HAlign::Left},
    {"Traseiro", 71.2, 24.6, "QTDE_TRASEIRO", HAlign::Right},
    {"Dianteiro", 95.8, 24.6, "QTDE_DIANTEIRO", HAlign::Right},
    {"P.A.", 120.4, 24.6, "QTDE_PA", HAlign::Right},
    {"Conforme Para", 145.0, 51.9, "STATUS", HAlign::Center},
};

// The R120 carcass list: a chamber group starting new pages, its carcass
// sub-report grouped by lot (kept together) with headings, nine framed
// cells a row and lot totals; a page header and "Página N de M".
void buildReport(Report &report, PlantData &data)
{
    report.setName("ppRel");
    report.setPipeline(&data.chamberRows);
    Band &header = report.addBand(Band::Type::PageHeader, "ppHeaderBand2", 14);
    auto &title = header.add<Label>(
        "ppLabel11", QStringLiteral("Disponibilidade de Quartos para Desossa / Expedição"));
    title.setGeometry(60, 2, 133.9, 8);
    title.setAlignment(HAlign::Right);
    title.font().size = 14;
    title.font().bold = true;
    header.add<Line>("rule", Line::Position::Bottom).setGeometry(0, 0, 196.6, 13);

    Group &chamber = report.addGroup("ppGroup2", "NUMERO_CAMARA");
    chamber.setStartsNewPage(true);
    Band &chamberHeader = chamber.header();
    chamberHeader.setName("ppGroupHeaderBand2");
    chamberHeader.setHeight(7);
    auto &bar = chamberHeader.add<Shape>("bar");
    bar.setGeometry(0.3, 0, 195.8, 5.6);
    bar.setFillColor(QColor(192, 192, 192));
    bar.setPenWidth(0);
    auto &name = chamberHeader.add<DataText>("ppDBText1", "CAMARA");
    name.setGeometry(2, 1.1, 88, 4);
    name.font().bold = true;

    Band &detail = report.addBand(Band::Type::Detail, "ppDetailBand3", 5);
    detail.setGrows(true);
    auto &sub = detail.add<SubReport>("ppSubReport4");
    sub.setGeometry(0, 0, 197, 5);
    ChildReport &child = sub.report();
    child.setName("ppChildReport4");
    chamberHeader.setBeforePrint([&data, &child](Band &) {
        const int row = data.chamberRows.currentRow();
        child.setPipeline(data.carcasses[static_cast<size_t>(row)].get());
    });

    Group &lot = child.addGroup("ppGroup1", "SEQ_LOTE");
    lot.setKeepsTogether(false); // lots break across pages: about 50 rows a page
    Band &lotHeader = lot.header();
    lotHeader.setName("ppGroupHeaderBand1");
    lotHeader.setHeight(12.4);
    Band &lotFooter = lot.footer();
    lotFooter.setName("ppGroupFooterBand1");
    lotFooter.setHeight(5.3);
    Band &row = child.addBand(Band::Type::Detail, "ppDetailBand6", 4.8);
    int n = 0;
    for (const Column &c : columns) {
        auto &box = lotHeader.add<Shape>(QStringLiteral("heading%1").arg(n));
        box.setGeometry(c.left, 7.4, c.width, 5.0);
        box.setFillColor(QColor(192, 192, 192));
        auto &heading = lotHeader.add<Label>(QStringLiteral("ppLabel%1").arg(n),
                                             QString::fromUtf8(c.heading));
        heading.setGeometry(c.left, 7.4, c.width, 5.0);
        heading.setAlignment(n < 2 ? HAlign::Right : n == 4 ? HAlign::Left : HAlign::Center);
        heading.setVerticalAlignment(VAlign::Middle);
        heading.font().size = 7;
        heading.font().bold = true;

        auto &cell = row.add<DataText>(QStringLiteral("ppDBText%1").arg(n + 2),
                                       QString::fromLatin1(c.field));
        cell.setGeometry(c.left, 0, c.width, 4.8);
        cell.setAlignment(c.align);
        cell.setVerticalAlignment(VAlign::Middle);
        cell.font().size = 7;
        cell.frame().sides = Frame::All;
        if (n >= 5 && n <= 7)
            cell.setDisplayFormat("#,0;-#,0");
        ++n;
    }
    auto &box = lotFooter.add<Shape>("totalBox");
    box.setGeometry(0.3, 0, 196.6, 5.3);
    auto &total = lotFooter.add<Label>("totalLabel", "TOTAL:");
    total.setGeometry(1.3, 0, 12, 5.3);
    total.setVerticalAlignment(VAlign::Middle);
    total.font().size = 7;
    total.font().bold = true;
    const struct
    {
        const char *name;
        CalcText::Function f;
        const char *field;
        double left;
        double width;
    } calcs[] = {{"ppDBCalc1", CalcText::Function::Count, "SEQUENCIA_ABATE", 13.5, 7.7},
                 {"ppDBCalc2", CalcText::Function::Sum, "QTDE_TRASEIRO", 78.6, 15.3},
                 {"ppDBCalc3", CalcText::Function::Sum, "QTDE_DIANTEIRO", 101.3, 16.7},
                 {"ppDBCalc7", CalcText::Function::Sum, "QTDE_PA", 127.0, 15.6}};
    for (const auto &c : calcs) {
        auto &calc = lotFooter.add<CalcText>(c.name, c.f, c.field);
        calc.setGeometry(c.left, 0, c.width, 5.3);
        calc.setResetGroup(&lot);
        calc.setAlignment(HAlign::Right);
        calc.setVerticalAlignment(VAlign::Middle);
        calc.setDisplayFormat("#,0;-#,0");
        calc.font().size = 7;
        calc.font().bold = true;
    }

    Band &footer = report.addBand(Band::Type::PageFooter, "ppFooterBand2", 5.3);
    footer.add<Line>("footerRule", Line::Position::Top).setGeometry(0, 0, 196.6, 1);
    footer.add<Label>("ppLabel34", "QUILLON Software").setGeometry(2.1, 1, 40, 4);
    auto &printed
        = footer.add<SystemVariable>("ppSystemVariable2", SystemVariable::Variable::PrintDateTime);
    printed.setGeometry(141.8, 1, 30, 4);
    auto &page = footer.add<SystemVariable>("ppSystemVariable4",
                                            SystemVariable::Variable::PageSetDescription);
    page.setGeometry(160, 1, 36.6, 4);
    page.setAlignment(HAlign::Right);
}

// The same display lists written with plain libharu calls: what the PDF
// costs without the engine.
void writeWithLibharu(const Document &doc, const QString &path)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    std::vector<HPDF_Font> fonts;
    for (const Font &f : doc.fonts())
        fonts.push_back(
            HPDF_GetFont(pdf, TextMetrics::pdfFontName(TextMetrics::face(f)), "WinAnsiEncoding"));
    const double k = units::ptPerInch / units::mmPerInch;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page &src = doc.page(p);
        const double h = src.height();
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(src.width() * k));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(h * k));
        bool inText = false;
        int font = -1;
        const DisplayList &list = src.content();
        for (const DisplayItem &it : list.items()) {
            const bool text
                = it.type == DisplayItem::Type::Text || it.type == DisplayItem::Type::PageText;
            if (text && !inText) {
                HPDF_Page_BeginText(page);
                inText = true;
                font = -1;
            } else if (!text && inText) {
                HPDF_Page_EndText(page);
                inText = false;
            }
            switch (it.type) {
            case DisplayItem::Type::Text:
            case DisplayItem::Type::PageText: {
                if (font != it.font) {
                    HPDF_Page_SetFontAndSize(page, fonts[it.font],
                                             static_cast<HPDF_REAL>(doc.fonts()[it.font].size));
                    font = it.font;
                }
                HPDF_Page_SetRGBFill(page, qRed(it.color) / 255.f, qGreen(it.color) / 255.f,
                                     qBlue(it.color) / 255.f);
                float x = it.x;
                QByteArray bytes;
                if (it.type == DisplayItem::Type::Text)
                    bytes = QByteArray(list.textData(it), it.len);
                else
                    bytes = doc.pageText(it, p, &x);
                HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x * k),
                                  static_cast<HPDF_REAL>((h - it.y) * k), bytes.constData());
                break;
            }
            case DisplayItem::Type::Rect:
                if (qAlpha(it.fill))
                    HPDF_Page_SetRGBFill(page, qRed(it.fill) / 255.f, qGreen(it.fill) / 255.f,
                                         qBlue(it.fill) / 255.f);
                if (qAlpha(it.color) && it.lineWidth > 0) {
                    HPDF_Page_SetRGBStroke(page, qRed(it.color) / 255.f, qGreen(it.color) / 255.f,
                                           qBlue(it.color) / 255.f);
                    HPDF_Page_SetLineWidth(page, it.lineWidth);
                }
                HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(it.x * k),
                                    static_cast<HPDF_REAL>((h - it.y - it.h) * k),
                                    static_cast<HPDF_REAL>(it.w * k),
                                    static_cast<HPDF_REAL>(it.h * k));
                if (qAlpha(it.fill) && qAlpha(it.color) && it.lineWidth > 0)
                    HPDF_Page_FillStroke(page);
                else if (qAlpha(it.fill))
                    HPDF_Page_Fill(page);
                else
                    HPDF_Page_Stroke(page);
                break;
            case DisplayItem::Type::Line:
                HPDF_Page_SetRGBStroke(page, qRed(it.color) / 255.f, qGreen(it.color) / 255.f,
                                       qBlue(it.color) / 255.f);
                HPDF_Page_SetLineWidth(page, it.lineWidth);
                HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(it.x * k),
                                 static_cast<HPDF_REAL>((h - it.y) * k));
                HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(it.x2() * k),
                                 static_cast<HPDF_REAL>((h - it.y2()) * k));
                HPDF_Page_Stroke(page);
                break;
            case DisplayItem::Type::Image:
                break;
            }
        }
        if (inText)
            HPDF_Page_EndText(page);
    }
    HPDF_SaveToFile(pdf, QFile::encodeName(path).constData());
    HPDF_Free(pdf);
}

size_t displayListBytes(const Document &doc)
{
    size_t bytes = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const DisplayList &l = doc.page(p).content();
        bytes += l.items().capacity() * sizeof(DisplayItem) + static_cast<size_t>(l.textPoolSize())
            + l.clips().capacity() * sizeof(QRectF);
    }
    return bytes;
}

struct Run
{
    int rows = 0;
    int pages = 0;
    double generateMs = 0;
    double pdfMs = 0;
    double libharuMs = 0;
    qint64 fileBytes = 0;
    size_t listBytes = 0;
    long dataKb = 0; // peak once the rows are in memory
    long generatedKb = 0; // peak once the pages are generated
    long peakKb = 0; // peak after generating and writing the PDF
};

Run runOnce(int rows, const QString &path, const QString &baselinePath)
{
    Run r;
    r.rows = rows;
    PlantData data(rows);
    r.dataKb = peakRssKb();
    Report report;
    buildReport(report, data);
    QElapsedTimer timer;
    timer.start();
    const auto doc = Generator::generate(report);
    r.generateMs = timer.nsecsElapsed() / 1e6;
    r.generatedKb = peakRssKb();
    timer.restart();
    PdfDevice::write(*doc, path);
    r.pdfMs = timer.nsecsElapsed() / 1e6;
    r.pages = doc->pageCount();
    r.fileBytes = QFileInfo(path).size();
    r.listBytes = displayListBytes(*doc);
    r.peakKb = peakRssKb();
    if (!doc->problems().empty())
        std::printf("problems: %s\n", qPrintable(doc->problems().front().toString()));
    if (!baselinePath.isEmpty()) {
        timer.restart();
        writeWithLibharu(*doc, baselinePath);
        r.libharuMs = timer.nsecsElapsed() / 1e6;
    }
    return r;
}

// Peak memory of one run in a process of its own: "pages rows listMB peakMB engineMB".
Run memoryRun(const QString &self, int rows)
{
    QProcess proc;
    proc.start(self, {QStringLiteral("--memory"), QString::number(rows)});
    proc.waitForFinished(-1);
    const QStringList f
        = QString::fromLatin1(proc.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    Run r;
    r.rows = rows;
    r.pages = f.value(0).toInt();
    r.listBytes = static_cast<size_t>(f.value(1).toLongLong());
    r.dataKb = f.value(2).toLong();
    r.generatedKb = f.value(3).toLong();
    r.peakKb = f.value(4).toLong();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TextMetrics::instance();
    if (argc > 2 && std::strcmp(argv[1], "--memory") == 0) {
        const Run r = runOnce(std::atoi(argv[2]), dir.filePath("memory.pdf"), QString());
        std::printf("%d %zu %ld %ld %ld\n", r.pages, r.listBytes, r.dataKb, r.generatedKb,
                    r.peakKb);
        return 0;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("carcasses.pdf");
    const QString baseline = dir.filePath("libharu.pdf");

    // Memory, each size in a process of its own (started before this one
    // grows, as a child's peak counts its parent's size at the fork): the
    // peak, and what the engine added to the rows already in memory, next
    // to the display lists.
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Run> memory;
    for (int n : {rows / 4, rows, rows * 4})
        memory.push_back(memoryRun(self, n));
    Run best;
    for (int i = 0; i < 3; ++i) {
        const Run r = runOnce(rows, out, baseline);
        if (i == 0 || r.generateMs + r.pdfMs < best.generateMs + best.pdfMs)
            best = r;
    }
    const double total = best.generateMs + best.pdfMs;
    std::printf("bench_report: %d rows, %d pages (best of 3 runs)\n", best.rows, best.pages);
    std::printf("  generate      %8.1f ms\n", best.generateMs);
    std::printf("  write PDF     %8.1f ms\n", best.pdfMs);
    std::printf("  total         %8.1f ms  %9.0f rows/s  %7.1f pages/s\n", total,
                best.rows / (total / 1000.0), best.pages / (total / 1000.0));
    std::printf("  libharu alone %8.1f ms  (same display lists through libharu calls)\n",
                best.libharuMs);
    std::printf("  overhead ratio %7.2f  (total / libharu alone)\n", total / best.libharuMs);
    std::printf("  PDF size      %8.1f KB  %7.1f KB per 1,000 rows\n", best.fileBytes / 1024.0,
                best.fileBytes / 1024.0 / (best.rows / 1000.0));

    for (const Run &m : memory) {
        std::printf(
            "  peak memory   %8.1f MB  (%d rows, %d pages: rows %.1f MB, + generation %.1f MB"
            " (display lists %.1f MB), + PDF writing %.1f MB)\n",
            m.peakKb / 1024.0, m.rows, m.pages, m.dataKb / 1024.0,
            (m.generatedKb - m.dataKb) / 1024.0, m.listBytes / 1048576.0,
            (m.peakKb - m.generatedKb) / 1024.0);
    }
    std::printf("  peak memory   %8.1f MB  (this process, after the three timed runs)\n",
                peakRssKb() / 1024.0);
    return 0;
}
