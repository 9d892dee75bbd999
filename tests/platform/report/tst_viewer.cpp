/*
 * Tests the report viewer: moving between pages, zooming, scrolling, generating a report in one
 * call or through the event loop, failing halfway, and printing a range of pages. Each test builds
 * a PagedReport, gives the viewer either a finished document or the report itself, and reads back
 * page numbers, status texts and signal counts. With setDocument() the pages exist beforehand;
 * with setReport() the viewer makes them, through generate() or startGeneration(). The report is
 * declared before the viewer in each test, so it outlives the viewer that refers to it.
 */
#include "ReportTestSupport.h"

#include "platform/report/DataText.h"
#include "platform/report/Generator.h"
#include "platform/report/Report.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"
#include "platform/report/Viewer.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <stdexcept>

using namespace r120::report;
using namespace r120::report::test;
using r120::db::Value;

namespace {

// One row per page, `pages` pages.
struct PagedReport
{
    // Declared before the report, which is given a pointer to it, so that the rows are destroyed
    // after the report.
    TablePipeline rows {QStringList {"T"}};
    Report report;
    // Row at which printing throws, counted from 1; the default -1 matches no row. It is read
    // while printing, so a test can set it after construction.
    int failAtRow = -1;
    std::string failure = "ORA-01013: user requested cancel of current operation";

    explicit PagedReport(int pages)
    {
        for (int i = 0; i < pages; ++i)
            rows.addRow({Value::fromString(QStringLiteral("Página de dados %1").arg(i + 1))});
        report.setPipeline(&rows);
        auto &detail = report.addBand(Band::Type::Detail, "detail", 20);
        // A new page for each detail band gives one page per row, so the tests can take the number
        // of rows as the number of pages.
        detail.setStartsNewPage(true);
        detail.add<DataText>("text", "T").setGeometry(0, 0, 80, 10);
        // The lambda holds this, so a PagedReport must stay where it was built. It throws before
        // the band prints, so the page of the failing row is not finished.
        detail.setBeforePrint([this](Band &) {
            if (rows.currentRow() == failAtRow)
                throw std::runtime_error(failure);
        });
        report.addBand(Band::Type::PageFooter, "footer", 5)
            .add<SystemVariable>("page")
            .setGeometry(100, 0, 90, 5);
    }
};

} // namespace

class tst_Viewer : public QObject
{
    Q_OBJECT
private slots:
    void navigation();
    void zoom();
    void scrollState();
    void firstPageBeforeLast();
    void generationThroughTheEventLoop();
    void generationError();
    void generationErrorTextIsUtf8_data();
    void generationErrorTextIsUtf8();
    void printsARange();
};

void tst_Viewer::navigation()
{
    PagedReport paged(5);
    Viewer viewer;
    QSignalSpy pages(&viewer, &Viewer::pageChanged);
    QSignalSpy status(&viewer, &Viewer::statusChanged);
    // Pages count from 1; 0 means that none is shown yet.
    QCOMPARE(viewer.absolutePageNo(), 0);
    viewer.setDocument(Generator::generate(paged.report));
    QCOMPARE(viewer.pageCount(), 5);
    QCOMPARE(viewer.absolutePageNo(), 1);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(viewer.status(), QStringLiteral("Página 1 de 5"));
    // Counting starts afresh here, so the sums below leave out the signals of setDocument().
    pages.clear();
    status.clear();

    viewer.nextPage();
    QCOMPARE(viewer.absolutePageNo(), 2);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(status.count(), 1);
    QCOMPARE(viewer.status(), QStringLiteral("Página 2 de 5"));
    viewer.lastPage();
    QCOMPARE(viewer.absolutePageNo(), 5);
    viewer.priorPage();
    QCOMPARE(viewer.absolutePageNo(), 4);
    viewer.firstPage();
    QCOMPARE(viewer.absolutePageNo(), 1);
    viewer.gotoPage(3);
    QCOMPARE(viewer.absolutePageNo(), 3);
    // One signal for each real move: to pages 2, 5, 4, 1 and 3.
    QCOMPARE(pages.count(), 5);
    QCOMPARE(status.count(), 5);

    // Nothing changes, nothing is emitted.
    viewer.gotoPage(3);
    QCOMPARE(pages.count(), 5);
    QCOMPARE(status.count(), 5);
    viewer.gotoPage(99); // clamped to the last page
    QCOMPARE(viewer.absolutePageNo(), 5);
    viewer.nextPage();
    viewer.lastPage();
    // Only the clamped jump from page 3 to page 5 was added, 5 + 1 = 6; the two calls after it
    // were already at the end.
    QCOMPARE(pages.count(), 6);
    viewer.gotoPage(-4);
    QCOMPARE(viewer.absolutePageNo(), 1);
    viewer.priorPage();
    viewer.firstPage();
    // -4 is clamped to page 1, which is a move from page 5 and so the seventh signal; priorPage()
    // and firstPage() then change nothing.
    QCOMPARE(pages.count(), 7);
    QCOMPARE(status.count(), 7);
}

void tst_Viewer::zoom()
{
    PagedReport paged(2);
    Viewer viewer;
    viewer.resize(900, 700);
    viewer.setSidePanelVisible(false);
    viewer.setDocument(Generator::generate(paged.report));
    viewer.show();
    // Page width and whole page are computed from the size of the box, so the window must be laid
    // out before they are compared.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QSignalSpy zoomed(&viewer, &Viewer::zoomChanged);

    QCOMPARE(viewer.zoomSetting(), Viewer::ZoomSetting::PageWidth);
    // Kept to show at the end that going back to page width gives the same percentage again.
    const int pageWidth = viewer.zoomPercentage();
    viewer.setZoomSetting(Viewer::ZoomSetting::WholePage);
    QCOMPARE(zoomed.count(), 1);
    viewer.setZoomSetting(Viewer::ZoomSetting::WholePage);
    QCOMPARE(zoomed.count(), 1);
    // A whole A4 page in a wide box is smaller than the page at box width.
    QVERIFY(viewer.zoomPercentage() < pageWidth);

    viewer.setZoomPercentage(100);
    QCOMPARE(viewer.zoomSetting(), Viewer::ZoomSetting::Percentage);
    QCOMPARE(viewer.zoomPercentage(), 100);
    QCOMPARE(zoomed.count(), 2);
    viewer.setZoomPercentage(100);
    QCOMPARE(zoomed.count(), 2);
    viewer.setZoomPercentage(10); // kept within 25 to 250
    QCOMPARE(viewer.zoomPercentage(), 25);
    // 24 is clamped to 25, the percentage already in force, so the count stays at 3. In the same
    // way 251 after 250 leaves it at 4.
    viewer.setZoomPercentage(24);
    QCOMPARE(zoomed.count(), 3);
    viewer.setZoomPercentage(400);
    QCOMPARE(viewer.zoomPercentage(), 250);
    viewer.setZoomPercentage(251);
    QCOMPARE(zoomed.count(), 4);
    viewer.setZoomSetting(Viewer::ZoomSetting::PageWidth);
    QCOMPARE(viewer.zoomPercentage(), pageWidth);
    QCOMPARE(zoomed.count(), 5);
}

void tst_Viewer::scrollState()
{
    PagedReport paged(3);
    Viewer viewer;
    viewer.resize(800, 500);
    viewer.setSidePanelVisible(false);
    viewer.setDocument(Generator::generate(paged.report));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));

    // At page width an A4 page is taller than the box.
    const int bottom = viewer.verticalRange() - viewer.visibleHeight();
    // The furthest scroll position is the page's height less the part in view. If it were 0, the
    // position checks below would prove nothing.
    QVERIFY(bottom > 0);
    QVERIFY(viewer.verticalIncrement() > 0);
    QCOMPARE(viewer.verticalPosition(), 0);
    viewer.setVerticalPosition(bottom);
    QCOMPARE(viewer.verticalPosition(), bottom);
    viewer.setVerticalPosition(bottom + 500);
    QCOMPARE(viewer.verticalPosition(), bottom);
    // Another page is shown from its top.
    viewer.nextPage();
    QCOMPARE(viewer.verticalPosition(), 0);
    // No horizontal scrolling at page width; some at 250 percent.
    QCOMPARE(viewer.horizontalRange() - viewer.visibleWidth(), 0);
    viewer.setZoomPercentage(250);
    QVERIFY(viewer.horizontalRange() > viewer.visibleWidth());
    viewer.setHorizontalPosition(viewer.horizontalIncrement());
    QCOMPARE(viewer.horizontalPosition(), viewer.horizontalIncrement());
    // The whole page fits the box.
    viewer.setZoomSetting(Viewer::ZoomSetting::WholePage);
    QCOMPARE(viewer.verticalRange() - viewer.visibleHeight(), 0);
}

void tst_Viewer::firstPageBeforeLast()
{
    PagedReport paged(6);
    Viewer viewer;
    viewer.setReport(&paged.report);
    // -1 marks that no page has been shown; the handler fills these two only on the first
    // pageChanged, so later signals cannot overwrite them.
    int pagesAtFirstShow = -1;
    bool completeAtFirstShow = true;
    QStringList statuses;
    connect(&viewer, &Viewer::pageChanged, this, [&]() {
        if (pagesAtFirstShow < 0) {
            pagesAtFirstShow = viewer.document()->pageCount();
            completeAtFirstShow = viewer.document()->isComplete();
        }
    });
    connect(&viewer, &Viewer::statusChanged, this, [&]() { statuses << viewer.status(); });
    // Returns only when the report is finished. The handlers above run from inside this call,
    // which is how they can see a document of one page that is still incomplete.
    viewer.generate();
    QCOMPARE(pagesAtFirstShow, 1);
    QVERIFY(!completeAtFirstShow);
    QCOMPARE(viewer.pageCount(), 6);
    QVERIFY(viewer.document()->isComplete());
    QCOMPARE(viewer.absolutePageNo(), 1);
    QCOMPARE(statuses.first(), QStringLiteral("Gerando página 1"));
    QCOMPARE(statuses.last(), QStringLiteral("Página 1 de 6"));
    QVERIFY(!viewer.isGenerating());
}

void tst_Viewer::generationThroughTheEventLoop()
{
    PagedReport paged(8);
    Viewer viewer;
    viewer.setReport(&paged.report);
    viewer.startGeneration();
    QVERIFY(viewer.isGenerating());
    QCOMPARE(viewer.pageCount(), 0); // nothing made before the loop turns
    QTRY_VERIFY(viewer.pageCount() >= 1);
    QCOMPARE(viewer.absolutePageNo(), 1);
    QTRY_VERIFY(!viewer.isGenerating());
    QCOMPARE(viewer.pageCount(), 8);
    QCOMPARE(viewer.status(), QStringLiteral("Página 1 de 8"));

    // Asking for a page not made yet makes it at once.
    viewer.startGeneration();
    // The event loop has not turned since startGeneration(), so gotoPage() itself must make the
    // pages up to 5; the loop makes the rest afterwards.
    viewer.gotoPage(5);
    QCOMPARE(viewer.absolutePageNo(), 5);
    QVERIFY(viewer.pageCount() >= 5);
    QTRY_VERIFY(!viewer.isGenerating());
}

void tst_Viewer::generationError()
{
    PagedReport paged(6);
    paged.failAtRow = 3;
    Viewer viewer;
    viewer.setReport(&paged.report);
    // generate() lets the exception through to its caller. The event loop has no such caller, so
    // the same failure arrives below as the generationFailed signal.
    QVERIFY_EXCEPTION_THROWN(viewer.generate(), std::runtime_error);
    QVERIFY(!viewer.isGenerating());
    // Row 3 fails while page 3 is being made: two pages stay.
    QCOMPARE(viewer.pageCount(), 2);
    QCOMPARE(viewer.absolutePageNo(), 1);

    QSignalSpy failed(&viewer, &Viewer::generationFailed);
    viewer.startGeneration();
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("ORA-01013")));
    QVERIFY(!viewer.isGenerating());
}

void tst_Viewer::generationErrorTextIsUtf8_data()
{
    QTest::addColumn<bool>("throughPageChange");
    QTest::newRow("event loop") << false;
    QTest::newRow("page asked for before it is made") << true;
}

void tst_Viewer::generationErrorTextIsUtf8()
{
    QFETCH(bool, throughPageChange);
    // The local code page is not UTF-8 (as the ANSI code page on Windows).
    QTextCodec *const previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // The locale codec belongs to the whole process; the guard puts it back even when a failing
    // check returns early.
    const auto restore = qScopeGuard([previous] { QTextCodec::setCodecForLocale(previous); });
    const QString message = QStringLiteral("Câmara 12: operação cancelada");
    PagedReport paged(6);
    paged.failAtRow = 3;
    // toStdString() gives UTF-8. If the viewer read it with the locale codec, the two bytes of "â"
    // would become two characters and the last comparison would fail.
    paged.failure = message.toStdString();
    Viewer viewer;
    viewer.setReport(&paged.report);
    QSignalSpy failed(&viewer, &Viewer::generationFailed);
    viewer.startGeneration();
    // Page 6 lies beyond failing row 3, so gotoPage() meets the error itself. It must still report
    // it through the signal, since an exception leaving it would fail the test.
    if (throughPageChange)
        viewer.gotoPage(6);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), message);
}

void tst_Viewer::printsARange()
{
    PagedReport paged(4);
    Viewer viewer;
    viewer.setReport(&paged.report);
    viewer.startGeneration(); // printing finishes the report first
    // Declared before the printer, so the directory is removed only after the printer is gone.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    viewer.print(printer);
    QVERIFY(!viewer.isGenerating());
    // The line end in the pattern keeps a count such as 20 from matching.
    QVERIFY(
        runTool("pdfinfo", {dir.filePath("out.pdf")}).contains(QRegularExpression("Pages: +2\\n")));
    const QString text = runTool("pdftotext", {dir.filePath("out.pdf"), "-"});
    QVERIFY(text.contains(QStringLiteral("Página de dados 2")));
    // A printed page keeps its number and total from the whole report: 3 of 4, although the PDF
    // has only two pages.
    QVERIFY(text.contains(QStringLiteral("Página 3 de 4")));
    QVERIFY(!text.contains(QStringLiteral("Página de dados 1")));
}

QTEST_MAIN(tst_Viewer)
#include "tst_viewer.moc"
