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

// On Linux ru_maxrss is in kilobytes and is the highest value so far, so it does not drop when
// memory is freed. Readings must therefore be taken right after the phase they stand for.
long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A grouped list of framed cells, laid out here for the benchmark alone:
// nine equal columns across the page, each row one framed cell per field;
// the three piece counts are numbers with a total per lot.
const char *const fields[]
    = {"SEQ_LOTE",      "SEQUENCIA_ABATE", "BANDA",   "NUMERO_DIA", "CLASSIFICACAO",
       "QTDE_TRASEIRO", "QTDE_DIANTEIRO",  "QTDE_PA", "STATUS"};
constexpr int columnCount = sizeof(fields) / sizeof(fields[0]);
constexpr double pageWidth = 196.6; // mm inside the margins
// 196.6 mm over nine columns gives about 21.84 mm each. A new entry in fields narrows all of them.
constexpr double cellWidth = pageWidth / columnCount;
constexpr double rowHeight = 4.8;
constexpr double fontSize = 7;

// The data of the list: per chamber, lots of 15 to 45 carcass sides with
// their identification, destination, piece counts and status.
struct PlantData
{
    // Row i of this table belongs to carcasses[i]; the report finds a chamber's rows by that
    // shared index.
    TablePipeline chamberRows {QStringList {"NUMERO_CAMARA", "CAMARA"}, "chambers"};
    // Each table sits behind a pointer, so its address holds while the vector grows, and the
    // report can keep a plain pointer to it.
    std::vector<std::unique_ptr<TablePipeline>> carcasses;

    explicit PlantData(int rows)
    {
        QStringList names;
        for (const char *field : fields)
            names << QString::fromLatin1(field);
        const QStringList classes {"EU", "CHINA", "LISTA TRACES", "HILTON", "ARABIA"};
        const QStringList statuses {"CONFORME", "EXPEDICAO", "DESOSSA"};
        unsigned seed = 12345;
        // A small generator with a fixed seed, so the same row count gives the same data in each
        // run and process. Unsigned overflow simply wraps. The shift drops the low bits, which
        // repeat with short periods in this kind of generator.
        auto next = [&seed](unsigned mod) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % mod;
        };
        int lot = 1;
        for (int c = 0; c < chambers; ++c) {
            chamberRows.addRow({Value::fromInt32(c + 1),
                                Value::fromString(QStringLiteral("RESFRIAMENTO %1").arg(c + 1))});
            auto table = std::make_unique<TablePipeline>(names, QStringLiteral("carcasses"));
            // Spreads the remainder over the first chambers: 10,003 rows give 1,001 to chambers 1
            // to 3 and 1,000 to the other seven.
            const int share = rows / chambers + (c < rows % chambers ? 1 : 0);
            table->reserve(share);
            // Reset for each chamber, so no lot spans two of them, while lot numbers go on rising
            // across chambers and stay unique.
            int left = 0;
            for (int i = 0; i < share; ++i) {
                if (left == 0) {
                    ++lot;
                    // next(31) yields 0 to 30, hence 15 to 45 sides. The last lot of a chamber is
                    // cut short when its share runs out.
                    left = 15 + static_cast<int>(next(31));
                }
                --left;
                // The values must follow the order of fields, which named the columns. A braced
                // list is evaluated from left to right, so the random draws also come in a fixed
                // order and the data stays repeatable.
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

// Indexes 5 to 7 are the three QTDE_ entries of fields. Reordering that array means changing this
// range and the row values in PlantData as well.
bool isCount(int column)
{
    return column >= 5 && column <= 7;
}

// Bands, mm: page header 14, chamber header 7 (new page per chamber), lot
// header 12.4 with the column headings, rows 4.8, lot footer 5.3 with the
// totals, page footer 5.3 with the print time and "page N of M". Lots break
// across pages: about 50 rows a page.
void buildReport(Report &report, PlantData &data)
{
    report.setName("carcassList");
    // The report gets pointers into data, so data must outlive it; runOnce declares them in that
    // order.
    report.setPipeline(&data.chamberRows);
    Band &header = report.addBand(Band::Type::PageHeader, "pageHeader", 14);
    auto &title = header.add<Label>("title", QStringLiteral("Carcaças por câmara e lote"));
    title.setGeometry(0, 2, pageWidth, 8);
    title.font().size = 14;
    title.font().bold = true;
    header.add<Line>("headerRule", Line::Position::Bottom).setGeometry(0, 0, pageWidth, 13);

    Group &chamber = report.addGroup("chamberGroup", "NUMERO_CAMARA");
    // Each chamber row has its own NUMERO_CAMARA, so every row forms a group and begins a page.
    chamber.setStartsNewPage(true);
    Band &chamberHeader = chamber.header();
    chamberHeader.setName("chamberHeader");
    chamberHeader.setHeight(7);
    auto &bar = chamberHeader.add<Shape>("chamberBar");
    bar.setGeometry(0, 0, pageWidth, 5.6);
    bar.setFillColor(QColor(192, 192, 192));
    bar.setPenWidth(0);
    auto &name = chamberHeader.add<DataText>("chamberName", "CAMARA");
    name.setGeometry(2, 1.1, pageWidth / 2, 4);
    name.font().bold = true;

    Band &detail = report.addBand(Band::Type::Detail, "chamberDetail", 5);
    // The 5 mm are only a starting height: the band has to stretch to hold all the carcass rows of
    // its chamber.
    detail.setGrows(true);
    auto &sub = detail.add<SubReport>("carcasses");
    sub.setGeometry(0, 0, pageWidth, 5);
    ChildReport &child = sub.report();
    child.setName("carcassRows");
    // Points the child report at the current chamber's table before the detail band below the
    // header prints it. currentRow counts from zero here, as it indexes carcasses directly. Both
    // references are used during generation, so data and the report must still exist then.
    chamberHeader.setBeforePrint([&data, &child](Band &) {
        const int row = data.chamberRows.currentRow();
        child.setPipeline(data.carcasses[static_cast<size_t>(row)].get());
    });

    Group &lot = child.addGroup("lotGroup", "SEQ_LOTE");
    // A full lot of 45 rows takes 45 x 4.8 = 216 mm, and 233.7 mm with its header and footer, so
    // keeping lots whole would leave large gaps at the foot of pages.
    lot.setKeepsTogether(false);
    Band &lotHeader = lot.header();
    lotHeader.setName("lotHeader");
    lotHeader.setHeight(12.4);
    Band &lotFooter = lot.footer();
    lotFooter.setName("lotFooter");
    lotFooter.setHeight(5.3);
    Band &row = child.addBand(Band::Type::Detail, "carcassRow", rowHeight);
    auto &totalBox = lotFooter.add<Shape>("totalBox");
    totalBox.setGeometry(0, 0, pageWidth, 5.3);
    // One pass builds a column in all three bands from the same left edge and width, which keeps
    // headings, cells and totals aligned.
    for (int n = 0; n < columnCount; ++n) {
        const double left = n * cellWidth;
        const QString field = QString::fromLatin1(fields[n]);
        const HAlign align = isCount(n) ? HAlign::Right : HAlign::Center;

        auto &box = lotHeader.add<Shape>(QStringLiteral("headingBox%1").arg(n));
        box.setGeometry(left, 7.4, cellWidth, 5.0);
        box.setFillColor(QColor(192, 192, 192));
        // The heading is the part after the last underscore, in lower case: QTDE_TRASEIRO becomes
        // "traseiro", and BANDA, which has none, becomes "banda".
        auto &heading = lotHeader.add<Label>(QStringLiteral("heading%1").arg(n),
                                             field.section(QLatin1Char('_'), -1).toLower());
        heading.setGeometry(left, 7.4, cellWidth, 5.0);
        heading.setAlignment(align);
        heading.setVerticalAlignment(VAlign::Middle);
        heading.font().size = fontSize;
        heading.font().bold = true;

        auto &cell = row.add<DataText>(QStringLiteral("cell%1").arg(n), field);
        cell.setGeometry(left, 0, cellWidth, rowHeight);
        cell.setAlignment(align);
        cell.setVerticalAlignment(VAlign::Middle);
        cell.font().size = fontSize;
        cell.frame().sides = Frame::All;

        // A count of the lot's rows under the first column, a sum under
        // each piece count.
        if (n != 0 && !isCount(n))
            continue;
        if (isCount(n))
            cell.setDisplayFormat("#,0;-#,0");
        // Sums the piece counts and counts rows under column 0; the other columns have already
        // left the loop.
        auto &calc = lotFooter.add<CalcText>(
            QStringLiteral("total%1").arg(n),
            isCount(n) ? CalcText::Function::Sum : CalcText::Function::Count, field);
        calc.setGeometry(left, 0, cellWidth, 5.3);
        // Starts the figure again for each lot; without it the totals would run on from one lot to
        // the next.
        calc.setResetGroup(&lot);
        calc.setAlignment(HAlign::Right);
        calc.setVerticalAlignment(VAlign::Middle);
        calc.setDisplayFormat("#,0;-#,0");
        calc.font().size = fontSize;
        calc.font().bold = true;
    }

    Band &footer = report.addBand(Band::Type::PageFooter, "pageFooter", 5.3);
    footer.add<Line>("footerRule", Line::Position::Top).setGeometry(0, 0, pageWidth, 1);
    auto &printed
        = footer.add<SystemVariable>("printedAt", SystemVariable::Variable::PrintDateTime);
    printed.setGeometry(0, 1, 40, 4);
    auto &page = footer.add<SystemVariable>("pageOf", SystemVariable::Variable::PageSetDescription);
    // Flush with the right margin: 196.6 - 40 puts the left edge at 156.6 mm.
    page.setGeometry(pageWidth - 40, 1, 40, 4);
    page.setAlignment(HAlign::Right);
}

// The same display lists written with plain libharu calls: what the PDF
// costs without the engine.
void writeWithLibharu(const Document &doc, const QString &path)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    // Filled in the order of doc.fonts(), so an item's font number indexes both lists.
    std::vector<HPDF_Font> fonts;
    for (const Font &f : doc.fonts())
        fonts.push_back(
            HPDF_GetFont(pdf, TextMetrics::pdfFontName(TextMetrics::face(f)), "WinAnsiEncoding"));
    // Millimetres to PDF points: 72 / 25.4, about 2.835.
    const double k = units::ptPerInch / units::mmPerInch;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page &src = doc.page(p);
        // Display lists measure y downwards from the top, PDF upwards from the bottom, so each y
        // below is subtracted from this height. On a 297 mm page, y = 10 becomes 287 mm, about
        // 813.5 pt.
        const double h = src.height();
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(src.width() * k));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(h * k));
        // Tracks whether a PDF text object is open. Paths may not be drawn inside one, so it is
        // closed before a shape and opened again for the next text; neighbouring texts share one.
        bool inText = false;
        int font = -1;
        const DisplayList &list = src.content();
        for (const DisplayItem &it : list.items()) {
            const bool text
                = it.type == DisplayItem::Type::Text || it.type == DisplayItem::Type::PageText;
            if (text && !inText) {
                HPDF_Page_BeginText(page);
                inText = true;
                // Forces the font to be set again in the new text object, even if the number has
                // not changed.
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
                // A copy, because pageText below receives its address and can move the start of a
                // text whose content depends on the page.
                float x = it.x;
                // Text items are stored as a pointer and a length. The QByteArray adds the
                // terminating zero that HPDF_Page_TextOut needs.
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
                // A border needs both a visible colour and a width. The same test chooses the
                // paint operator further down, so the two must stay alike.
                if (qAlpha(it.color) && it.lineWidth > 0) {
                    HPDF_Page_SetRGBStroke(page, qRed(it.color) / 255.f, qGreen(it.color) / 255.f,
                                           qBlue(it.color) / 255.f);
                    // Not multiplied by k, unlike the coordinates: the width is passed on as
                    // points.
                    HPDF_Page_SetLineWidth(page, it.lineWidth);
                }
                // PDF places a rectangle by its lower left corner, so its own height is subtracted
                // too: on a 297 mm page, y = 20 with a height of 5 gives 272 mm.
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
            // buildReport places no images, so this list has none to write.
            case DisplayItem::Type::Image:
                break;
            }
        }
        // A page that ends with text still has its text object open, and it must be closed before
        // the next page or the save.
        if (inText)
            HPDF_Page_EndText(page);
    }
    HPDF_SaveToFile(pdf, QFile::encodeName(path).constData());
    HPDF_Free(pdf);
}

// Uses capacity rather than size for items and clips, so the spare room their vectors hold counts
// as memory too.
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

// Figures of one run. memoryRun fills in only the counts and memory figures, so its times stay 0.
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

// Runs the phases in a fixed order and reads the peak after each one. As the peak cannot fall, the
// difference between two readings is what the later phase added: 80 MB after the rows and 110 MB
// after generation means 30 MB for generation.
Run runOnce(int rows, const QString &path, const QString &baselinePath)
{
    Run r;
    r.rows = rows;
    // Built before the timer starts, so creating the rows is not part of the generation time.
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
    // Read before the libharu pass, whose own memory would otherwise be counted as the engine's.
    r.peakKb = peakRssKb();
    if (!doc->problems().empty())
        std::printf("problems: %s\n", qPrintable(doc->problems().front().toString()));
    // The memory runs pass an empty path and skip the comparison, which leaves libharuMs at 0.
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
    // Starts this same program in its --memory mode, which does a single run and prints its
    // figures on one line.
    proc.start(self, {QStringLiteral("--memory"), QString::number(rows)});
    proc.waitForFinished(-1);
    // The fields come in the order of the printf in main's --memory branch: pages, display list
    // bytes, then the peaks in KB after the rows, after generation and after the PDF. Both places
    // must change together. A field that is absent reads as 0.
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
    // Whatever the shared metrics set up on first use happens here, outside the timed phases and
    // before the first memory reading.
    TextMetrics::instance();
    // Handled ahead of the normal arguments, where "--memory" would be taken for a row count.
    if (argc > 2 && std::strcmp(argv[1], "--memory") == 0) {
        const Run r = runOnce(std::atoi(argv[2]), dir.filePath("memory.pdf"), QString());
        std::printf("%d %zu %ld %ld %ld\n", r.pages, r.listBytes, r.dataKb, r.generatedKb,
                    r.peakKb);
        return 0;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    // Without a second argument the PDF goes to the temporary folder, which is removed at exit; a
    // path given by the user is kept.
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("carcasses.pdf");
    const QString baseline = dir.filePath("libharu.pdf");

    // Memory, each size in a process of its own (started before this one
    // grows, as a child's peak counts its parent's size at the fork): the
    // peak, and what the engine added to the rows already in memory, next
    // to the display lists.
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Run> memory;
    // For 10,000 rows this measures 2,500, 10,000 and 40,000, showing how memory grows with size.
    // memoryRun waits for its child, so they run one after another.
    for (int n : {rows / 4, rows, rows * 4})
        memory.push_back(memoryRun(self, n));
    Run best;
    for (int i = 0; i < 3; ++i) {
        const Run r = runOnce(rows, out, baseline);
        // The first run is taken unconditionally, since best starts with zero times that nothing
        // could beat. The whole record is copied, so the libharu time comes from the same run as
        // the total it is compared with.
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
    // For example, a total of 300 ms against 200 ms for libharu alone prints 1.50.
    std::printf("  overhead ratio %7.2f  (total / libharu alone)\n", total / best.libharuMs);
    std::printf("  PDF size      %8.1f KB  %7.1f KB per 1,000 rows\n", best.fileBytes / 1024.0,
                best.fileBytes / 1024.0 / (best.rows / 1000.0));

    // Successive peaks are subtracted to give each phase its share. Peaks are in KB and divided by
    // 1024, while the display lists are in bytes and divided by 1048576, so all print as MB.
    for (const Run &m : memory) {
        std::printf(
            "  peak memory   %8.1f MB  (%d rows, %d pages: rows %.1f MB, + generation %.1f MB"
            " (display lists %.1f MB), + PDF writing %.1f MB)\n",
            m.peakKb / 1024.0, m.rows, m.pages, m.dataKb / 1024.0,
            (m.generatedKb - m.dataKb) / 1024.0, m.listBytes / 1048576.0,
            (m.peakKb - m.generatedKb) / 1024.0);
    }
    // Covers everything this process has done, the libharu passes included, so it is not
    // comparable with the single-run peaks above.
    std::printf("  peak memory   %8.1f MB  (this process, after the three timed runs)\n",
                peakRssKb() / 1024.0);
    return 0;
}
