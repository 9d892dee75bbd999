/*
 * Tests that run the quarters report from a filled database to laid-out pages and check what is
 * printed, where it stands and what the run leaves in the filter table. The usual path is: fill a
 * PlantFixture, open QuartersDataSets on its connection, give these to a QuartersRun, call prepare
 * with a FilterPanel, then generate, and read the Document back as texts or display items. Fixture
 * rows have to be in place before prepare, and prepare has to come before generate. Slots ending
 * in _data supply the rows that the slot of the same name fetches. The position checks share one
 * cached document; the other tests build their own plant.
 */
#include "BusiestDayPanel.h"
#include "platform/report/ReportTestSupport.h"
#include "support/Checks.h"
#include "support/PlantFixture.h"

#include "platform/db/DateTime.h"
#include "platform/report/DataText.h"
#include "platform/report/Document.h"
#include "platform/report/PdfDevice.h"
#include "reports/quarters/run/QuartersRun.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace r120;
using namespace r120::quarters;
using namespace r120::report;
using namespace r120::report::test;
using db::Value;
using F = PlantFixture;

namespace {

// Expected positions are written as offsets from the margin, in millimetres; adding this constant
// turns them into the page coordinates that texts and display items carry.
constexpr double margin = 6.35; // page margins; band positions start there
// Allowed deviation in millimetres for positions and sizes. Checks that need a closer match, such
// as 0.01 for column edges and grown rows, write their own limit.
constexpr double tolerance = 0.5;

// The first printed text equal to `text` on a page, or null.
const PrintedText *findText(const std::vector<PrintedText> &texts, const QString &text)
{
    // The comparison is exact, so trailing spaces count: "Tipo Peça: " and "Tipo Peça:" are
    // different texts. The result points into the caller's vector, which must outlive it; callers
    // therefore keep the printed texts in a local variable.
    for (const PrintedText &t : texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

// Texts printed on the baseline of `anchor` (same line), left to right.
QStringList sameLine(const std::vector<PrintedText> &texts, const PrintedText &anchor)
{
    QStringList out;
    for (const PrintedText &t : texts) {
        // The anchor is left out by its address, not by its text, so it must be an element of this
        // same vector; a copy of it would show up in the result. Nothing is sorted here: the
        // left-to-right order is the order of the vector itself.
        if (qAbs(t.baseline - anchor.baseline) < 0.2 && &t != &anchor)
            out << t.text;
    }
    return out;
}

// Reads what a run stored under one key of the filter table, one string per row, duplicates
// included. The query sorts the rows, so a comparison does not depend on insertion order. The
// column name is put into the SQL text because a column cannot be bound as a parameter; callers
// pass "NUMERO" or "CARACTER".
QStringList filterKey(F &plant, int key, const char *column)
{
    db::Query q(plant.connection());
    q.setSql(QString("SELECT %1 FROM KORVA.CLAUSULA_IN WHERE CHAVE = %2 ORDER BY 1")
                 .arg(column)
                 .arg(key));
    QStringList out;
    for (const auto &row : q.fetchAll().rows)
        out << row.front().toString();
    return out;
}

// Counts drawings on the page, not distinct pictures: an image drawn twice counts as two. Pages
// are numbered from 0.
int imageCount(const Document &doc, int page)
{
    int n = 0;
    for (const DisplayItem &it : doc.page(page).content().items())
        n += it.type == DisplayItem::Type::Image;
    return n;
}

// A silver rectangle (heading box) whose left edge and top lie at the given
// page position.
bool hasBox(const Document &doc, int page, double left, double width)
{
    // The match rests on the left edge and the width. Height and vertical position are not
    // compared, so a filled box anywhere down the page with that edge and width is enough. The
    // alpha test skips rectangles without a visible fill.
    for (const DisplayItem &it : doc.page(page).content().items()) {
        if (it.type == DisplayItem::Type::Rect && qAlpha(it.fill) > 0
            && qAbs(it.x - (margin + left)) < tolerance && qAbs(it.w - width) < tolerance)
            return true;
    }
    return false;
}

// Bytes of an 8 by 4 BMP in one solid colour, ready for the logo column. With a single colour,
// looking at one pixel of the printed image is enough to tell which logo was loaded.
QByteArray bitmap(const QColor &color)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The value counts days, so its fraction is the time of day: a quarter of a day prints as 6:00:00,
// the hour without a leading zero. The trailing space belongs to the text, because the tests
// compare whole strings.
QString dateTimeText(double days)
{
    // the chamber header's format "dd/mm/yyyy h:nn:ss "
    const QDateTime t = db::datetime::toDateTime(days);
    return t.toString("dd/MM/yyyy H:mm:ss ");
}

// One chamber (id 1, code 101) with two carcasses of lot 1 in stock.
void smallPlant(F &plant)
{
    // The second carcass gets UE as its final destination while the first keeps the fixture's
    // default, so the report has two destination codes to show. Tests that need other rows add
    // them after this call and before prepare.
    plant.chamber(1, 101);
    plant.typing(1);
    plant.opening(1, 1, F::Day + 0.25, F::Day + 0.75, 1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1).resultado("EX"));
    plant.sixQuarters(1, 10);
    plant.add(
        F::Carcass(2).sequencia(2).chamber(1).typing(1).resultado("EX").procedenciaFinal(F::UE));
    plant.sixQuarters(2, 20);
}

} // namespace

// Qt Test runs the private slots on one object. Each test fills a plant of its own, so the order
// of the slots does not matter; the one thing carried between them is the cached document with the
// logo.
class tst_QuartersReport : public QObject
{
    Q_OBJECT
private slots:
    void headerAndFilterSummary_data();
    void headerAndFilterSummary();
    void pieceFilterNeedsAPiece();
    void badChamberCodeStopsTheRun();
    void chamberPerPage();
    void lotListInEightColumns();
    void carcassRowsAndLotTotals_data();
    void carcassRowsAndLotTotals();
    void summaryAndLegend();
    void emissionTime_data();
    void emissionTime();
    void logoLoadedOncePerReport();
    void logoThatFailsToLoad();
    void twoOpeningRecords();
    void positionsOnTheFirstPage_data();
    void positionsOnTheFirstPage();
    void boxesOnTheFirstPage();
    void positionsOnTheSummaryPage();
    void pdfText();
    void longestStatusesPrintWhole_data();
    void longestStatusesPrintWhole();
    void longChamberListWrapsInTheHeader();
    void filtersShownWhenNothingIsFound_data();
    void filtersShownWhenNothingIsFound();

private:
    std::shared_ptr<Document> withLogo();

    // Empty until the first position check asks for it. The plant, data sets and run that produced
    // the document are gone by the time it is used, so it must stay readable without them.
    std::shared_ptr<Document> m_withLogo;
};

void tst_QuartersReport::headerAndFilterSummary_data()
{
    QTest::addColumn<QStringList>("destinos");
    QTest::addColumn<bool>("traseiro");
    QTest::addColumn<bool>("pontaAgulha");
    QTest::addColumn<bool>("dianteiro");
    QTest::addColumn<QString>("habilitacao");
    QTest::addColumn<QString>("pecas");
    // The spaces are part of the expected text. The caption "Tipo Peça: " ends in one and stands
    // alone when no piece is chosen; a piece name brings its own leading space, hence the two
    // spaces before "Traseiro" in the next rows.
    QTest::newRow("no filters") << QStringList() << false << false << false << "<Todas>"
                                << "Tipo Peça: ";
    // Destinations that are empty or blank count as no choice, so the header still shows
    // "<Todas>".
    QTest::newRow("hind and fore quarters")
        << QStringList {"", "  "} << true << false << true << "<Todas>"
        << "Tipo Peça:  Traseiro /  Dianteiro";
    // The empty entry between the two destinations is dropped instead of leaving a double comma:
    // "UE", "", "MI" prints as "UE, MI".
    QTest::newRow("every piece, two destinations")
        << QStringList {"UE", "", "MI"} << true << true << true << "UE, MI"
        << "Tipo Peça:  Traseiro /  Ponta de Agulha /  Dianteiro";
}

void tst_QuartersReport::headerAndFilterSummary()
{
    QFETCH(QStringList, destinos);
    QFETCH(bool, traseiro);
    QFETCH(bool, pontaAgulha);
    QFETCH(bool, dianteiro);
    QFETCH(QString, habilitacao);
    QFETCH(QString, pecas);
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    p.destinos = destinos;
    // The flag is on exactly when a piece is chosen. Switching it on without a piece makes prepare
    // throw, which pieceFilterNeedsAPiece covers.
    p.filtrarTipoPeca = traseiro || pontaAgulha || dianteiro;
    p.traseiro = traseiro;
    p.pontaAgulha = pontaAgulha;
    p.dianteiro = dianteiro;
    R120_CHECK(run.prepare(p));
    // The result is null when the document could not be built, so the test has to stop here before
    // it dereferences it. The other tests follow the same pattern.
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    QVERIFY(doc->isComplete());
    const QStringList page1 = pageTexts(*doc, 0);
    QVERIFY(page1.contains("Disponibilidade de Quartos para Desossa / Expedição"));
    // the header's fields read the first chamber row already on page 1
    QVERIFY2(page1.contains("10 - Abate Bovinos"), qPrintable(page1.join('|')));
    QVERIFY(page1.contains(db::datetime::formatShortDate(F::Day)));
    QVERIFY(page1.contains(db::datetime::formatShortDate(F::Day + 2)));
    QVERIFY(page1.contains("Serviço de Inspeção Federal - 1234 - Cuiabá-MT"));
    QVERIFY(page1.contains("R120"));
    const auto printed = printedTexts(*doc, 0);
    const PrintedText *label = findText(printed, "Habilitação:");
    QVERIFY(label);
    // Comparing the whole line, not just looking for the value on the page, shows that the value
    // stands beside its own caption and that nothing else is printed there.
    QCOMPARE(sameLine(printed, *label), QStringList {habilitacao});
    label = findText(printed, "Câmara:");
    QVERIFY(label);
    QCOMPARE(sameLine(printed, *label), QStringList {"<Todas>"});
    QVERIFY(page1.contains(pecas));

    QCOMPARE(run.listaProcedenciaFiltro, habilitacao);
    // Joining and trimming finds out whether a destination was really given: "" and "  " join to
    // blanks, trim to nothing and give 0, while "UE", "", "MI" join to "UEMI" and give 1.
    QCOMPARE(run.filtrarProcedencia, qint16(destinos.join("").trimmed().isEmpty() ? 0 : 1));
    QCOMPARE(run.filtrarTipoPeca, qint16(p.filtrarTipoPeca ? 1 : 0));
    QStringList pieces;
    // Piece types are stored as numbers: 1 for Traseiro, 2 for Ponta de Agulha, 3 for Dianteiro.
    // They are added in rising order to match the sorted query. With no piece chosen the list
    // stays empty, and key 6 must then hold no rows.
    if (traseiro)
        pieces << "1";
    if (pontaAgulha)
        pieces << "2";
    if (dianteiro)
        pieces << "3";
    QCOMPARE(filterKey(plant, 6, "NUMERO"), pieces);
}

void tst_QuartersReport::pieceFilterNeedsAPiece()
{
    F plant;
    smallPlant(plant);
    // Rows as an earlier run could have left them, under the destination key and the piece key.
    // Without them an untouched table could not be told from one that was cleared and not
    // refilled.
    plant.filterKey(3, Value::fromString("CHINA"));
    plant.filterKey(6, Value::fromUInt8(2));
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    p.filtrarTipoPeca = true;
    p.destinos = QStringList {"UE"};
    const auto e = r120::test::expectThrow<PieceTypeRequired>([&] { run.prepare(p); });
    if (!e)
        return;
    QCOMPARE(e->message(),
             QString("Ao marcar \"Filtrar Tipo Peça\", é obrigatório marcarao menos uma das "
                     "opções: Traseiro, Ponta de Agulha ou Dianteiro."));
    // nothing touched
    QCOMPARE(filterKey(plant, 3, "CARACTER"), QStringList {"CHINA"});
    QCOMPARE(filterKey(plant, 6, "NUMERO"), QStringList {"2"});
    // The closed data set shows that the piece check comes before any chamber rows are read, just
    // as the two checks above show that it comes before the filter keys are written.
    QVERIFY(!ds.cds_Relatorio.isOpen());

    // With the piece filter off, key 6 stays as it is and is not applied.
    p.filtrarTipoPeca = false;
    // The run that has just thrown is used again, so a refused prepare must leave it in a usable
    // state. This time key 3 is rewritten from CHINA to UE, while the 2 under key 6 survives.
    R120_CHECK(run.prepare(p));
    QCOMPARE(run.filtrarTipoPeca, qint16(0));
    QCOMPARE(filterKey(plant, 6, "NUMERO"), QStringList {"2"});
    QCOMPARE(filterKey(plant, 3, "CARACTER"), QStringList {"UE"});
}

void tst_QuartersReport::badChamberCodeStopsTheRun()
{
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    // The lines are taken in order: "12" is stored, the blank one is skipped, "07" is stored as 7,
    // "abc" throws, and "101" is not reached. A change that checked the whole list first would
    // leave key 1 without these rows.
    p.camaras = QStringList {"12", " ", "07", "abc", "101"};
    const auto e = r120::test::expectThrow<InvalidInteger>([&] { run.prepare(p); });
    if (!e)
        return;
    QCOMPARE(e->message(), QString("'abc' não é um número inteiro válido"));
    // the codes before the bad line stay; no chambers were read
    QCOMPARE(filterKey(plant, 1, "NUMERO"), QStringList({"7", "12"}));
    QVERIFY(!ds.cds_Relatorio.isOpen());
}

void tst_QuartersReport::chamberPerPage()
{
    F plant;
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    // The last argument decides the maturation text in the chamber header: 1 prints "MATURAÇÃO"
    // and 0 prints "SEM MATURAÇÃO". The two chambers get different values and times so that their
    // pages cannot be confused.
    plant.opening(1, 1, F::Day + 0.25, F::Day + 0.75, 1);
    plant.opening(2, 2, F::Day + 0.3, F::Day + 0.8, 0);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1).resultado("EX"));
    plant.sixQuarters(1, 10);
    plant.add(F::Carcass(2).sequencia(2).chamber(1).typing(1));
    plant.add(F::Quarter(20, 2).banda(1));
    // every quarter of chamber 102 left before the base date
    plant.add(F::Carcass(3).sequencia(3).chamber(2).typing(1).resultado("EX"));
    // The quarter leaves one day after slaughter and the report's base date is two days after, so
    // chamber 102 holds nothing by then and yet still gets its page.
    plant.add(F::Quarter(30, 3).banda(1).saida(F::Day + 1));
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;

    const int first = pageOf(*doc, "101 - Câmara 101");
    const int second = pageOf(*doc, "102 - Câmara 102");
    // Pages are counted from 0, so each chamber starts a page of its own and the first of them
    // shares the opening page with the filter summary.
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    const QStringList page1 = pageTexts(*doc, first);
    const QStringList page2 = pageTexts(*doc, second);
    // A string list's contains compares whole entries, so "SEM MATURAÇÃO" on a page would not
    // satisfy a search for "MATURAÇÃO".
    QVERIFY(page1.contains("MATURAÇÃO"));
    QVERIFY(page2.contains("SEM MATURAÇÃO"));
    QVERIFY(page1.contains(dateTimeText(F::Day + 0.75)));
    QVERIFY(page1.contains(dateTimeText(F::Day + 0.25)));
    QVERIFY(page2.contains(dateTimeText(F::Day + 0.8)));
    // Ties the helper to the report's own date format: the first 11 characters are the ten of the
    // date and the space after it.
    QCOMPARE(dateTimeText(F::Day + 0.25).left(11), db::datetime::formatShortDate(F::Day) + " ");

    // carcass count: 3 rows (carcass 1 has sides A and B, carcass 2 side A)
    auto countOn = [&](int page) {
        const auto printed = printedTexts(*doc, page);
        const PrintedText *label = findText(printed, "Número de Carcaças na Câmara:");
        // Keeping the all-digit texts drops captions and other cells on the same baseline. A
        // missing caption yields "no label", so that it cannot pass for the empty list expected
        // from a chamber that holds nothing.
        return label ? sameLine(printed, *label).filter(QRegularExpression("^\\d+$"))
                     : QStringList {"no label"};
    };
    QCOMPARE(countOn(first), QStringList {"3"});
    // blank when the chamber holds nothing, and no carcass list under it
    QCOMPARE(countOn(second), QStringList());
    QVERIFY(!page2.contains("Seq."));
    QVERIFY(!page2.contains("TOTAL:"));
    // its traced lot is still listed
    const auto printed2 = printedTexts(*doc, second);
    const PrintedText *lots = findText(printed2, "Identificação dos Lotes:");
    QVERIFY(lots);
    QCOMPARE(sameLine(printed2, *lots).mid(2), QStringList {"1"}); // after "Data Abertura:"
    QVERIFY(page1.contains("Seq."));
    // the outline lists each chamber
    QStringList titles;
    // A negative parent marks a top-level entry. Only those are collected, so a chamber nested
    // under another entry would fail the checks below.
    for (const OutlineNode &n : doc->outline()) {
        if (n.parent < 0)
            titles << n.title;
    }
    QVERIFY(titles.contains("101 - Câmara 101"));
    QVERIFY(titles.contains("102 - Câmara 102"));
}

void tst_QuartersReport::lotListInEightColumns()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    // Lots 2 to 10 are nine lots, one more than fits on a line. Their numbers are ten times their
    // ids, 20 to 100, which keeps them apart from the sequence numbers 2 to 10: the search below
    // takes the first text that matches.
    for (int lot = 2; lot <= 10; ++lot) {
        plant.lot(lot, lot * 10, F::MI);
        plant.add(F::Carcass(lot).sequencia(lot).lot(lot).chamber(1).typing(1).resultado("EX"));
        plant.add(F::Quarter(lot, lot).banda(1));
    }
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const auto printed = printedTexts(*doc, 0);
    const PrintedText *label = findText(printed, "Identificação dos Lotes:");
    QVERIFY(label);
    // Left edges of the eight cells in millimetres, measured from where the list area starts,
    // 140.8 from the margin. A cell is 5.03 wide, so the first lot number must end at 6.35 + 140.8
    // + 3.81 + 5.03 = 155.99.
    const double edges[] = {3.81, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
    // the lot numbers, right-aligned in their cells: 8 on the label's line,
    // the ninth below the first
    for (int i = 0; i < 9; ++i) {
        const PrintedText *t = findText(printed, QString::number((i + 2) * 10));
        QVERIFY2(t, qPrintable(QString::number((i + 2) * 10)));
        // The ninth lot has i = 8 and falls back to column 0, so 100 is expected under 20 with the
        // same right edge.
        const int column = i % 8;
        QVERIFY(qAbs(t->right - (margin + 140.8 + edges[column] + 5.03)) < 0.01);
        if (i < 8)
            QVERIFY(qAbs(t->baseline - label->baseline) < 0.5);
        else
            QVERIFY(t->baseline > label->baseline + 3);
    }
}

void tst_QuartersReport::carcassRowsAndLotTotals_data()
{
    QTest::addColumn<bool>("labels");
    QTest::newRow("piece counts") << false;
    QTest::newRow("label numbers") << true;
}

void tst_QuartersReport::carcassRowsAndLotTotals()
{
    QFETCH(bool, labels);
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.lot(2, 2, F::MI);
    // lot 1: carcass 7 with a hindquarter and a forequarter on side 1
    plant.add(F::Carcass(1).sequencia(7).chamber(1).typing(1));
    plant.add(F::Quarter(11, 1).banda(1));
    plant.add(F::Quarter(13, 1).tipoPeca(3).banda(1));
    // lot 1: carcass 8 with two hindquarters (quantity 2) and a P.A.
    plant.add(F::Carcass(2).sequencia(8).chamber(1).typing(1));
    // A quarter without a piece type counts as a hindquarter. The quantity of 2 sits on one row,
    // so the expected counts come out right only if quantities are summed and rows are not simply
    // counted.
    plant.add(F::Quarter(21, 2).banda(1).quantidade(2));
    plant.add(F::Quarter(22, 2).tipoPeca(2).banda(1));
    // lot 2: one carcass, forequarter only
    plant.add(F::Carcass(3).sequencia(9).lot(2).chamber(1).typing(1));
    plant.add(F::Quarter(33, 3).tipoPeca(3).banda(1));
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    p.imprimirNumeroEtiqueta = labels;
    R120_CHECK(run.prepare(p));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const auto printed = printedTexts(*doc, 0);

    // Collects the texts of one carcass row. The digit alone would also match lots and piece
    // counts, so the right edge of the sequence column is checked as well. A missing row returns a
    // text that equals no expectation and names the sequence in the failure message.
    auto row = [&](const QString &seq) {
        for (const PrintedText &t : printed) {
            // the "Seq." cell ends at 16.7 less its inset
            if (t.text == seq && qAbs(t.right - (margin + 16.1)) < 0.2)
                return QStringList {seq} + sameLine(printed, t);
        }
        return QStringList {"no row " + seq};
    };
    // Seq. first, then the row's other cells left to right (the status last)
    const QStringList seven = labels ? QStringList {"7", "1", "A", "BR0001", "MI", "ETQ11", "ETQ13"}
                                     : QStringList {"7", "1", "A", "BR0001", "MI", "1", "1", "0"};
    // carcass 8 has no forequarter: an empty cell with the label numbers
    const QStringList eight = labels ? QStringList {"8", "1", "A", "BR0001", "MI", "ETQ21", "ETQ22"}
                                     : QStringList {"8", "1", "A", "BR0001", "MI", "2", "0", "1"};
    // Only the leading cells are compared, because the status may or may not print after them; the
    // size check below allows one extra text. In count mode the last three cells are hindquarters,
    // forequarters and P.A., so carcass 8 gives 2, 0, 1.
    QCOMPARE(row("7").mid(0, seven.size()), seven);
    QVERIFY(row("7").size() <= seven.size() + 1);
    QCOMPARE(row("8").mid(0, eight.size()), eight);
    QVERIFY(row("8").size() <= eight.size() + 1);

    // lot totals count the pieces in both cases: rows, traseiro, dianteiro, P.A.
    QStringList totals;
    for (const PrintedText &t : printed) {
        if (t.text == "TOTAL:")
            totals << sameLine(printed, t).join(' ');
    }
    // Lot 1 has 2 rows, 1 + 2 = 3 hindquarters, 1 forequarter and 1 P.A.; lot 2 has 1 row with a
    // single forequarter. The result is the same whether the rows show counts or label numbers.
    QCOMPARE(totals, QStringList({"2 3 1 1", "1 0 1 0"}));
}

void tst_QuartersReport::summaryAndLegend()
{
    F plant;
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.sixQuarters(1, 10); // MI: 6 pieces
    plant.add(F::Carcass(2).sequencia(2).chamber(2).typing(1).procedenciaFinal(F::CHINA));
    plant.sixQuarters(2, 20); // CHINA: 6 pieces, with an anomaly
    plant.anomaly(1, 2, "AB");
    plant.add(F::Carcass(3).sequencia(3).chamber(2).typing(1).procedenciaFinal(F::CHINA));
    plant.add(F::Quarter(30, 3).banda(1)); // CHINA: 1 piece
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    p.camaras = QStringList {"101"}; // the summary still covers both chambers
    R120_CHECK(run.prepare(p));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;

    const int summary = pageOf(*doc, "Desclassificadas Abate");
    // The summary closes the report on the last page. Chamber 102 is filtered out and has no page
    // of its own, so the first place its name appears is this summary.
    QCOMPARE(summary, doc->pageCount() - 1);
    QVERIFY(summary > pageOf(*doc, "101 - Câmara 101"));
    QCOMPARE(pageOf(*doc, "102 - Câmara 102"), summary);
    const auto printed = printedTexts(*doc, summary);
    const PrintedText *total = findText(printed, "Total");
    // the heading "Total" comes first, then the totals row's label
    QVERIFY(total);
    const PrintedText *totalRow = nullptr;
    // Going through all texts and asking for one more than 1 mm below the heading leaves the label
    // of the totals row, which the plain search cannot reach because it stops at the heading.
    for (const PrintedText &t : printed) {
        if (t.text == "Total" && t.baseline > total->baseline + 1)
            totalRow = &t;
    }
    QVERIFY(totalRow);
    // 13 pieces in stock, 6 of them of the carcass with an anomaly
    QCOMPARE(sameLine(printed, *totalRow), QStringList({"13", "6"}));

    // legend: codes of the summary only, once each, by priority (CHINA 2, MI 3)
    const PrintedText *legend = findText(printed, "Legenda");
    QVERIFY(legend);
    // Codes are recognised by their left edge, 1.9 mm from the margin, below the legend's title.
    // Descriptions start further right and are left out. The order they are printed in is part of
    // the check.
    QStringList codes;
    for (const PrintedText &t : printed) {
        if (t.baseline > legend->baseline && qAbs(t.left - (margin + 1.9)) < 0.01)
            codes << t.text;
    }
    QCOMPARE(codes, QStringList({"CHINA", "MI"}));
    QVERIFY(pageTexts(*doc, summary).contains("Mercado Interno"));
    QVERIFY(!pageTexts(*doc, summary).contains("União Europeia"));
    // key 5 holds a code per summary row
    QStringList key5 = filterKey(plant, 5, "CARACTER");
    // The size has to be compared before the duplicates go, since key 5 repeats a code for each
    // summary row that carries it. After that the distinct codes are left in the alphabetical
    // order of the query.
    QVERIFY(key5.size() == ds.cds_Resumo.recordCount());
    key5.removeDuplicates();
    QCOMPARE(key5, QStringList({"CHINA", "MI"}));
}

void tst_QuartersReport::emissionTime_data()
{
    QTest::addColumn<int>("option");
    QTest::newRow("printed") << 1;
    QTest::newRow("not printed") << 0;
}

void tst_QuartersReport::emissionTime()
{
    QFETCH(int, option);
    F plant;
    smallPlant(plant);
    plant.exec(QString("INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, DATA_EMISSAO_RELATORIO) "
                       "VALUES (1, %1)")
                   .arg(option));
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    // The option is read for company 1, the same company the inserted row belongs to, and before
    // generate, which depends on it for the footer.
    run.readPrintOption(1);
    QCOMPARE(run.ImprimiDataEmissao, option == 1);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const double before = db::datetime::now();
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    QVERIFY(doc->pageCount() >= 2);
    const QString today = db::datetime::formatShortDate(before);
    for (int page = 0; page < doc->pageCount(); ++page) {
        const auto printed = printedTexts(*doc, page);
        QCOMPARE(findText(printed, "Emissão:") != nullptr, option == 1);
        // The stamp is found by its shape: it starts with today's date and is 19 characters long.
        // The length keeps a bare date, which has ten characters, from being taken for it.
        bool time = false;
        for (const PrintedText &t : printed)
            time = time || (t.text.startsWith(today) && t.text.size() == 19);
        QCOMPARE(time, option == 1);
        // the rest of the footer is unchanged
        QVERIFY(findText(printed, "QUILLON Software"));
        QVERIFY(findText(printed, "FIXTURE"));
        // The footer counts pages from 1 while the document counts from 0. The total must be the
        // same on each page.
        QVERIFY(findText(printed, QString("Página %1 de %2").arg(page + 1).arg(doc->pageCount())));
    }
}

void tst_QuartersReport::logoLoadedOncePerReport()
{
    F plant;
    smallPlant(plant);
    plant.exec("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = 1",
               {{"logo", Value::fromBytes(bitmap(Qt::red))}});
    plant.exec("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = 2",
               {{"logo", Value::fromBytes(bitmap(Qt::blue))}});
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    R120_CHECK(run.prepare(p));
    auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    // The tag is 1 once the report has dealt with the logo. It says nothing about whether there is
    // one: further down it is 1 as well for a report that found an empty column.
    QCOMPARE(run.report().logoTag(), 1);
    QCOMPARE(imageCount(*doc, 0), 1);
    QCOMPARE(int(doc->images().size()), 1);
    QCOMPARE(doc->images().front().pixelColor(0, 0), QColor(Qt::red));

    // A second generation of the same report does not read the logo again.
    plant.exec("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 1");
    // The same run is prepared again after its logo was removed from the database. The image still
    // being there shows that the report object keeps it from one generation to the next.
    R120_CHECK(run.prepare(p));
    doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    QCOMPARE(imageCount(*doc, 0), 1);

    // Another report object reads it: now there is none.
    QuartersRun other(ds);
    // The data sets are the same ones as before and only the run is new, so the missing image is
    // due to the new report object reading the column afresh.
    R120_CHECK(other.prepare(p));
    doc = r120::test::checked([&] { return other.generate(); });
    if (!doc)
        return;
    QCOMPARE(imageCount(*doc, 0), 0);
    QCOMPARE(other.report().logoTag(), 1);

    // The session company's logo, whatever the line's company.
    plant.setCompany(2);
    QuartersRun third(ds);
    R120_CHECK(third.prepare(p));
    doc = r120::test::checked([&] { return third.generate(); });
    if (!doc)
        return;
    QCOMPARE(imageCount(*doc, 0), 1);
    QCOMPARE(doc->images().front().pixelColor(0, 0), QColor(Qt::blue));
}

void tst_QuartersReport::logoThatFailsToLoad()
{
    F plant;
    smallPlant(plant);
    // not a bitmap
    QImage image(4, 4, QImage::Format_RGB32);
    // A valid image in the wrong format: the logo column is expected to hold a BMP, and these
    // bytes are a PNG.
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    plant.exec("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = 1",
               {{"logo", Value::fromBytes(png)}});
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    // A logo that cannot be read is simply left out. The page still prints its title and the
    // document records no problem, so the report goes on without it.
    QCOMPARE(imageCount(*doc, 0), 0);
    QVERIFY(pageTexts(*doc, 0).contains("Disponibilidade de Quartos para Desossa / Expedição"));
    QVERIFY(doc->problems().empty());
}

void tst_QuartersReport::twoOpeningRecords()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.opening(1, 1, F::Day + 0.25, F::Day + 0.5, 1);
    plant.opening(2, 1, F::Day + 0.6, F::Day + 0.9, 0);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.add(F::Quarter(11, 1).banda(1));
    plant.add(F::Carcass(2).sequencia(2).chamber(1).typing(1));
    plant.add(F::Quarter(21, 2).tipoPeca(3).banda(1));
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    // Two opening records for one chamber give two chamber rows with the same name. The checks
    // below pin down what that does to the pages: one header with the times of the first record,
    // but the carcass list printed for both rows.
    QCOMPARE(ds.cds_Relatorio.recordCount(), 2);
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const QStringList texts = allTexts(*doc);
    // one header, with the first row's times
    QCOMPARE(texts.count("101 - Câmara 101"), 2); // the header and the summary row
    QCOMPARE(texts.count("Data Fechamento:"), 1);
    QVERIFY(texts.contains(dateTimeText(F::Day + 0.5)));
    QVERIFY(!texts.contains(dateTimeText(F::Day + 0.9)));
    QVERIFY(texts.contains("MATURAÇÃO"));
    // the carcass list once per chamber row
    QCOMPARE(texts.count("TOTAL:"), 2);
    QCOMPARE(texts.count("Sisbov"), 2);
}

// The small plant's report with a red logo, built once for the position
// checks; null (the test failed) when it could not be built.
std::shared_ptr<Document> tst_QuartersReport::withLogo()
{
    // A build that failed leaves the pointer empty, so the next test that asks tries again and
    // fails by itself instead of going on with nothing.
    if (m_withLogo)
        return m_withLogo;
    F plant;
    smallPlant(plant);
    plant.exec("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = 1",
               {{"logo", Value::fromBytes(bitmap(Qt::red))}});
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    // The lambda returns true so that there is a value to hand back when prepare succeeds; a false
    // result then stands for a prepare that failed.
    if (!r120::test::checked([&] {
            run.prepare(busiestDayPanel());
            return true;
        }))
        return nullptr;
    m_withLogo = r120::test::checked([&] { return run.generate(); });
    return m_withLogo;
}

void tst_QuartersReport::positionsOnTheFirstPage_data()
{
    // Where a text of the first page stands, in mm from the page margins:
    // its left or right edge, and its top (the baseline less the font's
    // ascent).
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightAligned");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("title"); // 14 pt bold; every other text 8 pt
    // Adds one data row. The flag says which edge x refers to: the right one for captions and
    // other right-aligned texts, otherwise the left one. Both x and top are measured from the
    // margins.
    const auto row
        = [](const char *name, const QString &text, bool right, double x, double top,
             bool title = false) { QTest::newRow(name) << text << right << x << top << title; };
    row("title", "Disponibilidade de Quartos para Desossa / Expedição", true, 193.9, 8.7, true);
    // Captions end at 26.7 and their values start at 27.5, line by line.
    row("line caption", "Linha Produção:", true, 26.7, 18.0);
    row("line", "10 - Abate Bovinos", false, 27.5, 18.0);
    row("slaughter caption", "Data do Abate:", true, 26.7, 21.7);
    row("slaughter", db::datetime::formatShortDate(F::Day), false, 27.5, 21.7);
    row("base caption", "Data Base:", true, 26.7, 25.4);
    row("base", db::datetime::formatShortDate(F::Day + 2), false, 27.5, 25.4);
    row("permit caption", "Habilitação:", true, 26.7, 29.1);
    row("permit", "<Todas>", false, 27.5, 29.1);
    row("chamber caption", "Câmara:", true, 26.7, 32.8);
    row("chamber", "<Todas>", false, 27.5, 32.8);
    row("pieces", "Tipo Peça: ", false, 10.8, 36.3);
    row("inspection", "Serviço de Inspeção Federal - 1234 - Cuiabá-MT", true, 182.3, 40.7);
    // The chamber header starts 1.1 mm below the 45 mm page header.
    row("chamber header", "Câmara:", true, 14.8, 45 + 1.1);
    row("carcass count", "Número de Carcaças na Câmara:", false, 106.1, 45 + 6.4);
}

void tst_QuartersReport::positionsOnTheFirstPage()
{
    QFETCH(QString, text);
    QFETCH(bool, rightAligned);
    QFETCH(double, x);
    QFETCH(double, top);
    QFETCH(bool, title);
    const auto doc = withLogo();
    if (!doc)
        return;
    // Printed texts carry a baseline while the table gives tops, so the ascent of the font in use
    // is taken off first. A wrong font here would shift the result by the difference between the
    // ascents.
    const double ascent = title ? TextMetrics::ascent(TextMetrics::HelveticaBold, 14)
                                : TextMetrics::ascent(TextMetrics::Helvetica, 8);
    QStringList found; // where the text stands instead, for the failure
    // Every occurrence of the text is tried, and one in the right place is enough. "Câmara:" needs
    // this, as it stands both in the filter summary and in the chamber header.
    for (const PrintedText &t : printedTexts(*doc, 0)) {
        if (t.text != text)
            continue;
        const double edge = rightAligned ? t.right : t.left;
        if (qAbs(t.baseline - ascent - (margin + top)) < tolerance
            && qAbs(edge - (margin + x)) < tolerance)
            return;
        found << QString("%1 at top %2").arg(edge - margin).arg(t.baseline - ascent - margin);
    }
    // Reached when no occurrence matched. The message lists where the text was found, in the same
    // margin-relative millimetres as the table, so the values can be compared directly.
    QFAIL(qPrintable(QString("\"%1\" is not at %2 %3, top %4; found: %5")
                         .arg(text, rightAligned ? "right" : "left")
                         .arg(x)
                         .arg(top)
                         .arg(found.isEmpty() ? "nowhere" : found.join(", "))));
}

void tst_QuartersReport::boxesOnTheFirstPage()
{
    const auto doc = withLogo();
    if (!doc)
        return;
    // The logo's box.
    bool logo = false;
    for (const DisplayItem &it : doc->page(0).content().items()) {
        // Compares position and size together. Were there several images on the page, the last one
        // would decide the result.
        if (it.type == DisplayItem::Type::Image)
            logo = qAbs(it.x - (margin + 0.5)) < tolerance && qAbs(it.y - margin) < tolerance
                && qAbs(it.w - 40.7) < tolerance && qAbs(it.h - 15.3) < tolerance;
    }
    QVERIFY(logo);
    QVERIFY(hasBox(*doc, 0, 185.8, 10.6)); // "R120"
    const auto printed = printedTexts(*doc, 0);
    const PrintedText *code = findText(printed, "R120");
    // The code must lie inside its box, which runs from 185.8 to 185.8 + 10.6 = 196.4 mm from the
    // margin.
    QVERIFY(code && code->left > margin + 185.8 && code->right < margin + 196.4);
    QVERIFY(hasBox(*doc, 0, 0.3, 195.8)); // the chamber header's top bar
    QVERIFY(hasBox(*doc, 0, 161.1, 35.5)); // the maturation box
}

void tst_QuartersReport::positionsOnTheSummaryPage()
{
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const int page = doc->pageCount() - 1;
    QVERIFY(pageTexts(*doc, page).contains("Desclassificadas Abate"));
    // the summary's heading boxes start 3.2 mm below the 45 mm page header
    const struct
    {
        // Offsets from the left margin in millimetres. Neighbouring boxes overlap slightly: the
        // first ends at 0.3 + 55.0 = 55.3 and the second starts at 55.0.
        double left;
        double width;
    } headings[]
        = {{0.3, 55.0}, {55.0, 15.1}, {69.9, 23.0}, {92.6, 34.7}, {127.0, 12.2}, {138.9, 35.7}};
    for (const auto &h : headings) {
        bool found = false;
        // All four sides are checked here. The top is expected at 6.35 + 45 + 3.2 = 54.55 on the
        // page, with a height of 8.5.
        for (const DisplayItem &it : doc->page(page).content().items()) {
            found = found
                || (it.type == DisplayItem::Type::Rect && qAlpha(it.fill) > 0
                    && qAbs(it.x - (margin + h.left)) < tolerance
                    && qAbs(it.w - h.width) < tolerance && qAbs(it.h - 8.5) < tolerance
                    && qAbs(it.y - (margin + 45 + 3.2)) < tolerance);
        }
        QVERIFY2(found, qPrintable(QString::number(h.left)));
    }
    const auto printed = printedTexts(*doc, page);
    // data cells: "Câmara" left, "Total" right-aligned in their columns
    const PrintedText *row = findText(printed, "101 - Câmara 101");
    QVERIFY(row);
    QVERIFY(qAbs(row->left - (margin + 0.3)) < 1.0);
    // The headings end at 54.55 + 8.5 = 63.05, and the first data row must have its baseline
    // within 4.5 mm of that.
    QVERIFY(qAbs(row->baseline - (margin + 45 + 3.2 + 8.5)) < 4.5);
    // the legend's box 107.2 mm wide, 7.9 mm under the totals row
    const PrintedText *legend = findText(printed, "Legenda");
    QVERIFY(legend);
    bool box = false;
    for (const DisplayItem &it : doc->page(page).content().items()) {
        // The title's box is the filled rectangle that ends 107.2 mm from the margin and encloses
        // the title's baseline from above and below.
        box = box
            || (it.type == DisplayItem::Type::Rect && qAlpha(it.fill) > 0
                && qAbs(it.x + it.w - (margin + 107.2)) < tolerance && it.y < legend->baseline
                && it.y + it.h > legend->baseline);
    }
    QVERIFY(box);
    const PrintedText *sigla = nullptr;
    // "MI" is also printed in the summary rows, so only an occurrence below the legend's title is
    // accepted.
    for (const PrintedText &t : printed) {
        if (t.text == "MI" && t.baseline > legend->baseline)
            sigla = &t;
    }
    QVERIFY(sigla);
    QVERIFY(qAbs(sigla->left - (margin + 1.9)) < tolerance);
    const PrintedText *descricao = findText(printed, "Mercado Interno");
    QVERIFY(descricao);
    QVERIFY(qAbs(descricao->left - (margin + 17.7)) < tolerance);
    const PrintedText *totalLabel = nullptr;
    // The column heading reads "Total" too. The left edge at the first column picks the label of
    // the totals row.
    for (const PrintedText &t : printed) {
        if (t.text == "Total" && qAbs(t.left - (margin + 0.3)) < 1.0)
            totalLabel = &t;
    }
    QVERIFY(totalLabel);
    // legend title box top = totals row top + 7.9
    double rowTop = totalLabel->baseline - TextMetrics::ascent(TextMetrics::HelveticaBold, 8)
        - (5.6 - TextMetrics::lineHeight(TextMetrics::HelveticaBold, 8)) / 2;
    // The row's top is worked back from the label: the baseline less the ascent is the top of the
    // text line, and half of what a 5.6 mm row leaves free around that line lies above it. The
    // width limit of 100 rules out the heading boxes, the widest of which is 55.0.
    bool legendAt = false;
    for (const DisplayItem &it : doc->page(page).content().items()) {
        legendAt = legendAt
            || (it.type == DisplayItem::Type::Rect && qAlpha(it.fill) > 0
                && qAbs(it.y - (rowTop + 7.9)) < tolerance && it.w > 100);
    }
    QVERIFY(legendAt);
}

void tst_QuartersReport::pdfText()
{
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    // The directory and the file in it are deleted when this object goes out of scope, so it has
    // to live until the tool has read the PDF.
    QTemporaryDir dir;
    const QString file = dir.filePath("r120.pdf");
    PdfDevice::write(*doc, file);
    // The "-" sends the extracted text to standard output, and -layout keeps the texts of a line
    // together as they stand on the page. This covers the written PDF, which the checks on the
    // document alone do not reach.
    const QString text = runTool("pdftotext", {"-layout", file, "-"});
    QVERIFY2(text.contains("Disponibilidade de Quartos para Desossa / Expedição"),
             qPrintable(text));
    QVERIFY(text.contains("MATURAÇÃO"));
    QVERIFY(text.contains("Legenda"));
}

void tst_QuartersReport::longestStatusesPrintWhole_data()
{
    QTest::addColumn<QStringList>("codes"); // the destinations, by priority
    QTest::newRow("the demo plant's longest")
        << QStringList {"HILTON", "UE", "EUA", "CHINA", "CHILE", "HALAL", "MI"};
    QTest::newRow("wide letters") << QStringList {"WWWWWWWWWW", "MMMMMMMMMM", "WMWMWMWMWM",
                                                  "MWMWMWMWMW", "WWWWWMMMMM"};
    QStringList many;
    // Twelve codes of nine characters with eleven slashes make 119 characters, more than the 100
    // that are kept. Ten codes with their slashes fill exactly 100, so the expected status ends in
    // "DESTINO10/".
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("DESTINO%1").arg(i, 2, 10, QLatin1Char('0'));
    // the query keeps a status's first 100 characters
    QTest::newRow("as long as the query returns") << many;
}

// Every carcass conforms to every destination: the longest statuses print
// whole in both status columns, in the column's own size, on as many lines
// as they need; the row grows with them and its other cells stay on its
// first line, inside boxes as tall as the row.
void tst_QuartersReport::longestStatusesPrintWhole()
{
    QFETCH(QStringList, codes);
    F plant;
    smallPlant(plant);
    // The fixture's four destinations take the first codes.
    for (int i = 0; i < codes.size(); ++i) {
        // Ids 1 to 4 exist already and only get new texts. From the fifth code on, rows are
        // inserted with the id used as priority as well, so that the codes keep their list order
        // in the status.
        const QString sql = i < 4
            ? QStringLiteral("UPDATE KORVA_PEC.DESTINO_ABATE SET SIGLA = :s, DESCRICAO = :s "
                             "WHERE ID_DESTINO_ABATE = :id")
            : QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, "
                             "DESCRICAO, PRIORIDADE, ATIVO, TIPO_DESTINO) "
                             "VALUES (:id, :s, :s, :id, 1, 'P')");
        plant.exec(sql, {{"s", Value::fromString(codes[i])}, {"id", Value::fromInt32(i + 1)}});
    }
    const QString status = codes.join('/').left(100);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    QTemporaryDir dir;
    const QString file = dir.filePath("r120.pdf");
    R120_CHECK(PdfDevice::write(*doc, file));
    // The leading colons are needed: inside this class the plain name means the test slot, which
    // hides the free function.
    const QString text = ::pdfText(file);
    // U+2026 is the ellipsis character; finding it would mean that some text had been shortened to
    // fit.
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));

    const int summary = pageOf(*doc, "Desclassificadas Abate");
    const struct
    {
        const char *column;
        // First page and the page after the last one. The carcass list is looked for on the pages
        // before the summary, the summary on its one page.
        int from;
        int to;
        double left; // of the cell's box
        double width;
        double size;
        // Height of a row whose status fits on one line. The check at the end adds a line height
        // for each further line.
        double rowHeight;
        double firstCellLeft; // the row's first cell's box
    } columns[] = {{"carcass list", 0, summary, 142.9, 54.5, 7, 4.8, 0.3},
                   {"summary", summary, summary + 1, 92.6, 34.7, 8, 4.5, 0.3}};
    for (const auto &c : columns) {
        // The searched strip is the column less 0.6 mm on either side, which is why the width
        // shrinks by 1.2: for the carcass list 142.9 + 0.6 and 54.5 - 1.2 = 53.3. It begins below
        // the 45 mm page header.
        std::vector<CellText> cells
            = columnTexts(*doc, c.from, c.to, margin + c.left + 0.6, c.width - 1.2, margin + 45);
        // Bold texts and those larger than the column's own size are headings or parts of other
        // bands. What is left should be statuses only, as the loop below compares each of them
        // with the expected text.
        cells.erase(std::remove_if(cells.begin(), cells.end(),
                                   [&c](const CellText &t) { return t.bold || t.size > c.size; }),
                    cells.end());
        // Without this the loop would have nothing to go through and the test would pass without
        // checking a status.
        QVERIFY2(!cells.empty(), c.column);
        for (const CellText &t : cells) {
            const QString where = QStringLiteral("%1: %2").arg(c.column, t.lines.join('|'));
            QCOMPARE(t.text(), status);
            QVERIFY2(!t.clipped && t.right <= margin + c.left + c.width - 0.6 + 0.01,
                     qPrintable(where));
            QCOMPARE(t.size, c.size);
            for (const QString &line : t.lines)
                QVERIFY2(text.contains(line), qPrintable(where));
            // The row's first cell: its text on the status's first line, its
            // box as tall as the status's box, both holding every line.
            const auto printed = printedTexts(*doc, t.page);
            bool besideFirstLine = false;
            for (const PrintedText &p : printed)
                besideFirstLine = besideFirstLine
                    || (qAbs(p.baseline - t.baseline) < 0.01 && p.left < margin + c.left - 1);
            QVERIFY2(besideFirstLine, qPrintable(where));
            const double line = TextMetrics::lineHeight(TextMetrics::Helvetica, c.size);
            const double last = t.baseline + line * (t.lines.size() - 1);
            // Minus one stands for a box that was not found, so two missing boxes cannot pass as
            // equal heights.
            double firstBox = -1;
            double statusBox = -1;
            // The carcass list frames its cells, the summary rules its
            // columns (a line's h is its end's y).
            for (const DisplayItem &it : doc->page(t.page).content().items()) {
                // For a line item w and h hold the end point, so equal x and w mean a vertical
                // line. Inside this loop the name hides the line height declared above; after the
                // loop it is the height again.
                const bool line = it.type == DisplayItem::Type::Line && it.x == it.w;
                if (!line && it.type != DisplayItem::Type::Rect)
                    continue;
                const double height = line ? it.h - it.y : it.h;
                // Only shapes that reach from above the first baseline to below the last can be
                // the row's own box. Those taller than 40 mm are larger frames and are skipped.
                if (it.y > t.baseline || it.y + height < last || height > 40)
                    continue;
                if (qAbs(it.x - (margin + c.firstCellLeft)) < 0.01)
                    firstBox = height;
                if (qAbs(it.x - (margin + c.left)) < 0.01)
                    statusBox = height;
            }
            QVERIFY2(firstBox > 0 && qAbs(firstBox - statusBox) < 0.01, qPrintable(where));
            // A status on three lines in the carcass list must give a box of 4.8 mm plus two line
            // heights of 7 pt text.
            QVERIFY2(qAbs(firstBox - (c.rowHeight + line * (t.lines.size() - 1))) < 0.01,
                     qPrintable(where));
        }
    }
}

// 49 chamber codes: the header's chamber text wraps inside the frame, which
// grows with it; what follows it moves down.
void tst_QuartersReport::longChamberListWrapsInTheHeader()
{
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    // The 49 codes of three digits and 48 commas make 195 characters. Cut to 160, the text holds
    // the codes 101 to 140, each with its comma, so the expected text ends in "140,".
    QStringList codes;
    for (int code = 101; code <= 149; ++code)
        codes << QString::number(code);
    p.camaras = codes;
    R120_CHECK(run.prepare(p));
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const QString expected = codes.join(',').left(160); // the query keeps 160 characters
    // Looks on the first page in a narrow strip at the place where the chamber value starts, 27.5
    // mm across and 32.8 mm down. The value must be the first text found there.
    const std::vector<CellText> texts = columnTexts(*doc, 0, 1, margin + 27.5, 1, margin + 32.8);
    QVERIFY(!texts.empty());
    const CellText &chambers = texts.front();
    QCOMPARE(chambers.text(), expected);
    QVERIFY(chambers.lines.size() >= 2);
    QVERIFY(!chambers.clipped);
    QVERIFY(chambers.right <= margin + 27.5 + 154.3 + 0.01);

    // The frame holds every text of the filter summary; the chamber header
    // starts below it.
    double frameBottom = 0;
    // The frame is recognised by its left edge, top and width, since its height is what is being
    // tested. If none matches, the bottom stays 0 and the comparison below fails.
    for (const DisplayItem &it : doc->page(0).content().items()) {
        if (it.type == DisplayItem::Type::Rect && qAbs(it.x - (margin + 0.3)) < tolerance
            && qAbs(it.y - (margin + 15.3)) < tolerance && qAbs(it.w - 196.6) < tolerance)
            frameBottom = it.y + it.h;
    }
    const double line = TextMetrics::lineHeight(TextMetrics::Helvetica, 8);
    // the text's box, 3.4 mm high, grows to hold its lines
    const double growth = line * chambers.lines.size() - 3.4;
    // With a single line the frame ends at 15.3 + 29.3 = 44.6 mm. Wrapping adds the height of all
    // lines less the 3.4 mm that the text's box had to begin with.
    QVERIFY2(qAbs(frameBottom - (margin + 15.3 + 29.3 + growth)) < 0.01,
             qPrintable(QString::number(frameBottom)));
    const auto printed = printedTexts(*doc, 0);
    const double lastLine = chambers.baseline + line * (chambers.lines.size() - 1);
    const PrintedText *pieces = findText(printed, "Tipo Peça: ");
    // The piece line must start clear of the last wrapped line, by more than half a line, and
    // still end up inside the grown frame.
    QVERIFY(pieces && pieces->baseline > lastLine + line / 2 && pieces->baseline < frameBottom);
    const PrintedText *sif = findText(printed, "Serviço de Inspeção Federal - 1234 - Cuiabá-MT");
    QVERIFY(sif && sif->baseline > lastLine && sif->baseline < frameBottom);
    const PrintedText *camara = nullptr;
    // The first "Câmara:" on the page is the filter caption inside the frame, so the chamber
    // header's is looked for below the frame's bottom.
    for (const PrintedText &t : printed) {
        if (t.text == "Câmara:" && t.baseline > frameBottom)
            camara = &t;
    }
    QVERIFY(camara);
}

void tst_QuartersReport::filtersShownWhenNothingIsFound_data()
{
    QTest::addColumn<double>("day");
    QTest::addColumn<QStringList>("camaras");
    QTest::addColumn<QString>("camaraText");
    QTest::addColumn<bool>("found");
    QTest::newRow("a day without slaughter") << F::Day - 5 << QStringList() << "<Todas>" << false;
    // The header shows the codes cleaned up: " 101" loses its space, the empty entry disappears
    // and "0102" loses its zero. Chamber 102 is not in the small plant, and the filter text names
    // it all the same.
    QTest::newRow("a day without slaughter, chambers chosen")
        << F::Day - 5 << QStringList {" 101", "", "0102"} << "101,102" << false;
    // the same header from the chamber rows
    QTest::newRow("a day with slaughter")
        << F::Day << QStringList {" 101", "", "0102"} << "101,102" << true;
}

// The page header shows the filters as chosen, read from the chamber rows
// or, when there is none, from the run; a run that found nothing says so
// on one line.
void tst_QuartersReport::filtersShownWhenNothingIsFound()
{
    QFETCH(double, day);
    QFETCH(QStringList, camaras);
    QFETCH(QString, camaraText);
    QFETCH(bool, found);
    F plant;
    smallPlant(plant);
    QuartersDataSets ds(plant.connection());
    R120_CHECK(ds.openLinhaProducao()); // as the window and the command do
    QuartersRun run(ds);
    FilterPanel p = busiestDayPanel();
    // Both dates move together, so the base date stays two days after slaughter in every row.
    p.dataAbate = day;
    p.dataBase = day + 2;
    p.camaras = camaras;
    p.destinos = QStringList {"UE"};
    p.filtrarTipoPeca = true;
    p.traseiro = true;
    R120_CHECK(run.prepare(p));
    // Finding nothing is not an error: prepare succeeds and leaves the data set empty, and
    // generate must then still make a document.
    QCOMPARE(ds.cds_Relatorio.isEmpty(), !found);
    const auto doc = r120::test::checked([&] { return run.generate(); });
    if (!doc)
        return;
    const auto printed = printedTexts(*doc, 0);
    const struct
    {
        const char *caption;
        QString value;
    } lines[] = {{"Linha Produção:", "10 - Abate Bovinos"},
                 {"Data do Abate:", db::datetime::formatShortDate(day)},
                 {"Data Base:", db::datetime::formatShortDate(day + 2)},
                 {"Habilitação:", "UE"},
                 {"Câmara:", camaraText}};
    // The expected lines are the same whether or not chamber rows exist, which is the point of the
    // test: both sources must produce the same header.
    for (const auto &l : lines) {
        const PrintedText *caption = findText(printed, l.caption);
        QVERIFY2(caption, l.caption);
        QCOMPARE(sameLine(printed, *caption), QStringList {l.value});
    }
    // With only the first piece chosen the separator after it remains, so the text ends in a slash
    // and a space.
    QVERIFY(findText(printed, "Tipo Peça:  Traseiro / "));
    const QStringList texts = allTexts(*doc);
    // Counted over all pages: the message appears exactly once when nothing was found and not at
    // all otherwise.
    QCOMPARE(texts.count(QuartersReport::nothingFound()), found ? 0 : 1);
    if (found)
        return;
    // Header, message and summary headings share a single page, as there is no chamber to start
    // another one.
    QCOMPARE(doc->pageCount(), 1);
    // the message under the page header, above the summary's headings
    const PrintedText *message = findText(printed, QuartersReport::nothingFound());
    const PrintedText *heading = findText(printed, "Desclassificadas Abate");
    QVERIFY(message && heading);
    // The message lies between the end of the 45 mm page header and the summary's headings, at
    // least 3 mm above their text.
    QVERIFY(message->baseline > margin + 45 && message->baseline < heading->baseline - 3);
    QVERIFY(qAbs(message->left - (margin + 0.8)) < tolerance);
}

// Starts the tests with a core application and no GUI, so they need no display. The moc output has
// to be included after it because a class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_QuartersReport)
#include "tst_quartersreport.moc"
