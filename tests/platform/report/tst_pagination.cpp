/*
 * Checks how a report design is laid out on pages. A typical test fills TablePipelines, builds
 * bands, groups and sub-reports over them, runs Generator::generate() and compares the finished
 * document: page count, texts in print order, positions and problems. The report refers to its
 * pipeline by plain pointer and callbacks hold references to locals, so both have to live until
 * generation is over. Expected positions are worked out in millimetres, mostly from an A4 body of
 * 277 mm, so changing a band height or a row count can move the page breaks a test relies on. The
 * last test uses seeded random designs instead.
 */
#include "ReportTestSupport.h"

#include "platform/report/CalcText.h"
#include "platform/report/ChildReport.h"
#include "platform/report/DataText.h"
#include "platform/report/Generator.h"
#include "platform/report/Image.h"
#include "platform/report/Label.h"
#include "platform/report/Report.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"

#include <QtTest>
#include <random>
#include <stdexcept>

using namespace r120::report;
using namespace r120::report::test;
using r120::db::Value;

namespace {

// All lengths are millimetres. bodyTop and bodyBottom are where the body starts and ends once
// setMargins() has run; a report that does not call it keeps its default margins, and these two do
// not apply to it.
constexpr double margin = 10;
constexpr double bodyTop = margin;
constexpr double bodyBottom = 297 - margin; // A4 with 10 mm margins: 277 mm of body

// The page size is left alone: the expected values rely on the default being upright A4.
void setMargins(Report &report)
{
    PageSetup &s = report.pageSetup();
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = margin;
}

// Places the field at the top of the band and returns it, so that a caller can go on to set a
// frame, a font or a display format.
DataText &addField(Band &band, const QString &name, const QString &field, double left, double width,
                   double height)
{
    auto &t = band.add<DataText>(name, field);
    t.setGeometry(left, 0, width, height);
    return t;
}

// Rows "R00", "R01"... in field T.
void fillRows(TablePipeline &p, int count, const QString &prefix = QStringLiteral("R"))
{
    // Rows are appended, not replaced, so two calls add up. The padding makes text order equal to
    // row order up to 99; from 100 on the number simply takes three digits, as padding does not
    // cut.
    for (int i = 0; i < count; ++i)
        p.addRow(
            {Value::fromString(prefix + QString::number(i).rightJustified(2, QLatin1Char('0')))});
}

int problemsFor(const Document &doc, const QString &component)
{
    // Counts exact matches of the name, so that a fault met on many rows can be shown to be
    // reported once.
    int n = 0;
    for (const Problem &p : doc.problems()) {
        if (p.component == component)
            ++n;
    }
    return n;
}

QStringList withPrefix(const QStringList &texts, const QString &prefix)
{
    // The order of the input is kept, so a comparison with an expected list checks the print order
    // as well as the content.
    QStringList out;
    for (const QString &t : texts) {
        if (t.startsWith(prefix))
            out << t;
    }
    return out;
}

// The table of a case run with and without its keep-together flag.
void keepTogetherData()
{
    // Has to be called from a _data slot, as addColumn() works on the table of the test being
    // prepared. The column name is the one both test bodies fetch.
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept together") << true;
    QTest::newRow("not kept together") << false;
}

// A design with one fault: builds it into the report and returns the rows
// it walks.
using FaultyDesign = std::unique_ptr<TablePipeline> (*)(Report &report);

// Numbers under a display format whose quote never closes.
std::unique_ptr<TablePipeline> formatThatDoesNotParse(Report &report)
{
    auto rows = std::make_unique<TablePipeline>(QStringList {"N"});
    for (int i = 0; i < 30; ++i)
        rows->addRow({Value::fromDouble(i + 0.5)});
    // The report gets a plain pointer; the returned unique_ptr stays the owner, so the caller has
    // to hold it until generation is over.
    report.setPipeline(rows.get());
    // The quote opens before kg and is not closed. Thirty bands of 5 mm take 150 mm, so the whole
    // output stays on one page.
    addField(report.addBand(Band::Type::Detail, "detail", 5), "ppDBText10", "N", 0, 30, 5)
        .setDisplayFormat("#,0\" kg");
    return rows;
}

// Texts with characters the PDF's standard fonts cannot show.
std::unique_ptr<TablePipeline> charactersOutsideTheFontEncoding(Report &report)
{
    auto rows = std::make_unique<TablePipeline>(QStringList {"T"});
    // The accented letter is within the encoding and has to survive, while the arrow turns into a
    // question mark. Both rows have a character that cannot be shown, yet one problem is expected.
    rows->addRow({Value::fromString(QStringLiteral("Câmara → 5"))});
    rows->addRow({Value::fromString(QStringLiteral("Δ 6"))});
    report.setPipeline(rows.get());
    addField(report.addBand(Band::Type::Detail, "detail", 5), "ppDBText1", "T", 0, 60, 5);
    return rows;
}

// A group on a field the rows do not have.
std::unique_ptr<TablePipeline> groupOnAMissingField(Report &report)
{
    auto rows = std::make_unique<TablePipeline>(QStringList {"T"});
    fillRows(*rows, 5);
    report.setPipeline(rows.get());
    // The pipeline has the single column T. The heading is the only text of this design: the
    // detail band stays empty, so the printed texts show directly how often the header was
    // printed.
    auto &group = report.addGroup("ppGroup1", "SEQ_LOTE");
    group.header().add<Label>("heading", "Lote");
    report.addBand(Band::Type::Detail, "detail", 5);
    return rows;
}

// A page header of 400 mm on A4, above 10 mm rows.
std::unique_ptr<TablePipeline> pageHeaderTallerThanPage(Report &report)
{
    auto rows = std::make_unique<TablePipeline>(QStringList {"T"});
    fillRows(*rows, 30);
    // The margins matter here: the number of rows under the cut header is derived from the 277 mm
    // body.
    setMargins(report);
    report.setPipeline(rows.get());
    auto &header = report.addBand(Band::Type::PageHeader, "ppHeaderBand2", 400);
    // The title sits at the very top, so it still prints when the header is cut to less than its
    // 400 mm.
    header.add<Label>("title", "Title").setGeometry(0, 0, 50, 5);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);
    return rows;
}

// Bottom of the lowest rectangle of a page.
double lowestRect(const Document &doc, int page)
{
    // Stays 0 on a page without rectangles. The sum is converted to double because std::max needs
    // two arguments of one type.
    double bottom = 0;
    for (const DisplayItem &it : doc.page(page).content().items()) {
        if (it.type == DisplayItem::Type::Rect)
            bottom = std::max(bottom, static_cast<double>(it.y + it.h));
    }
    return bottom;
}

} // namespace

// The type is a plain function pointer, and a test table can hold it once it is declared here,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(FaultyDesign)

class tst_Pagination : public QObject
{
    Q_OBJECT
private slots:
    void breaksAtBandBoundaries();
    void bandThatDoesNotFitMovesWhole();
    void groupStartsNewPage();
    void groupKeptTogether_data();
    void groupKeptTogether();
    void subReportSpansPages();
    void titleReprintedOnEveryPage_data();
    void titleReprintedOnEveryPage();
    void titleNotReprintedAboveTheSummary();
    void headingKeptWithItsFirstRow_data();
    void headingKeptWithItsFirstRow();
    void columnsFillRowsLeftToRight_data();
    void columnsFillRowsLeftToRight();
    void groupTotalsRestart();
    void pageNumberOfCountOnEveryPage();
    void summaryOnNewPageWithLegendKeptTogether();
    void subReportKeptTogether_data();
    void subReportKeptTogether();
    void stretchingFrameFollowsBand();
    void stretchingFrameKeepsTheRoomBelowIt();
    void callbacksSeeTheirRow();
    void pipelineHookRunsPerTraversal();
    void pagesComeOneByOne();
    void outlineOfGroupsAndPages();
    void callbackErrorEndsGeneration();
    void componentsByName();
    void missingField();
    void designProblem_data();
    void designProblem();
    void nullValue();
    void imageThatDoesNotDecode();
    void bandTallerThanPage();
    void randomLayoutsEnd();
};

// The plain case: bands of fixed height follow each other until the next one no longer fits. The 7
// mm left over on a full page stay empty, since the next band moves whole instead of being split.
void tst_Pagination::breaksAtBandBoundaries()
{
    TablePipeline rows({"T"});
    fillRows(rows, 60);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 10);
    // Framing every cell gives each band a rectangle as high as itself, which lowestRect() then
    // uses to find where the rows of a page end.
    addField(detail, "cell", "T", 0, 50, 10).frame().sides = Frame::All;

    const auto doc = Generator::generate(report);
    // 27 bands of 10 mm fill 270 of the 277 mm; the 28th starts a page.
    QCOMPARE(doc->pageCount(), 3);
    QCOMPARE(pageTexts(*doc, 0).size(), 27);
    QCOMPARE(pageTexts(*doc, 1).size(), 27);
    QCOMPARE(pageTexts(*doc, 2).size(), 6);
    QStringList expected;
    for (int i = 0; i < 60; ++i)
        expected << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(allTexts(*doc), expected);
    // Display items hold floats, so the check allows a thousandth of a millimetre.
    for (int p = 0; p < 3; ++p)
        QVERIFY(lowestRect(*doc, p) <= bodyBottom + 1e-3);
    // Each page starts at the body's top.
    QCOMPARE(doc->page(1).content().items().front().y, float(bodyTop));
    QVERIFY(doc->problems().empty());
}

// A band is placed by its height after growing, not by its designed one: at 10 mm the tall row
// would fit in the 37 mm left on page 1, at 47 mm it does not.
void tst_Pagination::bandThatDoesNotFitMovesWhole()
{
    TablePipeline rows({"T"});
    fillRows(rows, 24);
    // Sixty tokens of equal width, five to a 40 mm line: twelve lines, 47 mm.
    QStringList tokens;
    for (int i = 1; i <= 60; ++i)
        tokens << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
    rows.addRow({Value::fromString(tokens.join(QLatin1Char(' ')))});
    fillRows(rows, 2, QStringLiteral("S"));

    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 10);
    // Three settings work together: the text wraps, stretches to hold its lines, and the band
    // grows with it.
    detail.setGrows(true);
    auto &text = addField(detail, "text", "T", 0, 40, 10);
    text.font().size = 10;
    text.setWordWrap(true);
    text.setStretches(true);

    const auto doc = Generator::generate(report);
    QCOMPARE(doc->pageCount(), 2);
    // 24 rows take 240 mm; the tall row does not fit in the 37 left.
    const QStringList first = pageTexts(*doc, 0);
    QCOMPARE(first.size(), 24);
    QCOMPARE(first.last(), QStringLiteral("R23"));
    const QStringList second = pageTexts(*doc, 1);
    // Each wrapped line counts as a text of its own: twelve lines, then rows S00 and S01.
    QCOMPARE(second.size(), 12 + 2);
    QVERIFY(second.first().startsWith(QStringLiteral("L01 ")));
    QVERIFY(second.at(11).endsWith(QStringLiteral("L60")));
    // The band that follows starts below the grown band.
    const auto printed = printedTexts(*doc, 1);
    // Index 11 is the last line of the tall row, index 12 the row after it.
    QVERIFY(printed.at(12).baseline > printed.at(11).baseline);
    QVERIFY(printed.at(12).baseline > bodyTop + 47);
}

// The whole content is 10 + 3 x 8 + 9 x 6 = 88 mm, which would fit one page, so the page breaks
// come from the group's setting alone. The first group does not break: the title and G1 share page
// 1.
void tst_Pagination::groupStartsNewPage()
{
    TablePipeline rows({"G", "T"});
    const int sizes[] = {3, 2, 4};
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < sizes[g]; ++i)
            rows.addRow({Value::fromString(QStringLiteral("G%1").arg(g + 1)),
                         Value::fromString(QStringLiteral("G%1-%2").arg(g + 1).arg(i))});
    }
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    report.addBand(Band::Type::Title, "title", 10).add<Label>("titleText", "Title");
    auto &group = report.addGroup("group", "G");
    group.setStartsNewPage(true);
    group.header().setHeight(8);
    addField(group.header(), "groupText", "G", 0, 40, 8);
    addField(report.addBand(Band::Type::Detail, "detail", 6), "row", "T", 0, 40, 6);

    const auto doc = Generator::generate(report);
    QCOMPARE(doc->pageCount(), 3);
    QCOMPARE(pageTexts(*doc, 0), (QStringList {"Title", "G1", "G1-0", "G1-1", "G1-2"}));
    QCOMPARE(pageTexts(*doc, 1), (QStringList {"G2", "G2-0", "G2-1"}));
    QCOMPARE(pageTexts(*doc, 2), (QStringList {"G3", "G3-0", "G3-1", "G3-2", "G3-3"}));
}

void tst_Pagination::groupKeptTogether_data()
{
    keepTogetherData();
}

// The same rows are laid out with and without the flag, so the two branches of the checks show
// what the flag changes.
void tst_Pagination::groupKeptTogether()
{
    QFETCH(bool, keep);
    // A: header and 20 rows (210 mm); B: header and 10 rows (110 mm), which
    // would start 67 mm above the page's end; C is longer than a page.
    TablePipeline rows({"G", "T"});
    const QPair<QString, int> groups[] = {{"A", 20}, {"B", 10}, {"C", 40}};
    for (const auto &g : groups) {
        for (int i = 0; i < g.second; ++i)
            rows.addRow({Value::fromString(g.first),
                         Value::fromString(
                             g.first + QStringLiteral("-%1").arg(i, 2, 10, QLatin1Char('0')))});
    }
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &group = report.addGroup("group", "G");
    group.setKeepsTogether(keep);
    group.header().setHeight(10);
    addField(group.header(), "groupText", "G", 0, 40, 10);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);

    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    if (keep) {
        // B needs 110 mm and has 67, so it moves. On page 2 the header of C follows at 110 mm, 15
        // of its rows fill the page up to 270 mm, and the other 25 fit under the repeated header
        // on page 3.
        QCOMPARE(pageOf(*doc, "B"), 1);
        QCOMPARE(pageOf(*doc, "B-09"), 1);
        // C is longer than any page: moving it would only leave a half-empty
        // page behind, so it starts right under B and breaks.
        QCOMPARE(pageOf(*doc, "C"), 1);
        QCOMPARE(pageOf(*doc, "C-00"), 1);
        QCOMPARE(pageOf(*doc, "C-39"), 2);
        // Its header is repeated on its continuation page.
        QCOMPARE(pageTexts(*doc, 2).first(), QStringLiteral("C"));
        QCOMPARE(doc->pageCount(), 3);
    } else {
        // B starts at 210 mm; its header and five rows end at 270 mm, so B-05 opens the next page
        // under a repeated header.
        QCOMPARE(pageOf(*doc, "B"), 0);
        QCOMPARE(pageOf(*doc, "B-04"), 0);
        QCOMPARE(pageOf(*doc, "B-05"), 1);
        QCOMPARE(pageTexts(*doc, 1).first(), QStringLiteral("B"));
    }
    // Every row once, in order, whatever moved.
    QStringList rowsPrinted;
    for (const QString &t : allTexts(*doc)) {
        // Row texts contain a dash and group headers do not, which leaves repeated headers out of
        // the count.
        if (t.contains(QLatin1Char('-')))
            rowsPrinted << t;
    }
    QCOMPARE(rowsPrinted.size(), 70);
    // Padded numbers and the letters A to C make sorted order the same as the order of the rows.
    QStringList sorted = rowsPrinted;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(rowsPrinted, sorted);
}

void tst_Pagination::titleReprintedOnEveryPage_data()
{
    QTest::addColumn<bool>("inSubReport");
    QTest::addColumn<bool>("reprints");
    QTest::newRow("report's title") << false << true;
    QTest::newRow("sub-report's title") << true << true;
    QTest::newRow("printed once") << false << false;
}

// Builds one title and one list of 80 rows, either in the report itself or in a sub-report, and
// checks every page that holds them.
void tst_Pagination::titleReprintedOnEveryPage()
{
    QFETCH(bool, inSubReport);
    QFETCH(bool, reprints);
    TablePipeline one({"T"});
    one.addRow({Value::fromString(QStringLiteral("Única"))});
    TablePipeline rows({"T"});
    fillRows(rows, 80);
    Report report;
    setMargins(report);
    // Report and ChildReport can both be used as a ReportBody, so the pointer lets the code
    // further down build the same design in either.
    ReportBody *body = &report;
    double top = bodyTop;
    if (inSubReport) {
        // As a summary on pages of its own: a sub-report of a summary band.
        report.setPipeline(&one);
        addField(report.addBand(Band::Type::Detail, "detail", 5), "one", "T", 0, 50, 5);
        Band &summary = report.addBand(Band::Type::Summary, "summary", 10);
        summary.setStartsNewPage(true);
        summary.setGrows(true);
        auto &sub = summary.add<SubReport>("sub");
        sub.setGeometry(0, 3, 190, 5);
        sub.setStretches(true);
        // The sub-report is far longer than a page (8 + 80 x 10 = 808 mm), so it has to break
        // although it is to be kept together.
        sub.setKeepsTogether(true);
        body = &sub.report();
        // The 3 mm offset counts on the sub-report's first page; on the pages after it the
        // repeated title stands at the body's top.
        top += 3;
    }
    body->setPipeline(&rows);
    Band &title = body->addBand(Band::Type::Title, "title", 8);
    title.setReprintsOnNewPage(reprints);
    title.add<Label>("heading", QStringLiteral("Conforme Para")).setGeometry(0, 0, 60, 8);
    int titleCalls = 0;
    // Counts the calls, to show that a reprint reuses the title without running its callback
    // again.
    title.setBeforePrint([&](Band &) { ++titleCalls; });
    addField(body->addBand(Band::Type::Detail, "row", 10), "cell", "T", 0, 50, 10);

    const auto doc = Generator::generate(report);
    const int first = inSubReport ? 1 : 0;
    // Printed once, the title leaves room for 26 rows on the first page, and 26 + 27 + 27 = 80
    // gives exactly three pages. Reprinted, it limits every page to 26 rows, which takes a fourth.
    QVERIFY(doc->pageCount() >= first + 3);
    for (int p = first; p < doc->pageCount(); ++p) {
        const auto texts = printedTexts(*doc, p);
        const bool expected = reprints || p == first;
        QCOMPARE(pageTexts(*doc, p).contains(QStringLiteral("Conforme Para")), expected);
        if (!expected)
            continue;
        // at the body's top, above the page's rows
        const PrintedText &heading = texts.front();
        QCOMPARE(heading.text, QStringLiteral("Conforme Para"));
        // The baseline has to lie within the 8 mm of the title band, and the next text more than 7
        // mm lower, so the heading is not drawn over the first row.
        QVERIFY(heading.baseline < (p == first ? top : bodyTop) + 8);
        QVERIFY(texts.size() > 1 && texts[1].baseline > heading.baseline + 7);
    }
    // every row once, in order; the title's callback ran once
    QCOMPARE(withPrefix(allTexts(*doc), QStringLiteral("R")).size(), 80);
    QCOMPARE(withPrefix(allTexts(*doc), QStringLiteral("R")).first(), QStringLiteral("R00"));
    QCOMPARE(withPrefix(allTexts(*doc), QStringLiteral("R")).last(), QStringLiteral("R79"));
    QCOMPARE(titleCalls, 1);
    QVERIFY(doc->problems().empty());
}

void tst_Pagination::titleNotReprintedAboveTheSummary()
{
    // The title and 26 rows fill the first page (8 + 260 of 277 mm); the
    // summary goes on alone to the next one, with no heading above it.
    TablePipeline rows({"T"});
    fillRows(rows, 26);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    Band &title = report.addBand(Band::Type::Title, "title", 8);
    // Reprinting is on, so the missing heading on page 2 is the point: the title is repeated above
    // rows, and no rows are left. After 268 mm just 9 remain for a summary of 20 mm.
    title.setReprintsOnNewPage(true);
    title.add<Label>("heading", QStringLiteral("Conforme Para")).setGeometry(0, 0, 60, 8);
    addField(report.addBand(Band::Type::Detail, "row", 10), "cell", "T", 0, 50, 10);
    Band &summary = report.addBand(Band::Type::Summary, "summary", 20);
    summary.add<Label>("total", QStringLiteral("Total")).setGeometry(0, 0, 60, 8);

    const auto doc = Generator::generate(report);
    QCOMPARE(doc->pageCount(), 2);
    QCOMPARE(pageTexts(*doc, 1), QStringList {QStringLiteral("Total")});
}

// Each value selects a case of the switch in headingKeptWithItsFirstRow(), where the design is
// built.
enum class Heading { GroupHeader, Title, RepeatedTitle, SubReportGroupHeader, NestedHeaders };
Q_DECLARE_METATYPE(Heading)

void tst_Pagination::headingKeptWithItsFirstRow_data()
{
    QTest::addColumn<Heading>("heading");
    QTest::addColumn<QString>("headingText");
    QTest::addColumn<QString>("firstRow");
    // Each design leaves room at the first page's bottom for the heading but
    // not for the row under it.
    QTest::newRow("group header") << Heading::GroupHeader << "H2"
                                  << "B00";
    QTest::newRow("column headings of a sub-report") << Heading::Title << "headings"
                                                     << "S00";
    QTest::newRow("column headings repeated on each page") << Heading::RepeatedTitle << "headings"
                                                           << "S00";
    QTest::newRow("group header in a sub-report") << Heading::SubReportGroupHeader << "L2"
                                                  << "B00";
    QTest::newRow("outer and inner group headers") << Heading::NestedHeaders << "H2"
                                                   << "B00";
}

// A heading never ends a page: it goes to the next page with the first row
// of what it heads, once (the moved heading is not repeated above itself).
void tst_Pagination::headingKeptWithItsFirstRow()
{
    // The switch further down just builds a design; the checks after it are the same for all of
    // them. Each design fills the first page so that the heading would end before 277 mm and the
    // row under it after.
    QFETCH(Heading, heading);
    QFETCH(QString, headingText);
    QFETCH(QString, firstRow);

    // Group 1 of 25 rows (A00...), then group 2 of 10 rows (B00...); fields
    // H and L title the group in a header.
    TablePipeline rows({"G", "H", "L", "T"});
    // Row 24 is A24 in group 1 and row 25 is B00 in group 2. G, H and L change together, so a
    // group on any of them breaks at the same row.
    for (int i = 0; i < 35; ++i) {
        const int g = i < 25 ? 1 : 2;
        const int n = g == 1 ? i : i - 25;
        rows.addRow({Value::fromInt32(g), Value::fromString(QStringLiteral("H%1").arg(g)),
                     Value::fromString(QStringLiteral("L%1").arg(g)),
                     Value::fromString(QStringLiteral("%1%2")
                                           .arg(QLatin1Char(g == 1 ? 'A' : 'B'))
                                           .arg(n, 2, 10, QLatin1Char('0')))});
    }
    TablePipeline subRows({"T"});
    fillRows(subRows, 5, "S");
    Report report;
    setMargins(report);
    auto headerText = [](Band &band, const QString &field) {
        band.add<DataText>(band.name() + "Text", field).setGeometry(0, 0, 20, 4);
    };
    // A sub-report filling the band's width, growing with its rows.
    auto subReport = [](Band &band, Pipeline &pipeline) -> ChildReport & {
        // The sub-report stretches with its rows and the band grows with the sub-report. The
        // child's name gives rowBand() a prefix for the names it makes.
        band.setGrows(true);
        auto &sub = band.add<SubReport>("sub");
        sub.setGeometry(0, 0, 190, 5);
        sub.setStretches(true);
        ChildReport &child = sub.report();
        child.setName("child");
        child.setPipeline(&pipeline);
        return child;
    };
    auto rowBand = [](ReportBody &body, double height) {
        addField(body.addBand(Band::Type::Detail, body.name() + "row", height), body.name() + "T",
                 "T", 0, 20, 4);
    };
    switch (heading) {
    case Heading::GroupHeader: {
        // 12 + 25 x 10 = 262 mm: the next header ends at 274, its row at 284.
        report.setPipeline(&rows);
        auto &group = report.addGroup("group", "G");
        group.header().setHeight(12);
        headerText(group.header(), "H");
        rowBand(report, 10);
        break;
    }
    case Heading::NestedHeaders: {
        // 6 + 6 + 25 x 10 = 262 mm, as above with two headers of 6 mm.
        report.setPipeline(&rows);
        auto &outer = report.addGroup("outer", "G");
        outer.header().setHeight(6);
        headerText(outer.header(), "H");
        // Both groups break on the same row, so two headers come before B00, and both have to move
        // with it.
        auto &inner = report.addGroup("inner", "L");
        inner.header().setHeight(6);
        inner.header().add<Label>("innerLabel", "inner").setGeometry(0, 0, 20, 4);
        rowBand(report, 10);
        break;
    }
    case Heading::Title:
    case Heading::RepeatedTitle: {
        // 26 x 10 = 260 mm of rows; the sub-report's 12 mm of headings end
        // at 272, its first row at 282.
        rows.clear();
        fillRows(rows, 26, "M");
        report.setPipeline(&rows);
        rowBand(report, 10);
        ChildReport &child = subReport(report.addBand(Band::Type::Summary, "summary", 5), subRows);
        // The title of the child is what holds the column headings here; the two cases differ in
        // the reprint flag set below.
        auto &title = child.addBand(Band::Type::Title, "title", 12);
        title.add<Label>("headings", "headings").setGeometry(0, 0, 30, 4);
        title.setReprintsOnNewPage(heading == Heading::RepeatedTitle);
        rowBand(child, 10);
        break;
    }
    case Heading::SubReportGroupHeader: {
        // The lots of a sub-report: 12 + 25 x 10 = 262 mm as above.
        report.setPipeline(&subRows);
        // The two pipelines swap roles: the report walks one row of its own, and the grouped rows
        // go to the sub-report. Filling after setPipeline() works because the report refers to the
        // pipeline and its rows are read during generation.
        subRows.clear();
        subRows.addRow({Value::fromString("S00")});
        ChildReport &child = subReport(report.addBand(Band::Type::Detail, "detail", 5), rows);
        auto &lot = child.addGroup("lot", "G");
        lot.header().setHeight(12);
        headerText(lot.header(), "L");
        rowBand(child, 10);
        break;
    }
    }

    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    // One copy in the whole document means that the heading was neither left behind on page 1 nor
    // repeated above itself after the move.
    QCOMPARE(allTexts(*doc).count(headingText), 1);
    QCOMPARE(pageOf(*doc, headingText), 1);
    QCOMPARE(pageOf(*doc, firstRow), 1);
    // The heading stands at the page's top, above its row.
    const auto printed = printedTexts(*doc, 1);
    QCOMPARE(printed.front().text, headingText);
    QVERIFY(doc->problems().empty());
}

void tst_Pagination::subReportSpansPages()
{
    // The carcass list of a chamber: a detail sub-report of 500 rows in lots
    // of 20 kept together, re-filled by the chamber header's callback.
    TablePipeline chambers({"CAMARA", "NOME"});
    chambers.addRow({Value::fromInt32(1), Value::fromString(QStringLiteral("Câmara 1"))});
    chambers.addRow({Value::fromInt32(2), Value::fromString(QStringLiteral("Câmara 2"))});
    TablePipeline carcasses({"LOTE", "T"});

    Report report;
    setMargins(report);
    report.setPipeline(&chambers);
    auto &chamber = report.addGroup("ppGroup2", "CAMARA");
    // The group breaks the page for chamber 2; its header is then repeated on each page its rows
    // run on to.
    chamber.setStartsNewPage(true);
    Band &header = chamber.header();
    header.setName("ppGroupHeaderBand2");
    header.setHeight(12);
    addField(header, "name", "NOME", 0, 60, 12);
    int headerCalls = 0;
    // The header's callback prepares the data for the detail band that follows: it reads the
    // current chamber and fills carcasses before the sub-report walks them. This works because the
    // header prints before the detail band, and it has to be called once per chamber: another call
    // on a continuation page would clear rows that are still being walked.
    header.setBeforePrint([&](Band &) {
        ++headerCalls;
        const int c = chambers.value(chambers.currentRow(), 0).toInt();
        // Without this the rows of chamber 1 would print again under chamber 2.
        carcasses.clear();
        // i / 20 is the lot number: rows 0 to 19 are lot 0, rows 480 to 499 lot 24.
        for (int i = 0; i < 500; ++i)
            carcasses.addRow({Value::fromInt32(i / 20),
                              Value::fromString(QStringLiteral("C%1-R%2").arg(c).arg(
                                  i, 3, 10, QLatin1Char('0')))});
    });
    auto &detail = report.addBand(Band::Type::Detail, "ppDetailBand3", 5);
    detail.setGrows(true);
    auto &sub = detail.add<SubReport>("ppSubReport4");
    sub.setGeometry(0, 0, 190, 5);
    ChildReport &child = sub.report();
    child.setPipeline(&carcasses);
    auto &lot = child.addGroup("ppGroup1", "LOTE");
    // A lot takes 6 + 20 x 4.8 + 5 = 107 mm, and 265 mm remain under the 12 mm chamber header, so
    // a page holds two whole lots.
    lot.setKeepsTogether(true);
    lot.header().setHeight(6);
    lot.header().add<Label>("lotHeading", "Lote").setGeometry(0, 0, 30, 6);
    lot.footer().setHeight(5);
    auto &count = lot.footer().add<CalcText>("ppDBCalc1", CalcText::Function::Count);
    // Restarts the count at every lot; the footer then prints 20 rather than a running number of
    // rows.
    count.setResetGroup(&lot);
    count.setGeometry(0, 0, 30, 5);
    addField(child.addBand(Band::Type::Detail, "ppDetailBand6", 4.8), "row", "T", 0, 40, 4.8);

    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    QCOMPARE(headerCalls, 2); // not run again for the repeated headers

    const QStringList texts = allTexts(*doc);
    for (int c = 1; c <= 2; ++c) {
        QStringList expected;
        for (int i = 0; i < 500; ++i)
            expected << QStringLiteral("C%1-R%2").arg(c).arg(i, 3, 10, QLatin1Char('0'));
        QCOMPARE(withPrefix(texts, QStringLiteral("C%1-R").arg(c)), expected);
    }
    QVERIFY(pageOf(*doc, "C2-R000") > pageOf(*doc, "C1-R499"));

    int pagesOfChamber1 = 0;
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QStringList page = pageTexts(*doc, p);
        const bool one = !withPrefix(page, "C1-R").isEmpty();
        const bool two = !withPrefix(page, "C2-R").isEmpty();
        // Exactly one of the two is true: a page holds rows of one chamber, not of both and not of
        // neither.
        QVERIFY(one != two);
        // The chamber header heads every page of its rows, at the same place.
        QCOMPARE(page.first(), one ? QStringLiteral("Câmara 1") : QStringLiteral("Câmara 2"));
        QCOMPARE(printedTexts(*doc, p).front().baseline, printedTexts(*doc, 0).front().baseline);
        QCOMPARE(page.count(QStringLiteral("Câmara 1")) + page.count(QStringLiteral("Câmara 2")),
                 1);
        pagesOfChamber1 += one ? 1 : 0;
    }
    // 25 lots at two to a page make 13 pages; the bound leaves room for small changes in layout.
    QVERIFY(pagesOfChamber1 >= 10);
    // Lots are never split, and each ends with its count.
    for (int c = 1; c <= 2; ++c) {
        // The rows are known to be in order, so a lot whose first and last rows share a page is
        // whole.
        for (int l = 0; l < 25; ++l) {
            const QString first
                = QStringLiteral("C%1-R%2").arg(c).arg(l * 20, 3, 10, QLatin1Char('0'));
            const QString last
                = QStringLiteral("C%1-R%2").arg(c).arg(l * 20 + 19, 3, 10, QLatin1Char('0'));
            QCOMPARE(pageOf(*doc, first), pageOf(*doc, last));
        }
    }
    // Two chambers of 25 lots give 50 counts and 50 headings; a heading repeated on a continuation
    // page would raise the second number.
    QCOMPARE(texts.count(QStringLiteral("20")), 50);
    QCOMPARE(texts.count(QStringLiteral("Lote")), 50);
}

void tst_Pagination::columnsFillRowsLeftToRight_data()
{
    // perLine lists the cells expected on each line; eight columns fill before a new line starts,
    // so nine lots give 8 and 1.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("perLine");
    QTest::newRow("nine lots") << 9 << QList<int> {8, 1};
    QTest::newRow("eight lots") << 8 << QList<int> {8};
    QTest::newRow("three lots") << 3 << QList<int> {3};
    QTest::newRow("seventeen lots") << 17 << QList<int> {8, 8, 1};
}

// The report itself has no pipeline and no detail band: the title band alone prints the
// sub-report.
void tst_Pagination::columnsFillRowsLeftToRight()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, perLine);
    TablePipeline lots({"LOTE"});
    for (int i = 1; i <= rows; ++i)
        lots.addRow({Value::fromInt32(i)});

    Report report;
    setMargins(report);
    auto &title = report.addBand(Band::Type::Title, "header", 18);
    // At 4 mm a line, 17 lots take three lines and outgrow the 5 mm sub-report, so the band has to
    // be able to grow.
    title.setGrows(true);
    auto &sub = title.add<SubReport>("ppSubReport1");
    sub.setGeometry(140.8, 10.1, 55.0, 5);
    ChildReport &child = sub.report();
    child.setPipeline(&lots);
    // One left edge per column, measured from the sub-report's left side. They are 5.031 or 5.032
    // mm apart, slightly more than the width, so placing columns by multiples of the width would
    // drift: the eighth would be 0.012 mm off, more than the checks allow.
    const std::vector<double> edges {3.81, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
    child.setColumns(8, 5.03, edges);
    auto &cell
        = addField(child.addBand(Band::Type::Detail, "lot", 4.0), "lotText", "LOTE", 0, 5.03, 4.0);
    cell.setAlignment(HAlign::Right);

    const auto doc = Generator::generate(report);
    const auto printed = printedTexts(*doc, 0);
    QCOMPARE(int(printed.size()), rows);
    int index = 0;
    for (int line = 0; line < perLine.size(); ++line) {
        for (int column = 0; column < perLine[line]; ++column, ++index) {
            const PrintedText &t = printed[static_cast<size_t>(index)];
            QCOMPARE(t.text, QString::number(index + 1));
            // Right-aligned in its column, at the given left edge.
            QVERIFY(qAbs(t.right - (margin + 140.8 + edges[static_cast<size_t>(column)] + 5.03))
                    < 1e-3);
            QVERIFY(qAbs(t.baseline - (printed[0].baseline + 4.0 * line)) < 1e-3);
        }
    }
}

// Sets totals that restart with the group beside totals that run on, and checks the values at each
// group's end.
void tst_Pagination::groupTotalsRestart()
{
    TablePipeline rows({"G", "N"});
    rows.addRow({Value::fromString("A"), Value::fromInt32(10)});
    rows.addRow({Value::fromString("A"), Value::fromInt32(20)});
    rows.addRow({Value::fromString("A"), Value::fromInt32(30)});
    rows.addRow({Value::fromString("B"), Value::fromInt32(30)});
    rows.addRow({Value::fromString("B"), Value::null()}); // counted out, added as nothing
    rows.addRow({Value::fromString("B"), Value::fromInt32(1040)});

    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &group = report.addGroup("group", "G");
    group.footer().setHeight(5);
    auto addCalc = [](Band &band, const QString &name, CalcText::Function f, Group *reset,
                      double left) -> CalcText & {
        auto &c = band.add<CalcText>(name, f, "N");
        // A null group means no restart: the total runs to the end of the report.
        c.setResetGroup(reset);
        c.setDisplayFormat("#,0;-#,0");
        c.setGeometry(left, 0, 30, 5);
        return c;
    };
    addCalc(group.footer(), "count", CalcText::Function::Count, &group, 0);
    addCalc(group.footer(), "sum", CalcText::Function::Sum, &group, 40);
    addCalc(group.footer(), "running", CalcText::Function::Sum, nullptr, 80);
    report.addBand(Band::Type::Detail, "detail", 5);
    addCalc(report.addBand(Band::Type::Summary, "summary", 5), "total", CalcText::Function::Sum,
            nullptr, 0);

    const auto doc = Generator::generate(report);
    // Group A prints count 3, sum 60 and running 60. Group B counts two of its three rows, sums 30
    // + 1040 = 1.070, and runs on to 1.130, which the summary repeats.
    QCOMPARE(allTexts(*doc), (QStringList {"3", "60", "60", "2", "1.070", "1.130", "1.130"}));
}

void tst_Pagination::pageNumberOfCountOnEveryPage()
{
    TablePipeline rows({"T"});
    // Six full pages of 27 rows and one row more. The 5 mm footer leaves 272 mm, still enough for
    // 27 rows of 10 mm.
    fillRows(rows, 27 * 6 + 1);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);
    auto &footer = report.addBand(Band::Type::PageFooter, "footer", 5);
    // The text names the total number of pages, which is known once the last page is laid out, so
    // the earlier pages depend on something that comes after them.
    auto &number = footer.add<SystemVariable>("ppSystemVariable4",
                                              SystemVariable::Variable::PageSetDescription);
    number.setGeometry(150, 0, 40, 5);
    number.setAlignment(HAlign::Right);

    const auto doc = Generator::generate(report);
    QCOMPARE(doc->pageCount(), 7);
    for (int p = 0; p < 7; ++p) {
        // The footer text is the last one in the page's list. On page 7, under a single row, it
        // still has to stand in the lowest 5 mm of the body.
        const PrintedText last = printedTexts(*doc, p).back();
        QCOMPARE(last.text, QStringLiteral("Página %1 de 7").arg(p + 1));
        // Right alignment has to hold for the final text, total included: its edge is at 10 + 150
        // + 40 = 200 mm on every page.
        QVERIFY(qAbs(last.right - (margin + 150 + 40)) < 1e-3);
        QVERIFY(last.baseline > bodyBottom - 5);
    }
}

// Nests three levels: the summary band holds a sub-report, whose own summary band holds the legend
// as another sub-report. The outer band asks for a new page, and both sub-reports ask to be kept
// together.
void tst_Pagination::summaryOnNewPageWithLegendKeptTogether()
{
    TablePipeline rows({"T"});
    fillRows(rows, 20);
    TablePipeline summaryRows({"T"});
    fillRows(summaryRows, 10, QStringLiteral("S"));
    TablePipeline legend({"T"});
    fillRows(legend, 8, QStringLiteral("L"));

    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);
    auto &summary = report.addBand(Band::Type::Summary, "ppSummaryBand4", 5);
    summary.setStartsNewPage(true);
    summary.setGrows(true);
    auto &sub = summary.add<SubReport>("ppSubReport5");
    sub.setGeometry(0, 3.2, 190, 5);
    // The sub-report and its legend are longer than a page, about 260 + 7.9 + 32 = 300 mm, so this
    // request cannot be met and the content has to break.
    sub.setKeepsTogether(true);
    ChildReport &child = sub.report();
    child.setPipeline(&summaryRows);
    addField(child.addBand(Band::Type::Detail, "summaryRow", 26), "summaryText", "T", 0, 40, 26);
    auto &childSummary = child.addBand(Band::Type::Summary, "ppSummaryBand5", 5);
    childSummary.setGrows(true);
    childSummary.add<Label>("totals", "Total").setGeometry(0, 0, 40, 5);
    auto &legendSub = childSummary.add<SubReport>("ppSubReport6");
    // The legend would start 3.2 + 260 + 7.9 = 271.1 mm into the body. That leaves 5.9 of the 277
    // mm: enough for one row of 4 mm, but not for the 32 mm of all eight.
    legendSub.setGeometry(0, 7.9, 107.2, 5);
    legendSub.setKeepsTogether(true);
    legendSub.report().setPipeline(&legend);
    addField(legendSub.report().addBand(Band::Type::Detail, "legendRow", 4), "legendText", "T", 0,
             40, 4);

    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    QCOMPARE(doc->pageCount(), 3);
    // 20 rows fit on page 1; the summary starts page 2 although there is room.
    QCOMPARE(pageOf(*doc, "R19"), 0);
    QCOMPARE(pageOf(*doc, "S00"), 1);
    // The summary fills page 2 to 278 mm; one legend row would still fit,
    // but the legend is kept together and moves whole to page 3.
    QCOMPARE(pageOf(*doc, "S09"), 1);
    QCOMPARE(pageOf(*doc, "Total"), 1);
    QCOMPARE(pageOf(*doc, "L00"), 2);
    QCOMPARE(pageOf(*doc, "L07"), 2);
    QCOMPARE(withPrefix(allTexts(*doc), "L").size(), 8);
    // Moved to the top of the page.
    QVERIFY(qAbs(printedTexts(*doc, 2).front().baseline - printedTexts(*doc, 0).front().baseline)
            < 1e-3);
}

void tst_Pagination::subReportKeptTogether_data()
{
    keepTogetherData();
}

void tst_Pagination::subReportKeptTogether()
{
    QFETCH(bool, keep);
    TablePipeline rows({"T"});
    fillRows(rows, 20);
    TablePipeline subRows({"T"});
    fillRows(subRows, 10, QStringLiteral("S"));
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);
    auto &summary = report.addBand(Band::Type::Summary, "summary", 5);
    summary.setGrows(true);
    summary.add<Label>("heading", "Resumo").setGeometry(0, 0, 40, 5);
    auto &sub = summary.add<SubReport>("sub");
    sub.setGeometry(0, 5, 190, 5);
    // The sub-report starts at 205 mm. Without the flag seven rows fit on page 1 and three go on;
    // with it all ten move, while the label above them stays.
    sub.setKeepsTogether(keep);
    sub.report().setPipeline(&subRows);
    addField(sub.report().addBand(Band::Type::Detail, "subRow", 10), "subText", "T", 0, 40, 10);

    const auto doc = Generator::generate(report);
    QCOMPARE(doc->pageCount(), 2);
    // The heading stays; ten 10 mm rows do not fit in the 72 mm below it.
    QCOMPARE(pageOf(*doc, "Resumo"), 0);
    QCOMPARE(pageOf(*doc, "S00"), keep ? 1 : 0);
    QCOMPARE(pageOf(*doc, "S09"), 1);
    QCOMPARE(withPrefix(allTexts(*doc), "S").size(), 10);
}

void tst_Pagination::stretchingFrameFollowsBand()
{
    TablePipeline lots({"LOTE"});
    for (int i = 1; i <= 17; ++i)
        lots.addRow({Value::fromInt32(i)});
    Report report;
    setMargins(report);
    auto &title = report.addBand(Band::Type::Title, "header", 18);
    title.setGrows(true);
    // The frame is added first and comes first in the page's items, yet its height depends on the
    // lots laid out inside the same band. It can be settled once the band has its final height.
    auto &frame = title.add<Shape>("frame");
    frame.setGeometry(0, 0, 190, 18);
    frame.setStretchesWithBand(true);
    auto &sub = title.add<SubReport>("lots");
    // Nothing here calls setStretches(): a sub-report stretches unless told otherwise. It is
    // designed to end at 14 mm, which leaves 4 mm of the 18 mm band below it.
    sub.setGeometry(140, 10, 55, 4);
    sub.report().setPipeline(&lots);
    // No left edges are given, so the columns follow from their number and width.
    sub.report().setColumns(8, 5, {});
    addField(sub.report().addBand(Band::Type::Detail, "lot", 4.0), "lotText", "LOTE", 0, 5, 4);
    report.addBand(Band::Type::Summary, "after", 5)
        .add<Label>("after", "after")
        .setGeometry(0, 0, 20, 5);

    const auto doc = Generator::generate(report);
    // Three lines of lots: the sub-report ends at 10 + 12 mm, and 4 mm of
    // the design stay below it: the band is 26 mm high, and so is its frame.
    const DisplayItem &rect = doc->page(0).content().items().front();
    QCOMPARE(rect.type, DisplayItem::Type::Rect);
    QVERIFY(qAbs(rect.h - 26.0) < 1e-3);
    const PrintedText after = printedTexts(*doc, 0).back();
    QCOMPARE(after.text, QStringLiteral("after"));
    // The band after the title starts at the title's grown height, 26 mm below the body's top.
    QVERIFY(after.baseline > bodyTop + 26 && after.baseline < bodyTop + 26 + 5);
}

// A frame that ends above its band's bottom grows with the band as a text
// inside it wraps onto a second line, and keeps its distance to the band's
// bottom; what lies below the text moves down by the text's growth.
void tst_Pagination::stretchingFrameKeepsTheRoomBelowIt()
{
    Report report;
    setMargins(report);
    auto &title = report.addBand(Band::Type::Title, "header", 45);
    title.setGrows(true);
    auto &frame = title.add<Shape>("frame");
    // The frame ends at 15.3 + 29.3 = 44.6 mm, 0.4 mm above the bottom of the 45 mm band, and has
    // to keep those 0.4 mm when the band grows.
    frame.setGeometry(0, 15.3, 190, 29.3);
    frame.setStretchesWithBand(true);
    auto &list = title.add<Label>("list", "101,102,103,104,105,106,107,108,109,110,111,112");
    // Designed one line high, ending at 36.2 mm, just above the label that starts at 36.3 mm.
    list.setGeometry(20, 32.8, 40, 3.4);
    list.setWordWrap(true);
    list.setStretches(true);
    title.add<Label>("below", "below").setGeometry(10, 36.3, 20, 3.4);
    report.addBand(Band::Type::Summary, "after", 5)
        .add<Label>("after", "after")
        .setGeometry(0, 0, 20, 5);

    const auto doc = Generator::generate(report);
    // The labels keep their default font, so these measures hold as long as that is Helvetica at 8
    // points.
    const double line = TextMetrics::lineHeight(TextMetrics::Helvetica, 8);
    // Counts the lines that begin with 10, so it also relies on the second line starting with one
    // of the codes up to 109.
    QCOMPARE(withPrefix(pageTexts(*doc, 0), "10").size(), 2); // two lines of codes
    // Two lines less the height that the design already allows for; the frame's bottom, the label
    // and the next band are all checked against this shift.
    const double growth = 2 * line - 3.4;
    const DisplayItem &rect = doc->page(0).content().items().front();
    QCOMPARE(rect.type, DisplayItem::Type::Rect);
    QVERIFY2(qAbs(rect.y + rect.h - (bodyTop + 44.6 + growth)) < 1e-3,
             qPrintable(QString::number(rect.y + rect.h - bodyTop)));
    const auto printed = printedTexts(*doc, 0);
    const double ascent = TextMetrics::ascent(TextMetrics::Helvetica, 8);
    // The last but one text is the label below the list. Its baseline less the ascent is the top
    // of the text.
    QVERIFY(qAbs(printed[printed.size() - 2].baseline - ascent - (bodyTop + 36.3 + growth)) < 1e-3);
    QCOMPARE(printed.back().text, QStringLiteral("after"));
    QVERIFY(printed.back().baseline > bodyTop + 45 + growth);
}

void tst_Pagination::callbacksSeeTheirRow()
{
    TablePipeline rows({"G", "T"});
    for (int i = 0; i < 6; ++i)
        rows.addRow({Value::fromInt32(i / 3), Value::fromString(QString::number(i))});
    Report report;
    report.setPipeline(&rows);
    auto &group = report.addGroup("group", "G");
    QStringList seen;
    group.header().setBeforePrint(
        [&](Band &) { seen << "H" + rows.value(rows.currentRow(), 1).toString(); });
    // The end of a group shows in the row after it, yet the footer's callback has to see the
    // group's last row: F2, not F3.
    group.footer().setBeforePrint(
        [&](Band &) { seen << "F" + rows.value(rows.currentRow(), 1).toString(); });
    auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
    auto &hidden = detail.add<Label>("hidden", "x");
    // The callback runs before its band is laid out, so hiding the label works for the row at
    // hand: rows 0, 2 and 4 print an x. It sets the flag both ways, because the one label serves
    // every row.
    detail.setBeforePrint([&](Band &) {
        seen << rows.value(rows.currentRow(), 1).toString();
        hidden.setVisible(rows.currentRow() % 2 == 0);
    });
    const auto doc = Generator::generate(report);
    QCOMPARE(seen, (QStringList {"H0", "0", "1", "2", "F2", "H3", "3", "4", "5", "F5"}));
    QCOMPARE(allTexts(*doc), (QStringList {"x", "x", "x"}));
}

void tst_Pagination::pipelineHookRunsPerTraversal()
{
    TablePipeline outer({"K"});
    for (int i = 1; i <= 3; ++i)
        outer.addRow({Value::fromInt32(i)});
    TablePipeline inner({"T"});
    int opens = 0;
    // The hook rebuilds the rows before they are read, with one row more at each opening. A second
    // opening in one traversal, for instance to measure the band first, would change the texts as
    // well as the count.
    inner.setBeforeOpen([&](Pipeline &) {
        ++opens;
        inner.clear();
        for (int i = 0; i < opens; ++i)
            inner.addRow({Value::fromString(QStringLiteral("%1.%2").arg(opens).arg(i))});
    });
    Report report;
    report.setPipeline(&outer);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
    detail.setGrows(true);
    auto &sub = detail.add<SubReport>("sub");
    sub.setGeometry(0, 0, 100, 5);
    sub.report().setPipeline(&inner);
    addField(sub.report().addBand(Band::Type::Detail, "row", 4), "text", "T", 0, 30, 4);

    const auto doc = Generator::generate(report);
    QCOMPARE(opens, 3);
    // The number before the dot is the opening, the one after it the row: the third main row gets
    // three rows.
    QCOMPARE(allTexts(*doc), (QStringList {"1.0", "2.0", "2.1", "3.0", "3.1", "3.2"}));
}

void tst_Pagination::pagesComeOneByOne()
{
    TablePipeline rows({"T"});
    fillRows(rows, 27 * 3);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);
    // The generator is driven by hand here, one page per step(), where generate() would hand back
    // the finished document in one call.
    Generator gen(report);
    QList<int> ready;
    // The handler runs when the page is already in the document, so its index is the page count
    // less one.
    gen.setPageReady([&](int index) {
        ready << index;
        QCOMPARE(gen.document()->pageCount(), index + 1);
    });
    // True means that more is to come. The third call makes the last page and returns false, so a
    // caller must look at the pages after a false result too.
    QVERIFY(gen.step());
    QCOMPARE(ready, QList<int> {0});
    QVERIFY(!gen.document()->isComplete());
    QCOMPARE(pageTexts(*gen.document(), 0).first(), QStringLiteral("R00"));
    QVERIFY(gen.step());
    QVERIFY(!gen.step());
    QVERIFY(gen.isFinished());
    QVERIFY(gen.document()->isComplete());
    QCOMPARE(ready, (QList<int> {0, 1, 2}));
    // A step after the end returns false again.
    QVERIFY(!gen.step());
}

void tst_Pagination::outlineOfGroupsAndPages()
{
    TablePipeline rows({"G", "T"});
    // Page 1 takes the header and 26 rows. The other 14 rows of Norte follow on page 2, then Sul
    // with its header, and its last rows go to page 3.
    for (int i = 0; i < 60; ++i)
        rows.addRow({Value::fromString(i < 40 ? QStringLiteral("Norte") : QStringLiteral("Sul")),
                     Value::fromString(QString::number(i))});
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &group = report.addGroup("group", "G");
    group.header().setHeight(10);
    addField(report.addBand(Band::Type::Detail, "detail", 10), "row", "T", 0, 40, 10);

    const auto doc = Generator::generate(report);
    // Norte: header and 40 rows over two pages; Sul starts on page 2.
    QCOMPARE(doc->pageCount(), 3);
    QStringList flat;
    for (const OutlineNode &n : doc->outline()) {
        // The parent is an index into the same outline, negative for an entry at the top.
        const QString parent = n.parent >= 0 ? doc->outline()[static_cast<size_t>(n.parent)].title
                                             : QStringLiteral("-");
        flat << QStringLiteral("%1>%2@%3").arg(parent, n.title).arg(n.page + 1);
    }
    // Page 2 has an entry under both groups, as both have rows there, and these entries come after
    // the one for Sul, which starts on that page.
    QCOMPARE(flat,
             (QStringList {"->Norte@1", "Norte>Página 1@1", "->Sul@2", "Norte>Página 2@2",
                           "Sul>Página 2@2", "Sul>Página 3@3"}));
}

void tst_Pagination::callbackErrorEndsGeneration()
{
    TablePipeline rows({"T"});
    fillRows(rows, 100);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 10);
    // Row 40 belongs on page 2, which would hold rows 27 to 53, so the error strikes while a page
    // is half built.
    detail.setBeforePrint([&](Band &) {
        if (rows.currentRow() == 40)
            throw std::runtime_error("ORA-03113: end-of-file on communication channel");
    });
    Generator gen(report);
    QVERIFY(gen.step());
    // The exception has to pass through step() to the caller with its type unchanged.
    QVERIFY_EXCEPTION_THROWN(gen.step(), std::runtime_error);
    QVERIFY(gen.isFinished());
    QVERIFY(!gen.step());
    // The half-built page is not in the document. Finished and complete are different things:
    // after an error there is nothing more to do, but the document does not count as complete.
    QCOMPARE(gen.document()->pageCount(), 1);
    QVERIFY(!gen.document()->isComplete());
}

void tst_Pagination::componentsByName()
{
    Report report("ppRel");
    auto &group = report.addGroup("ppGroup2", "NUMERO_CAMARA");
    group.header().setName("ppGroupHeaderBand2");
    auto &detail = report.addBand(Band::Type::Detail, "ppDetailBand3", 5);
    auto &sub = detail.add<SubReport>("ppSubReport4");
    sub.report().setName("ppChildReport4");
    auto &childDetail = sub.report().addBand(Band::Type::Detail, "ppDetailBand6", 4.8);
    auto &text = childDetail.add<DataText>("ppDBText7", "QTDE_TRASEIRO");

    // Lookup starts at the report and goes down through groups, bands and sub-reports. It ignores
    // case, and the requested type has to match: a name that belongs to another type gives
    // nullptr.
    QCOMPARE(report.find<DataText>("ppDBText7"), &text);
    QCOMPARE(report.find<DataText>("PPDBTEXT7"), &text);
    QCOMPARE(report.find<Band>("ppGroupHeaderBand2"), &group.header());
    QCOMPARE(report.find<Group>("ppGroup2"), &group);
    QCOMPARE(report.find<SubReport>("ppSubReport4"), &sub);
    QCOMPARE(report.find<ChildReport>("ppChildReport4"), &sub.report());
    QCOMPARE(report.find<Report>("ppRel"), &report);
    QCOMPARE(report.find<Label>("ppDBText7"), nullptr);
    QCOMPARE(report.findComponent("ppNothing"), nullptr);
    // A second detail band and a page header in a child report are both refused with an exception
    // at once, while the design is being built.
    QVERIFY_EXCEPTION_THROWN(report.addBand(Band::Type::Detail), std::logic_error);
    QVERIFY_EXCEPTION_THROWN(sub.report().addBand(Band::Type::PageHeader), std::logic_error);
}

void tst_Pagination::missingField()
{
    TablePipeline rows({"T"}, "ppBDEPipeline2");
    fillRows(rows, 40);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 10);
    addField(detail, "ok", "T", 0, 30, 10);
    // The column is not in the pipeline. Its 40 cells are met on two pages, yet the problem is
    // told once.
    addField(detail, "ppDBText9", "QTDE_DIANTEIRO", 40, 30, 10).frame().sides = Frame::All;
    QList<Problem> reported;
    // The handler and the document's own list both have to receive the problem, one time each.
    report.setProblemHandler([&](const Problem &p) { reported << p; });

    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    QCOMPARE(allTexts(*doc).size(), 40); // the other field's cells print, framed and empty
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().component, QStringLiteral("ppDBText9"));
    // The message has to name the field and the pipeline, so that the reader knows where to look.
    QVERIFY(reported.first().message.contains("QTDE_DIANTEIRO"));
    QVERIFY(reported.first().message.contains("ppBDEPipeline2"));
    QCOMPARE(int(doc->problems().size()), 1);
}

void tst_Pagination::nullValue()
{
    TablePipeline rows({"N", "T"});
    // The null stands under a number format that prints 0 for zero, so a null mistaken for zero
    // would show up as an extra text before the a.
    rows.addRow({Value::null(), Value::fromString("a")});
    rows.addRow({Value::fromInt32(3), Value::fromString("b")});
    Report report;
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
    addField(detail, "n", "N", 0, 30, 5).setDisplayFormat("#,0;-#,0");
    addField(detail, "t", "T", 40, 30, 5);
    const auto doc = Generator::generate(report);
    // A null is an empty cell, as a missing quarter is; it is no problem.
    QCOMPARE(allTexts(*doc), (QStringList {"a", "3", "b"}));
    QVERIFY(doc->problems().empty());
}

// A fault of the design is reported once, on its component, and the report
// still prints everything else.
void tst_Pagination::designProblem_data()
{
    QTest::addColumn<FaultyDesign>("design");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("told"); // in the problem's message
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("texts");

    QStringList halves;
    // 0.5 prints as 0,5: with the decimal comma of the settings and without the suffix.
    for (int i = 0; i < 30; ++i)
        halves << QStringLiteral("%1,5").arg(i);
    // The numbers print as without a format.
    QTest::newRow("display format that does not parse") << &formatThatDoesNotParse << "ppDBText10"
                                                        << "#,0\" kg" << 1 << halves;
    QTest::newRow("characters outside the font's encoding")
        << &charactersOutsideTheFontEncoding << "ppDBText1" << QStringLiteral("Câmara → 5") << 1
        << QStringList {QStringLiteral("Câmara ? 5"), "? 6"};
    // The group breaks nowhere: one heading above every row.
    QTest::newRow("group on a missing field") << &groupOnAMissingField << "ppGroup1"
                                              << "SEQ_LOTE" << 1 << QStringList {"Lote"};
    // The header keeps half of the 277 mm body; 13 rows fit under it.
    QStringList underTallHeader;
    for (int i = 0; i < 30; ++i) {
        // Half of 277 mm leaves 138.5 mm, or 13 rows of 10 mm. A title before rows 0, 13 and 26
        // gives the three pages.
        if (i % 13 == 0)
            underTallHeader << "Title";
        underTallHeader << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("page header taller than the page")
        << &pageHeaderTallerThanPage << "ppHeaderBand2"
        << "" << 3 << underTallHeader;
}

void tst_Pagination::designProblem()
{
    QFETCH(FaultyDesign, design);
    QFETCH(QString, component);
    QFETCH(QString, told);
    QFETCH(int, pages);
    QFETCH(QStringList, texts);
    Report report;
    // Held in a variable until the end of the test, as the report points to it.
    const std::unique_ptr<TablePipeline> rows = design(report);
    const auto doc = Generator::generate(report);
    QVERIFY(doc->isComplete());
    QCOMPARE(doc->pageCount(), pages);
    QCOMPARE(allTexts(*doc), texts);
    QCOMPARE(problemsFor(*doc, component), 1);
    // No other component may be blamed as a side effect.
    QCOMPARE(int(doc->problems().size()), 1);
    QVERIFY2(doc->problems().front().message.contains(told),
             qPrintable(doc->problems().front().message));
}

void tst_Pagination::imageThatDoesNotDecode()
{
    Report report;
    auto &title = report.addBand(Band::Type::Title, "title", 20);
    auto &logo = title.add<Image>("ppImage2");
    logo.setGeometry(0.5, 0, 40.7, 15.3);
    logo.setImageData(QByteArray("not an image at all"));
    auto &good = title.add<Image>("good");
    good.setGeometry(50, 0, 20, 10);
    // Twice as wide as high, like its 20 by 10 mm box.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    good.setImage(picture);
    const auto doc = Generator::generate(report);
    QCOMPARE(problemsFor(*doc, "ppImage2"), 1);
    const auto &items = doc->page(0).content().items();
    // A crossed box where the logo would be, then the good picture.
    QCOMPARE(int(items.size()), 4);
    // The crossed box is one rectangle and two lines, which makes the good picture the fourth
    // item.
    QCOMPARE(items[0].type, DisplayItem::Type::Rect);
    QCOMPARE(items[1].type, DisplayItem::Type::Line);
    QCOMPARE(items[2].type, DisplayItem::Type::Line);
    QCOMPARE(items[3].type, DisplayItem::Type::Image);
    // The document stores just the picture that could be decoded.
    QCOMPARE(int(doc->images().size()), 1);
}

void tst_Pagination::bandTallerThanPage()
{
    TablePipeline rows({"T"});
    fillRows(rows, 3);
    Report report;
    setMargins(report);
    report.setPipeline(&rows);
    // 400 mm do not fit on any page, so moving the band to the next page would not help; it has to
    // be printed cut off.
    auto &detail = report.addBand(Band::Type::Detail, "ppDetailBand6", 400);
    addField(detail, "row", "T", 0, 30, 10);
    auto &frame = detail.add<Shape>("frame");
    frame.setGeometry(0, 0, 100, 400);
    const auto doc = Generator::generate(report);
    // One page per band, each clipped to the page: no endless pages.
    QVERIFY(doc->isComplete());
    QCOMPARE(doc->pageCount(), 3);
    QCOMPARE(allTexts(*doc), (QStringList {"R00", "R01", "R02"}));
    QCOMPARE(problemsFor(*doc, "ppDetailBand6"), 1);
    const DisplayList &page = doc->page(0).content();
    // The frame was added after the text, so it is the page's last item.
    const DisplayItem &rect = page.items().back();
    // clip is used as an index into the page's clips, so it has to be checked for a negative value
    // first.
    QVERIFY(rect.clip >= 0);
    QVERIFY(page.clips()[static_cast<size_t>(rect.clip)].bottom() <= bodyBottom + 1e-3);
}

// Random designs, some with bands taller than a page, nested groups and
// sub-reports kept together: generation always ends, and prints every row
// of the main report once and every row of the sub-report once per main
// row, in order. Where a heading and the rows under it fit a page, no page
// ends with a heading (a title above rows, a group header) whose first row
// is not under it.
void tst_Pagination::randomLayoutsEnd()
{
    const QString headingText = QStringLiteral("heading");
    // Headings print "heading" at their top, footers "footer"; rows print
    // their values.
    auto mark = [](Band &band, const QString &text) {
        // Bands lower than the 3 mm label get no mark, as the label would not fit in them.
        if (band.height() >= 3)
            band.add<Label>(band.name() + "Mark", text).setGeometry(0, 0, 20, 3);
    };
    int headingChecks = 0;
    // A seed fixes the whole design, so a failure can be run again from the number in its message.
    // Every pick() uses up one number: adding, removing or moving a call changes the later choices
    // of that seed.
    for (int seed = 1; seed <= 500; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        // Gives 0 to n - 1, so n has to be positive. The sequence of mt19937 is fixed by the
        // standard, so the plain remainder gives the same numbers with every library; the standard
        // distributions do not promise that.
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto height = [&pick]() {
            // One in ten is 300 to 399 mm, taller than the page; one in ten is 0; the rest are 2
            // to 61 mm.
            const int k = pick(10);
            return k == 0 ? 300.0 + pick(100) : k == 1 ? 0.0 : 2.0 + pick(60);
        };
        TablePipeline outer({"G", "T"});
        // 0 to 5 main rows, two to a group; the empty report is among the cases.
        const int outerRows = pick(6);
        for (int i = 0; i < outerRows; ++i)
            outer.addRow(
                {Value::fromInt32(i / 2), Value::fromString(QStringLiteral("O%1").arg(i))});
        TablePipeline inner({"G", "T"});
        const int innerRows = pick(80);
        for (int i = 0; i < innerRows; ++i)
            inner.addRow({Value::fromInt32(i / (1 + pick(20))),
                          Value::fromString(QStringLiteral("I%1").arg(i))});

        Report report;
        report.pageSetup().topMargin = pick(20);
        report.setPipeline(&outer);
        if (pick(2))
            report.addBand(Band::Type::PageHeader, "header", pick(2) ? height() : 10);
        if (pick(2))
            report.addBand(Band::Type::PageFooter, "footer", 5 + pick(10));
        if (pick(2))
            report.addBand(Band::Type::Title, "title", height()).setStartsNewPage(pick(2));
        auto &group = report.addGroup("group", "G");
        group.setStartsNewPage(pick(2));
        group.setKeepsTogether(pick(2));
        group.header().setHeight(height());
        group.footer().setHeight(pick(2) ? height() : 0);
        auto &detail = report.addBand(Band::Type::Detail, "detail", height());
        // Three designs in four grow, and four sub-reports in five stretch. Where either is off,
        // inner rows may be cut, and the checks that count on them are skipped.
        detail.setGrows(pick(4) != 0);
        detail.setKeepsTogether(pick(2));
        addField(detail, "outerText", "T", 0, 20, 3);
        auto &frame = detail.add<Shape>("frame");
        frame.setGeometry(0, 0, 190, 5);
        frame.setStretchesWithBand(pick(2));
        auto &sub = detail.add<SubReport>("sub");
        sub.setGeometry(pick(50), pick(20), 100, 5);
        sub.setKeepsTogether(pick(2));
        sub.setStretches(pick(5) != 0);
        ChildReport &child = sub.report();
        child.setPipeline(&inner);
        if (pick(2))
            child.setColumns(1 + pick(8), 10);
        if (pick(2)) {
            auto &lot = child.addGroup("lot", "G");
            lot.setKeepsTogether(pick(2));
            lot.setStartsNewPage(pick(4) == 0);
            lot.header().setHeight(height());
            lot.footer().setHeight(pick(2) ? height() : 0);
        }
        addField(child.addBand(Band::Type::Detail, "innerRow", pick(3) ? 4 + pick(10) : height()),
                 "innerText", "T", 0, 10, 3);
        // Placed under the designed end of the sub-report, so it has to move down as the
        // sub-report grows.
        if (pick(2))
            detail.add<Label>("below", "below").setGeometry(0, sub.bottom() + pick(5), 20, 3);
        if (pick(2))
            report.addBand(Band::Type::Summary, "summary", height()).setStartsNewPage(pick(2));
        Band *title = report.band(Band::Type::Title);
        // Without rows a title may rightly end a page, so it is marked as a heading just when rows
        // follow. The same holds for the lot header further down.
        if (title && outerRows > 0)
            mark(*title, headingText);
        mark(group.header(), headingText);
        mark(group.footer(), "footer");
        Group *lot = child.groups().empty() ? nullptr : child.groups().front().get();
        if (lot && innerRows > 0) {
            mark(lot->header(), headingText);
            mark(lot->footer(), "footer");
        }

        // The headings and the first rows under them fit a page together.
        const PageSetup &setup = report.pageSetup();
        // Adds up the heights of what might have to share a page with the headings, down to the
        // first inner row. The sum may be larger than what a page really has to hold, which merely
        // leaves some designs out of the check.
        double need = (title ? title->height() : 0) + group.header().height() + detail.height()
            + sub.top() + (lot ? lot->header().height() : 0)
            + child.band(Band::Type::Detail)->height();
        for (Band::Type type : {Band::Type::PageHeader, Band::Type::PageFooter}) {
            if (Band *b = report.band(type))
                need += b->height();
        }
        // A footer taller than the page shows nothing where it is cut.
        need += group.footer().height() + (lot ? lot->footer().height() : 0);
        // Both settings are required, because otherwise the inner rows may be cut and a heading
        // may rightly have none under it.
        const bool headingsFit = sub.stretches() && detail.grows()
            && need <= setup.pageHeight() - setup.topMargin - setup.bottomMargin;

        const auto doc = Generator::generate(report);
        const QString where = QStringLiteral("seed %1").arg(seed);
        QVERIFY2(doc->isComplete(), qPrintable(where));
        QStringList outerExpected;
        for (int i = 0; i < outerRows; ++i)
            outerExpected << QStringLiteral("O%1").arg(i);
        const QStringList texts = allTexts(*doc);
        QVERIFY2(withPrefix(texts, "O") == outerExpected, qPrintable(where));
        // The inner rows are walked anew for every main row, so the whole list is expected
        // outerRows times over.
        if (sub.stretches() && detail.grows()) {
            QStringList innerExpected;
            for (int k = 0; k < outerRows; ++k) {
                for (int i = 0; i < innerRows; ++i)
                    innerExpected << QStringLiteral("I%1").arg(i);
            }
            QVERIFY2(withPrefix(texts, "I") == innerExpected, qPrintable(where));
        }
        // Problems as such are allowed, since a band taller than the page is a fault of the
        // design; a message that speaks of progress fails the seed.
        for (const Problem &p : doc->problems())
            QVERIFY2(!p.message.contains("progress"), qPrintable(where));
        // A generous bound that catches runs of needless pages: 3 main and 10 inner rows allow 2 x
        // 5 x 12 = 120.
        QVERIFY2(doc->pageCount() <= 2 * (outerRows + 2) * (innerRows + 2), qPrintable(where));
        if (!headingsFit)
            continue;
        // Counted so that the check at the end can tell when the condition above leaves out too
        // many designs to prove anything.
        ++headingChecks;
        for (int p = 0; p < doc->pageCount(); ++p) {
            const auto printed = printedTexts(*doc, p);
            // For an empty list max_element() returns the end, which must not be read.
            if (printed.empty())
                continue;
            // The lowest text counts, not the last in the list. Page header, page footer and
            // summary carry no text in these designs, so it comes from the title, a group, a row
            // or the label under the sub-report.
            const PrintedText &last = *std::max_element(
                printed.begin(), printed.end(),
                [](const PrintedText &a, const PrintedText &b) { return a.baseline < b.baseline; });
            QVERIFY2(last.text != headingText,
                     qPrintable(QStringLiteral("%1: page %2 of %3 ends with a heading")
                                    .arg(where)
                                    .arg(p + 1)
                                    .arg(doc->pageCount())));
        }
    }
    // The designs where the headings must keep their rows are not rare.
    QVERIFY2(headingChecks >= 100, qPrintable(QString::number(headingChecks)));
}

// No GUI application is started; the picture test uses QImage, which works without one.
QTEST_GUILESS_MAIN(tst_Pagination)
#include "tst_pagination.moc"
