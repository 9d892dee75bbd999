/*
 * Drives the report preview window by keyboard and mouse and reads the result from its viewer,
 * page box, status label and zoom list. The report is generated when the page box takes the focus
 * in a newly shown window, so tests wait for executed() before they send page or zoom commands.
 * From there, typed pages, buttons, scrolling keys and zoom choices act on the viewer, and the
 * page box must follow it. The report counts its generations, which shows whether moving the focus
 * about generates it again. A modal dialog holds up the line that opens it, so its answer is
 * handed to whenModal() beforehand.
 */
#include "FormsTestSupport.h"
#include "forms/NumEdit.h"
#include "forms/ReportPrinting.h"
#include "forms/U_Preview7.h"
#include "platform/report/Viewer.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/RegionalSettings.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace r120;
using forms::TCF_Preview7;
using forms::test::PagedReport;
using Zoom = report::Viewer::ZoomSetting;

namespace {

// A preview shown modelessly on a report of `pages` pages; the report is
// generated as the window takes the focus.
struct OpenPreview
{
    // Declared before the window and therefore destroyed after it: the viewer holds the report's
    // address and must not outlive it.
    PagedReport paged;
    TCF_Preview7 window;

    explicit OpenPreview(int pages)
        : paged(pages)
    {
        window.ppViewer1->setReport(&paged.report);
    }

    // False if the window does not become active in time. True does not yet mean the report is
    // there, so callers go on to wait for executed().
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }

    int page() const { return window.ppViewer1->absolutePageNo(); }
    QString box() const { return window.NumEdit1->text(); }
};

// Chooses as a person does, through the open list, because QComboBox emits activated() for a
// user's choice and not for setCurrentIndex(). The item must match an entry's text exactly:
// findText() gives -1 for an unknown one, and Enter would then have no entry to choose.
void chooseZoom(TCF_Preview7 &w, const QString &item)
{
    QComboBox *combo = w.AdrockComboBox1;
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(combo->model()->index(combo->findText(item), 0));
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace

class tst_Preview7 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void executeShowsTheReportModally();
    void generatesOncePerShowing();
    void enterGoesToTheTypedPage();
    void leavingTheBoxGoesToTheTypedPage();
    void pageBeyondTheLastShowsTheLast();
    void pageThatIsNotWholeKeepsThePage();
    void ctrlHomeAndCtrlEnd();
    void pageButtonsUpdateTheBox();
    void scrollingKeysCrossPages();
    void escClosesFromAnywhere_data();
    void escClosesFromAnywhere();
    void ctrlPPrints();
    void zoomList_data();
    void zoomList();
    void normalSizeEqualsHundredPercent();
    void generationErrorTriesAgainOnNextFocus();
    void escClosesAnOpenListOnly();
    void pageBoxTakesTheDigitsOfTheLastPage_data();
    void pageBoxTakesTheDigitsOfTheLastPage();
    void zoomGroupKeepsItsWidth();
    void imprimePrintsToAPdfFileThroughTheDialog();
    void cancelledPrintDialogPrintsNothing();
    void withoutPrinterASaveDialogTakesThePdf_data();
    void withoutPrinterASaveDialogTakesThePdf();
};

void tst_Preview7::initTestCase()
{
    // The comma matters to the page box too: pageThatIsNotWholeKeepsThePage() expects it in the
    // pasted text and in the message.
    ui::RegionalSettings::setDecimalSeparator(QLatin1Char(','));
    ui::RegionalSettings::setThousandSeparator(QLatin1Char('.'));
}

void tst_Preview7::cleanupTestCase()
{
    ui::RegionalSettings::resetToSystem();
}

void tst_Preview7::executeShowsTheReportModally()
{
    PagedReport paged(4);
    TCF_Preview7 w;
    bool checked = false;
    // Execute() does not return while the window is open, so the checks run from inside its event
    // loop; the second lambda holds them back until the report has been generated.
    forms::test::whenModal(
        [&](QWidget *modal) {
            // Built first because a failed check returns from the lambda at once; the window must
            // close on that way out too, or Execute() would never return.
            forms::test::CloseOnExit closer(modal);
            QCOMPARE(modal, &w);
            QCOMPARE(w.windowTitle(), QStringLiteral("Visualização"));
            QVERIFY(w.windowState() & Qt::WindowMaximized);
            QVERIFY(w.executed());
            QVERIFY(w.NumEdit1->hasFocus());
            QCOMPARE(w.ppViewer1->pageCount(), 4);
            QCOMPARE(w.L_Status->text(), QStringLiteral("Página 1 de 4"));
            QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
            // Set last, so it stays false if a check above failed or the lambda never ran.
            checked = true;
        },
        [&](QWidget *) { return w.executed(); });
    w.Execute(paged.report);
    QVERIFY(checked);
    QVERIFY(!w.isVisible());
    QCOMPARE(paged.generations, 1);
}

// Brings the focus back to the page box by shortcut, by a zoom choice and by Tab, and expects one
// generation in all; hiding and showing the window allows the next.
void tst_Preview7::generatesOncePerShowing()
{
    OpenPreview p(5);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QCOMPARE(p.paged.generations, 1);
    QVERIFY(p.window.NumEdit1->hasFocus());

    // Ctrl+Z to the zoom list, Ctrl+G back to the page box.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(p.window.AdrockComboBox1->hasFocus());
    QTest::keyClick(p.window.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(p.window.NumEdit1->hasFocus());
    // A zoom choice puts the focus in the page box again.
    chooseZoom(p.window, QStringLiteral("50%"));
    QTRY_VERIFY(p.window.NumEdit1->hasFocus());
    // Leaving and re-entering the box.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Tab);
    QVERIFY(!p.window.NumEdit1->hasFocus());
    // Sent to whichever widget has the focus now, so the step does not depend on what follows the
    // box in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(p.window.NumEdit1->hasFocus());
    QCOMPARE(p.paged.generations, 1);

    // The next showing generates it again.
    p.window.hide();
    QVERIFY(p.show());
    // Waits for the count instead of executed(), which was already true in the first showing and
    // would prove nothing new.
    QTRY_COMPARE(p.paged.generations, 2);
    QVERIFY(p.window.executed());
}

void tst_Preview7::enterGoesToTheTypedPage()
{
    // Twelve pages, because the box takes as many typed digits as the last page number has: with
    // nine or fewer, "11" could not be typed.
    OpenPreview p(12);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    // The page number is selected from the start, so the typed digits replace it instead of
    // joining it.
    QCOMPARE(p.window.NumEdit1->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("11"));
    // Created after the digits were typed, so the one beep counted below belongs to Enter.
    QSignalSpy beeps(p.window.NumEdit1, &forms::TNumEdit::beeped);
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.page(), 11);
    QCOMPARE(p.box(), QStringLiteral("11"));
    QVERIFY(p.window.NumEdit1->hasFocus());
    // The Enter character itself reaches the box, which refuses it.
    QCOMPARE(beeps.count(), 1);
}

void tst_Preview7::leavingTheBoxGoesToTheTypedPage()
{
    OpenPreview p(12);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("7"));
    // Leaving the box commits the page just as Enter does.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Tab);
    QVERIFY(p.window.AdrockComboBox1->hasFocus());
    QCOMPARE(p.page(), 7);
    // Without the focus the box shows its formatted text, and a page number has no decimals: 7,
    // not 7,00.
    QCOMPARE(p.window.NumEdit1->formattedText(), QStringLiteral("7"));
}

void tst_Preview7::pageBeyondTheLastShowsTheLast()
{
    OpenPreview p(16);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    // 99 can be typed since 16 has two digits too: the box limits the length, and the jump brings
    // the number down to the last page.
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("99"));
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.page(), 16);
    QCOMPARE(p.box(), QStringLiteral("16"));
    // Again from the last page: the box says where the viewer is.
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("50"));
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.page(), 16);
    QCOMPARE(p.box(), QStringLiteral("16"));
    // Page 0 shows the first page.
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("0"));
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.page(), 1);
}

void tst_Preview7::pageThatIsNotWholeKeepsThePage()
{
    OpenPreview p(6);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    // Moves off page 1 first, so that staying on page 3 can be told from falling back to the
    // start.
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("3"));
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.page(), 3);
    // Pasted text can carry letters and decimal separators; the box reads
    // 1,5 from it.
    QGuiApplication::clipboard()->setText(QStringLiteral("a1,5,0"));
    p.window.NumEdit1->selectAll();
    // Six pages allow one typed digit, yet all six characters come in: the limit holds for typing,
    // not for pasting.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p.box(), QStringLiteral("a1,5,0"));
    // Must exist before Enter is pressed, to catch the message.
    ui::MessageRecorder messages;
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Return);
    QCOMPARE(messages.count(), 1);
    // The "a" and the second comma are skipped, which leaves 1,50; the message shows it as 1,5 and
    // the page stays.
    QCOMPARE(messages.last().text, QStringLiteral("'1,5' is not a valid integer value"));
    QCOMPARE(p.page(), 3);
}

void tst_Preview7::ctrlHomeAndCtrlEnd()
{
    OpenPreview p(8);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QTest::keyClick(p.window.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(p.page(), 8);
    QCOMPARE(p.box(), QStringLiteral("8"));
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(p.page(), 1);
    QCOMPARE(p.box(), QStringLiteral("1"));
    // With Shift as well it is the plain Home scrolling key: no page command.
    p.window.ppViewer1->gotoPage(4);
    p.window.ppViewer1->setVerticalPosition(200);
    // The page command would go to page 1; the scrolling key goes to the top of page 4.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(p.page(), 4);
    QCOMPARE(p.window.ppViewer1->verticalPosition(), 0);
    QTest::keyClick(p.window.NumEdit1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(p.page(), 4);
}

void tst_Preview7::pageButtonsUpdateTheBox()
{
    OpenPreview p(5);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    // Each step starts from the page the one before left: 1 to 2 (next), to 5 (last), to 4
    // (prior), to 1 (first). Another order needs other page numbers.
    const struct
    {
        QToolButton *button;
        int page;
    } steps[] = {{p.window.SpeedButton5, 2},
                 {p.window.SpeedButton6, 5},
                 {p.window.SpeedButton4, 4},
                 {p.window.SpeedButton3, 1}};
    for (const auto &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        QCOMPARE(p.page(), s.page);
        QCOMPARE(p.window.NumEdit1->Value(), double(s.page));
        QCOMPARE(p.window.L_Status->text(), QStringLiteral("Página %1 de 5").arg(s.page));
    }
}

void tst_Preview7::scrollingKeysCrossPages()
{
    OpenPreview p(3);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    report::Viewer *v = p.window.ppViewer1;
    // The lowest scroll position: the page's height less the part in view. If it were 0, the top
    // would also be the bottom and the keys below could not be told apart.
    const int bottom = v->verticalRange() - v->visibleHeight();
    QVERIFY2(bottom > 0, "the page must be taller than the view");
    forms::TNumEdit *box = p.window.NumEdit1;

    // The keys go to the page box, which keeps the focus, while the viewer is what scrolls.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(v->verticalPosition(), v->verticalIncrement());
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(v->verticalPosition(), bottom);
    // Page Down at the bottom shows the next page from its top.
    QTest::keyClick(box, Qt::Key_PageDown);
    QCOMPARE(p.page(), 2);
    QCOMPARE(v->verticalPosition(), 0);
    // Page Up at the top shows the prior page from its bottom.
    QTest::keyClick(box, Qt::Key_PageUp);
    QCOMPARE(p.page(), 1);
    QCOMPARE(v->verticalPosition(), bottom);
    // Home and End move within the page; crossing to another page is left to Page Up and Page Down
    // at its edges.
    QTest::keyClick(box, Qt::Key_Home);
    QCOMPARE(v->verticalPosition(), 0);
    QCOMPARE(p.page(), 1);
}

void tst_Preview7::escClosesFromAnywhere_data()
{
    // Object names, looked up with findChild(), so the window's controls must carry them.
    QTest::addColumn<QString>("control");
    QTest::newRow("page box") << "NumEdit1";
    QTest::newRow("zoom list") << "AdrockComboBox1";
    QTest::newRow("viewer") << "ppViewer1";
}

void tst_Preview7::escClosesFromAnywhere()
{
    QFETCH(QString, control);
    OpenPreview p(2);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    auto *target = p.window.findChild<QWidget *>(control);
    QVERIFY(target);
    // The viewer is made of several widgets and its focus belongs in the scroll area inside it, so
    // the key is sent there.
    QWidget *focus = target;
    if (auto *viewer = qobject_cast<report::Viewer *>(target))
        focus = viewer->findChildren<QAbstractScrollArea *>().value(0);
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(!p.window.isVisible());
}

void tst_Preview7::ctrlPPrints()
{
    OpenPreview p(2);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QString dialog;
    // Notes the dialog's class and closes it at once; left open, it would hold up the key click
    // below.
    forms::test::whenModal([&](QWidget *modal) {
        dialog = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    QTest::keyClick(p.window.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(!dialog.isEmpty());
    QVERIFY(qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()) == nullptr);
    // Part of the name is enough, so that a class derived from the print dialog passes too.
    QVERIFY2(dialog.contains(QLatin1String("PrintDialog")), qPrintable(dialog));
}

void tst_Preview7::zoomList_data()
{
    QTest::addColumn<QString>("item");
    // An int, so that item() results and the viewer's enum can be compared after a plain cast.
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("percent"); // -1: whatever the window's size gives
    QTest::newRow("page width") << "Largura da Página" << int(Zoom::PageWidth) << -1;
    QTest::newRow("whole page") << "Página Inteira" << int(Zoom::WholePage) << -1;
    // The same state as the entry "100%", as normalSizeEqualsHundredPercent() checks in detail.
    QTest::newRow("normal size") << "Tamanho Normal" << int(Zoom::Percentage) << 100;
    // The viewer keeps a percentage within 25 to 250.
    QTest::newRow("10%") << "10%" << int(Zoom::Percentage) << 25;
    QTest::newRow("25%") << "25%" << int(Zoom::Percentage) << 25;
    QTest::newRow("75%") << "75%" << int(Zoom::Percentage) << 75;
    QTest::newRow("150%") << "150%" << int(Zoom::Percentage) << 150;
}

void tst_Preview7::zoomList()
{
    QFETCH(QString, item);
    QFETCH(int, setting);
    QFETCH(int, percent);
    OpenPreview p(2);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    if (item == QStringLiteral("Largura da Página"))
        chooseZoom(p.window, QStringLiteral("50%")); // away from the start first
    // Puts the focus in the list on purpose, so that finding it in the page box afterwards shows
    // that the choice moved it.
    p.window.AdrockComboBox1->setFocus();
    QTRY_VERIFY(p.window.AdrockComboBox1->hasFocus());
    chooseZoom(p.window, item);
    QCOMPARE(int(p.window.ppViewer1->zoomSetting()), setting);
    if (percent >= 0)
        QCOMPARE(p.window.ppViewer1->zoomPercentage(), percent);
    QTRY_VERIFY(p.window.NumEdit1->hasFocus());
    // The focus came back to the page box, but the report had already been generated for this
    // showing.
    QCOMPARE(p.paged.generations, 1);
}

void tst_Preview7::normalSizeEqualsHundredPercent()
{
    OpenPreview p(2);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    report::Viewer *v = p.window.ppViewer1;
    chooseZoom(p.window, QStringLiteral("Tamanho Normal"));
    // Setting, percentage and both scroll ranges together, so that a difference in layout shows
    // even where the percentage agrees.
    const auto normal = std::make_tuple(v->zoomSetting(), v->zoomPercentage(), v->verticalRange(),
                                        v->horizontalRange());
    const QImage normalImage = v->grab().toImage();
    // Goes to another size in between; otherwise "100%" could do nothing and still match the
    // earlier image.
    chooseZoom(p.window, QStringLiteral("Página Inteira"));
    QVERIFY(v->grab().toImage() != normalImage);
    chooseZoom(p.window, QStringLiteral("100%"));
    QCOMPARE(std::make_tuple(v->zoomSetting(), v->zoomPercentage(), v->verticalRange(),
                             v->horizontalRange()),
             normal);
    QCOMPARE(v->grab().toImage(), normalImage);
}

void tst_Preview7::generationErrorTriesAgainOnNextFocus()
{
    OpenPreview p(3);
    // Makes the first generation fail; the one after it succeeds.
    p.paged.failures = 1;
    ui::MessageRecorder messages;
    QVERIFY(p.show());
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages.last().text,
             QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação"));
    // A failed generation still counts in generations but leaves executed() false, which is what
    // lets the next focus try again.
    QVERIFY(!p.window.executed());
    QCOMPARE(p.paged.generations, 1);

    // The next time the page box receives the focus.
    QTest::keyClick(p.window.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(p.window.AdrockComboBox1->hasFocus());
    // Moving to the zoom list does not start a generation; that needs the focus in the page box.
    QCOMPARE(p.paged.generations, 1);
    QTest::keyClick(p.window.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    // Checked without waiting: the report is generated while the shortcut is being handled.
    QVERIFY(p.window.executed());
    QCOMPARE(p.paged.generations, 2);
    QCOMPARE(p.window.ppViewer1->pageCount(), 3);
    QCOMPARE(messages.count(), 1);
}

void tst_Preview7::escClosesAnOpenListOnly()
{
    OpenPreview p(2);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QComboBox *zoom = p.window.AdrockComboBox1;
    zoom->setFocus();
    QTRY_VERIFY(zoom->hasFocus());
    zoom->showPopup();
    QTRY_VERIFY(zoom->view()->isVisible());
    // Sent to the list, which has the keyboard while it is open, and not to the combo box.
    QTest::keyClick(zoom->view(), Qt::Key_Escape);
    QTRY_VERIFY(!zoom->view()->isVisible());
    // Gives delayed events time to run, so that a window closing late would be noticed.
    QTest::qWait(50);
    QVERIFY(p.window.isVisible());
    // Closing the list with Esc is not a choice, so the zoom stays as it was.
    QCOMPARE(zoom->currentText(), QStringLiteral("Largura da Página"));
    // with the list closed, Esc closes the window as before
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_Escape);
    QVERIFY(!p.window.isVisible());
}

void tst_Preview7::pageBoxTakesTheDigitsOfTheLastPage_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    // The limit is the number of digits in the page count: 6 has one, so of "123" just the 1 is
    // taken.
    QTest::newRow("6 pages") << 6 << "123"
                             << "1";
    QTest::newRow("12 pages") << 12 << "123"
                              << "12";
    // Length counts, not value: 987 is accepted in a report of 120 pages, and going there is
    // settled later by Enter or by leaving the box.
    QTest::newRow("120 pages") << 120 << "98765"
                               << "987";
}

void tst_Preview7::pageBoxTakesTheDigitsOfTheLastPage()
{
    QFETCH(int, pages);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    OpenPreview p(pages);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QTest::keyClicks(p.window.NumEdit1, typed);
    QCOMPARE(p.box(), box);
    // a selection is replaced whatever its length
    p.window.NumEdit1->selectAll();
    QTest::keyClicks(p.window.NumEdit1, QStringLiteral("2"));
    QCOMPARE(p.box(), QStringLiteral("2"));
}

void tst_Preview7::zoomGroupKeepsItsWidth()
{
    OpenPreview p(2);
    QVERIFY(p.show());
    QVERIFY(p.window.Panel3->width() <= 138);
    QCOMPARE(p.window.AdrockComboBox1->width(), 124);
    // the open list is wide enough for its longest item
    QComboBox *zoom = p.window.AdrockComboBox1;
    int longest = 0;
    // Measured with the list's own font, in which the entries are drawn.
    for (int i = 0; i < zoom->count(); ++i)
        longest
            = std::max(longest, zoom->view()->fontMetrics().horizontalAdvance(zoom->itemText(i)));
    zoom->showPopup();
    // The list gets its final width when it opens, so it is measured once visible.
    QTRY_VERIFY(zoom->view()->isVisible());
    QVERIFY2(
        zoom->view()->viewport()->width() > longest,
        qPrintable(QStringLiteral("%1 <= %2").arg(zoom->view()->viewport()->width()).arg(longest)));
    zoom->hidePopup();
}

void tst_Preview7::imprimePrintsToAPdfFileThroughTheDialog()
{
    // Deleted with its contents when the test ends, whether it passes or fails.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preview.pdf"));
    OpenPreview p(3);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    bool answered = false;
    // Registered before the click, because the click does not return until the dialog has been
    // answered.
    forms::test::whenModal(
        [&](QWidget *modal) { answered = forms::test::printToPdfFile(modal, file); });
    QTest::mouseClick(p.window.B_Imprime, Qt::LeftButton);
    QVERIFY(answered);
    // The file has content by the time the click returns, so printing is not left to run on in the
    // background.
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(p.window.isVisible());
}

void tst_Preview7::cancelledPrintDialogPrintsNothing()
{
    OpenPreview p(3);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QString dialog;
    forms::test::whenModal([&](QWidget *modal) {
        dialog = QString::fromLatin1(modal->metaObject()->className());
        // Ends the dialog as Cancel does; the cast requires the modal widget to be a dialog.
        static_cast<QDialog *>(modal)->reject();
    });
    ui::MessageRecorder messages;
    QTest::mouseClick(p.window.B_Imprime, Qt::LeftButton);
    QVERIFY2(dialog.contains(QLatin1String("PrintDialog")), qPrintable(dialog));
    // Cancelling is no error, so no message may appear.
    QCOMPARE(messages.count(), 0);
    QVERIFY(p.window.isVisible());
    // the window is ready: the next page command works
    QTest::mouseClick(p.window.SpeedButton5, Qt::LeftButton);
    QCOMPARE(p.page(), 2);
}

void tst_Preview7::withoutPrinterASaveDialogTakesThePdf_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

// The road of a Windows machine without printers, whose print dialog would
// refuse the PDF printer and return as if cancelled.
void tst_Preview7::withoutPrinterASaveDialogTakesThePdf()
{
    QFETCH(bool, accept);
    // Comes before the switch is set, so a skipped run has nothing to restore.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has printers");
    forms::ReportPrinting::setSaveDialogWithoutPrinter(true);
    // The switch is static and would reach later tests; the guard resets it even when a failed
    // check returns early.
    const auto restore
        = qScopeGuard([] { forms::ReportPrinting::setSaveDialogWithoutPrinter(false); });
    QTemporaryDir dir;
    // Has a space and no ending, so the test also shows that ".pdf" is added to the typed name.
    const QString file = dir.filePath(QStringLiteral("sem impressora"));
    OpenPreview p(3);
    QVERIFY(p.show());
    QTRY_VERIFY(p.window.executed());
    QString dialog;
    QString offered;
    forms::test::whenModal([&](QWidget *modal) {
        dialog = modal->objectName();
        auto *save = qobject_cast<QFileDialog *>(modal);
        // Any other dialog is rejected too, so the click returns and the check of the dialog's
        // name reports it instead of the test hanging.
        if (!save || !accept) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        // Read before selectFile() replaces the suggestion.
        offered = save->selectedFiles().value(0);
        save->selectFile(file);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
        // virtual, the file dialog's own version still runs.
        static_cast<QDialog *>(save)->accept(); // Save, as a person presses it
    });
    ui::MessageRecorder messages;
    QTest::mouseClick(p.window.B_Imprime, Qt::LeftButton);
    QCOMPARE(dialog, QStringLiteral("PdfFileDialog"));
    QCOMPARE(messages.count(), 0);
    QVERIFY(p.window.isVisible());
    if (accept) {
        // the suggested name is the document's, and the typed name gets ".pdf"
        QVERIFY2(offered.endsWith(QLatin1String(".pdf")), qPrintable(offered));
        QFile pdf(file + QStringLiteral(".pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The signature at the start of a PDF file, so a file that was merely created does not
        // pass.
        QVERIFY(pdf.read(5) == "%PDF-");
    } else {
        // Cancelling must leave no file at all, not even an empty one.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

QTEST_MAIN(tst_Preview7)
#include "tst_preview7.moc"
