/*
 * Drives a print form through real clicks, menu actions and key presses, and checks which handler
 * ran, for which sender and in what order. A derived window records its commands in lists, and a
 * replaceable piece of work lets a test act, throw or open the preview while a command is running.
 * Most tests turn on one rule: a command first makes the focused field leave, then runs alone, and
 * the window is ready again however the command ends. Modal windows are handled by callbacks
 * registered before the call that blocks.
 */
#include "FormsTestSupport.h"
#include "forms/C_Print_Form7.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview7.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Error.h"
#include "platform/ui/FormatSettings.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace r120;
using forms::TCF_Print_Form7;
using forms::TNumEdit;

namespace {

// A report window: its preview and print work record who asked for them.
class ReportWindow : public TCF_Print_Form7
{
public:
    QList<QObject *> previews;
    QList<QObject *> prints;
    // Field validation and commands write to the same list, so their relative order can be
    // checked.
    QStringList log;
    // Runs inside the preview command, after the sender is recorded, so a call that ends in an
    // exception is still counted.
    std::function<void(QObject *)> previewWork;
    QLineEdit *edtCodigo;
    TNumEdit *edtQuantidade;

    explicit ReportWindow(bool oneHandler = false)
    {
        edtCodigo = new QLineEdit(this);
        edtCodigo->setGeometry(10, 50, 100, 22);
        // Qt emits editingFinished when the field loses the focus, as well as on Return.
        connect(edtCodigo, &QLineEdit::editingFinished, this,
                [this] { log << QStringLiteral("validated ") + edtCodigo->text(); });
        edtQuantidade = new TNumEdit(this);
        edtQuantidade->setGeometry(10, 80, 100, 22);
        // Sends the print button to the preview handler. The sender is passed on, so the previews
        // list still tells which button was clicked.
        if (oneHandler)
            setOnClick(B_Imprime, [this](QObject *s) { B_VisualizaClick(s); });
    }

    void B_VisualizaClick(QObject *Sender) override
    {
        previews << Sender;
        log << QStringLiteral("preview");
        // An empty std::function throws when called, and most tests set no work.
        if (previewWork)
            previewWork(Sender);
    }
    void B_ImprimeClick(QObject *Sender) override
    {
        prints << Sender;
        log << QStringLiteral("print");
    }
};

} // namespace

class tst_PrintForm7 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void toolBar();
    void buttonsRunTheDerivedHandlers();
    void secondCommandWhileOneRuns();
    void clickAfterTheCommandEndedRuns();
    void menuItemsClickTheButtons();
    void menuShortcutsActWhereAttached();
    void silentAbortLeavesTheWindowReady();
    void errorIsShownAndLeavesTheWindowReady();
    void focusedFieldLeavesFirst();
    void fieldThatKeepsTheFocusStopsTheCommand();
    void oneHandlerForBothButtons();
    void handlerSetAfterCreationReplacesTheGuard();
    void sairEndsTheModalShowing();
    void setUpShowsThePrintDialog();
    void previewShowsTheReportModally();
};

void tst_PrintForm7::initTestCase()
{
    ui::FormatSettings::setDecimalSeparator(QLatin1Char(','));
    ui::FormatSettings::setThousandSeparator(QLatin1Char('.'));
}

void tst_PrintForm7::cleanupTestCase()
{
    ui::FormatSettings::resetToSystem();
}

void tst_PrintForm7::toolBar()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Relatorio"));
    QCOMPARE(w.size(), QSize(481, 199));
    // The expected positions fit together: 5 + 65 = 70 is where the second button starts, and 70 +
    // 65 = 135 is the separator's left edge, which leaves 8 pixels before B_Sair at 143.
    const struct
    {
        QToolButton *button;
        const char *caption;
        const char *hint;
        int left;
    } buttons[] = {{w.B_Visualiza, "&Visualiza", "Exibir o relatório em vídeo", 5},
                   {w.B_Imprime, "&Imprime", "Imprimir o relatório", 70},
                   {w.B_Sair, "&Sair", "Fechar a janela", 143}};
    for (const auto &b : buttons) {
        QCOMPARE(b.button->text(), QString::fromUtf8(b.caption));
        QCOMPARE(b.button->toolTip(), QString::fromUtf8(b.hint));
        QCOMPARE(b.button->geometry().left(), b.left);
        QCOMPARE(b.button->size(), QSize(65, 26));
        // A click therefore does not move the focus by itself; the window has to make the edited
        // field leave, as focusedFieldLeavesFirst checks.
        QCOMPARE(b.button->focusPolicy(), Qt::NoFocus);
        QVERIFY(b.button->font().bold());
    }
    QCOMPARE(w.Template_Separator2->geometry().left(), 135);
    // QMenu counts a separator as an action too.
    QCOMPARE(w.Print_PopupMenu->actions().size(), 4);
    QCOMPARE(w.Imprime1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(w.Sair1->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
}

void tst_PrintForm7::buttonsRunTheDerivedHandlers()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    QCOMPARE(w.previews, QList<QObject *>({w.B_Visualiza}));
    QCOMPARE(w.prints, QList<QObject *>({w.B_Imprime}));
    QVERIFY(!w.commandRunning());
}

void tst_PrintForm7::secondCommandWhileOneRuns()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool runningInside = false;
    // The timer is queued with no delay and fires during the 20 ms wait, while the outer command
    // is still on the stack. Both buttons and the menu item are tried, so each way in has to
    // respect the running command.
    w.previewWork = [&](QObject *) {
        runningInside = w.commandRunning();
        // Clicks handled while the command lets the application process
        // its messages, as a slow report does.
        QTimer::singleShot(0, &w, [&] {
            QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
            QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
            w.Imprime1->trigger();
        });
        QTest::qWait(20);
    };
    ui::MessageRecorder messages;
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QVERIFY(runningInside);
    // Only the outer click is recorded; the nested ones are dropped, not queued for later.
    QCOMPARE(w.previews.size(), 1);
    QCOMPARE(w.prints.size(), 0);
    QCOMPARE(messages.count(), 0); // ignored without a message
    QVERIFY(!w.commandRunning());
}

void tst_PrintForm7::clickAfterTheCommandEndedRuns()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The counterpart of the test above: here the work returns at once without handling events, so
    // the queued click comes when no command is running.
    w.previewWork = [&](QObject *) {
        // Queued now, handled after the command returns.
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.B_Imprime, Qt::LeftButton); });
    };
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    // Still 0, because control has not been back to the event loop; the next line runs it until
    // the click arrives.
    QCOMPARE(w.prints.size(), 0);
    QTRY_COMPARE(w.prints.size(), 1);
}

void tst_PrintForm7::menuItemsClickTheButtons()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Visualiza1->trigger();
    w.Imprime1->trigger();
    // The recorded sender is the button and not the menu action, so a handler that looks at its
    // sender sees the same object by either route.
    QCOMPARE(w.previews, QList<QObject *>({w.B_Visualiza}));
    QCOMPARE(w.prints, QList<QObject *>({w.B_Imprime}));
    w.Sair1->trigger();
    QVERIFY(!w.isVisible());
}

void tst_PrintForm7::menuShortcutsActWhereAttached()
{
    ReportWindow w;
    w.show();
    // Key presses and hasFocus depend on an active window; being exposed is not enough.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtQuantidade->setFocus();
    QTRY_VERIFY(w.edtQuantidade->hasFocus());
    // Not attached: the shortcut does nothing.
    QTest::keyClick(w.edtQuantidade, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w.previews.size(), 0);

    w.attachPopupMenu(w.edtCodigo);
    QCOMPARE(w.edtCodigo->contextMenuPolicy(), Qt::CustomContextMenu);
    w.edtCodigo->setFocus();
    QTRY_VERIFY(w.edtCodigo->hasFocus());
    QTest::keyClick(w.edtCodigo, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w.previews, QList<QObject *>({w.B_Visualiza}));
    // Elsewhere in the window it does not act.
    w.edtQuantidade->setFocus();
    QTRY_VERIFY(w.edtQuantidade->hasFocus());
    QTest::keyClick(w.edtQuantidade, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(w.prints.size(), 0);
}

void tst_PrintForm7::silentAbortLeavesTheWindowReady()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The exception has to be absorbed before it gets back to the click, and the running state has
    // to be cleared on that path too. The second click shows this: were the state left set, it
    // would be ignored and the count would stay at 1.
    w.previewWork = [](QObject *) { throw ui::SilentAbort(); };
    ui::MessageRecorder messages;
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QVERIFY(!w.commandRunning());
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(w.previews.size(), 2);
    QCOMPARE(messages.count(), 0);
}

void tst_PrintForm7::errorIsShownAndLeavesTheWindowReady()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Unlike a silent abort, this error must reach the user once, with its text unchanged.
    w.previewWork
        = [](QObject *) { throw ui::Error(QStringLiteral("ORA-00942: tabela não existe")); };
    // Created before the click, so that it is in place when the message is shown.
    ui::MessageRecorder messages;
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().text, QStringLiteral("ORA-00942: tabela não existe"));
    QVERIFY(!w.commandRunning());
    // Clears the work, so the second preview ends normally. The count of 2 includes the one that
    // threw.
    w.previewWork = nullptr;
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(w.previews.size(), 2);
}

void tst_PrintForm7::focusedFieldLeavesFirst()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtCodigo->setFocus();
    QTRY_VERIFY(w.edtCodigo->hasFocus());
    // The typed text stays unconfirmed until the field loses the focus, so a print that started
    // too early would work with a value not yet validated.
    QTest::keyClicks(w.edtCodigo, QStringLiteral("42"));
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    // The validation entry comes first, which proves that the focus left before the handler ran
    // and not afterwards.
    QCOMPARE(w.log, QStringList({"validated 42", "print"}));
    QVERIFY(!w.edtCodigo->hasFocus());
}

void tst_PrintForm7::fieldThatKeepsTheFocusStopsTheCommand()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    int outOfRange = 0;
    w.edtQuantidade->setMinValue(1);
    w.edtQuantidade->setMaxValue(10);
    // Counts the refusals: the field reports the bad value and keeps the focus, and that is what
    // tells the window not to run the command.
    w.edtQuantidade->OnOutOfRange = [&](QObject *) { ++outOfRange; };
    w.edtQuantidade->setFocus();
    QTRY_VERIFY(w.edtQuantidade->hasFocus());
    // One above the maximum of 10.
    w.edtQuantidade->setText(QStringLiteral("11"));

    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    QCOMPARE(outOfRange, 1);
    QCOMPARE(w.prints.size(), 0);
    QVERIFY(w.edtQuantidade->hasFocus());
    // A command stopped before its handler must not leave the window marked as busy, or the retry
    // below would be ignored.
    QVERIFY(!w.commandRunning());

    // Within 1 to 10, so the field lets go, the print runs and the refusal count stays at 1.
    w.edtQuantidade->setText(QStringLiteral("5"));
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    QCOMPARE(w.prints.size(), 1);
    QCOMPARE(outOfRange, 1);
}

void tst_PrintForm7::oneHandlerForBothButtons()
{
    ReportWindow w(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(w.previews, QList<QObject *>({w.B_Imprime, w.B_Visualiza}));
    QVERIFY(w.prints.isEmpty());
    // Still guarded: a click inside the command is ignored.
    w.previewWork = [&](QObject *) {
        // The limit keeps a failure finite. The list already holds two entries; the outer click
        // makes it three, and the nested click is ignored. Without the guard it would grow to five
        // and stop there, failing the comparison instead of recursing without end.
        if (w.previews.size() < 5)
            QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    };
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(w.previews.size(), 3);
}

void tst_PrintForm7::handlerSetAfterCreationReplacesTheGuard()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QObject *> senders;
    // setOnClick from outside replaces the whole click action, including the check for a running
    // command and the call to B_ImprimeClick. The nested click thus enters at once: the first call
    // makes the list 1 long and clicks, the second makes it 2 and does not.
    w.setOnClick(w.B_Imprime, [&](QObject *s) {
        senders << s;
        if (senders.size() == 1)
            QTest::mouseClick(w.B_Imprime, Qt::LeftButton); // no guard now
    });
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    QCOMPARE(senders.size(), 2);
    QVERIFY(w.prints.isEmpty());
}

void tst_PrintForm7::sairEndsTheModalShowing()
{
    ReportWindow w;
    // Registered before exec, which blocks until the callback has clicked B_Sair.
    forms::test::whenModal([&](QWidget *modal) {
        QCOMPARE(modal, &w);
        QTest::mouseClick(w.B_Sair, Qt::LeftButton);
    });
    // Leaving by B_Sair gives the caller of exec the same result as a cancelled dialog.
    QCOMPARE(w.exec(), int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
    // Shown modelessly, Sair hides the window; the object lives on.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.B_Sair, Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void tst_PrintForm7::setUpShowsThePrintDialog()
{
    ReportWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString shown;
    bool pageRange = false;
    forms::test::whenModal([&](QWidget *modal) {
        // Null if some other window came up; the class name kept in shown then appears in the
        // failure message.
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        shown = QString::fromLatin1(modal->metaObject()->className());
        pageRange = dialog && dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        // Lets the blocked B_ConfiguraClick return.
        modal->close();
    });
    w.B_ConfiguraClick(&w);
    QVERIFY2(pageRange, qPrintable(shown));
    // The accessor and a search by object name must lead to the same dialog, so the name is part
    // of what is tested.
    QCOMPARE(w.PrintDialog1(), w.findChild<QPrintDialog *>(QStringLiteral("PrintDialog1")));
    // The second close button of derived windows.
    w.ToolButton6Click(&w);
    QVERIFY(!w.isVisible());
}

void tst_PrintForm7::previewShowsTheReportModally()
{
    forms::test::PagedReport paged(5);
    ReportWindow w;
    w.previewWork = [&](QObject *sender) { w.Preview(sender, paged.report); };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Turns null when the preview is destroyed, which lets the end of the test tell a closed
    // window from a deleted one.
    QPointer<forms::TCF_Preview7> shown;
    int pages = 0;
    forms::test::whenModal(
        [&](QWidget *modal) {
            // A failing QCOMPARE or QVERIFY returns from the lambda early. Tying the close to the
            // scope ends the modal loop on that path too.
            forms::test::CloseOnExit closer(modal);
            shown = forms::CF_Preview7;
            QCOMPARE(modal, shown.data());
            QVERIFY(w.commandRunning());
            QVERIFY(shown->executed());
            pages = shown->ppViewer1->pageCount();
        },
        [](QWidget *modal) {
            // The callback waits for this condition, so the pages are not counted before the
            // preview has executed.
            auto *preview = qobject_cast<forms::TCF_Preview7 *>(modal);
            return preview && preview->executed();
        });
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    QCOMPARE(pages, 5);
    // Showing the preview must generate the report once, not again for display.
    QCOMPARE(paged.generations, 1);
    QVERIFY(!w.commandRunning());
    // Released once the pending deletions are delivered.
    QVERIFY(shown);
    // Deferred deletions wait for an event loop, so they are delivered by hand. Before this the
    // closed preview still exists; afterwards both the guarded pointer and the global CF_Preview7
    // must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shown);
    QVERIFY(!forms::CF_Preview7);
}

QTEST_MAIN(tst_PrintForm7)
#include "tst_printform7.moc"
