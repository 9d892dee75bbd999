/*
 * Tests a report window by driving the built library through its exports inside a running
 * QApplication. For a test case, init() builds a fresh plant database, start() loads the library,
 * fixes the clocks and connects, and cleanup() releases things in the reverse order. A case then
 * opens the window with report(), finds controls by object name, clicks them, and judges the
 * outcome by the PDF text, the recorded messages and the rows left in KORVA.CLAUSULA_IN. Modal
 * dialogs block the click that opens them, so a polling timer that answers the dialog must be
 * armed before that click.
 */
#include "library/LoadedLibrary.h"
#include "platform/db/DateTime.h"
#include "support/ToolOutput.h"
#include "support/TwoChamberPlant.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

// The R120 window end to end: the built library loaded as a host loads it,
// its exports called, the window and its dialogs found by object name among
// the application's windows and driven with real clicks. Message boxes are
// answered and recorded by the library's test hooks; the development
// server's clock and the computer's clock, as the export reads it, are
// fixed by them too.

namespace {

using F = PlantFixture;

// Windows are recognised by this object name, both in the list of top-level widgets and as the
// active modal widget.
const QString windowName = QStringLiteral("F_RDisponibilidadeQuartos");
// This text and pieceMessage are compared letter for letter with what the library reports, accents
// and punctuation included.
const QString clockMessage
    = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
const QString pieceMessage
    = QStringLiteral("Ao marcar \"Filtrar Tipo Peça\", é obrigatório marcarao menos uma das "
                     "opções: Traseiro, Ponta de Agulha ou Dianteiro.");
// Times are counted in days, so 0.5 is twelve hours after the start of the day.
constexpr double noon = F::Day + 0.5;
constexpr double oneSecond = 1.0 / 86400.0;
// Three hours are 3/24 of a day, which is 0.125.
constexpr double threeHours = 0.125;

// The library's test hooks, looked up in the loaded library.
class Hooks
{
public:
    // Takes a handle on a library that is already loaded and looks up the hook functions in it. A
    // LoadedLibrary must therefore exist first; without one the function pointers stay null and
    // isValid() is false.
    Hooks()
    {
        // RTLD_NOLOAD never loads the library: it gives null when the library is not resident.
        // When it is, the call adds a reference that the destructor has to give back.
        m_handle = dlopen(R120_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (!m_handle)
            return;
        m_record = reinterpret_cast<void (*)(int)>(dlsym(m_handle, "r120_test_record_messages"));
        m_take = reinterpret_cast<const char *(*)()>(dlsym(m_handle, "r120_test_take_messages"));
        m_clocks
            = reinterpret_cast<void (*)(double, double)>(dlsym(m_handle, "r120_test_set_clocks"));
        m_printFile
            = reinterpret_cast<void (*)(const char *)>(dlsym(m_handle, "r120_test_set_print_file"));
        m_previewTexts
            = reinterpret_cast<const char *(*)()>(dlsym(m_handle, "r120_test_preview_texts"));
    }
    ~Hooks()
    {
        // While this reference is held, dlclose elsewhere cannot remove the library from the
        // process. Tests that check the unloading therefore reset m_hooks first.
        if (m_handle)
            dlclose(m_handle);
    }
    Hooks(const Hooks &) = delete;
    Hooks &operator=(const Hooks &) = delete;

    // True only when the five functions were found. The methods below call through the pointers
    // without checking them, so this has to be asked first.
    bool isValid() const { return m_record && m_take && m_clocks && m_printFile && m_previewTexts; }
    void recordMessages() { m_record(1); }
    QStringList takeMessages()
    {
        const QString text = QString::fromUtf8(m_take());
        // Splitting an empty string would give a list with one empty entry, so no messages must be
        // turned into an empty list explicitly. The comparisons with QStringList() depend on it.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Both values are in days, like noon; the first stands for the server's clock, the second for
    // the computer's. NaN for both is what the tests pass before they let the library go.
    void setClocks(double server, double local) { m_clocks(server, local); }
    // The UTF-8 bytes are a temporary that lives until the call returns.
    void setPrintFile(const QString &file) { m_printFile(file.toUtf8().constData()); }
    // Pages come separated by form feeds and the texts of a page by line feeds. The value "<no
    // document>" means that there is no preview content yet.
    QString previewTexts() { return QString::fromUtf8(m_previewTexts()); }

private:
    void *m_handle = nullptr;
    void (*m_record)(int) = nullptr;
    const char *(*m_take)() = nullptr;
    void (*m_clocks)(double, double) = nullptr;
    void (*m_printFile)(const char *) = nullptr;
    const char *(*m_previewTexts)() = nullptr;
};

// Collects the top-level widgets with the window's object name, hidden ones included, since a
// closed modeless window still exists. An entry is null if a widget of that name is no QDialog,
// which is why visibleReportWindow() tests the pointer.
QList<QDialog *> reportWindows()
{
    QList<QDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == windowName)
            found << qobject_cast<QDialog *>(w);
    }
    return found;
}

QDialog *visibleReportWindow()
{
    for (QDialog *w : reportWindows()) {
        if (w && w->isVisible())
            return w;
    }
    return nullptr;
}

// Searches the whole tree below the window, not just its direct children. The result is null when
// the window is null, when the name is absent, or when the object is of another type, so a
// non-null child<QLineEdit> also proves the kind of control.
template<typename T> T *child(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

// Owns the polling timers below; each test case's cleanup stops the ones
// still waiting, so none runs later with the references of a finished case.
QObject &pendingWatches()
{
    static QObject owner;
    return owner;
}

// Polls every 10 ms from the event loop and runs `action` once `ready` holds.
// The action runs from a timer and returns at once: it must never wait in a
// nested loop of its own, since the code it waits for may be the one that
// let this timer fire (a report's generation lets events through between
// pages).
void whenReady(std::function<bool()> ready, std::function<void()> action)
{
    // The pointer, ready and action are copied into the connection, so they outlive this call.
    // What the two functions captured by reference must itself still be alive when the timer
    // fires.
    auto *timer = new QTimer(&pendingWatches());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
        if (!ready())
            return;
        // Stopped before the action runs, because an action that lets events through would
        // otherwise be started again by the next tick.
        timer->stop();
        // The timer's own signal is being handled here and the running lambda belongs to that
        // connection, so the deletion has to wait for the event loop.
        timer->deleteLater();
        action();
    });
    // The first check comes after one interval, so the caller can go on to the click that makes
    // the condition true.
    timer->start();
}

// Runs `action` once a modal window of that object name is active: the way
// to drive a dialog that a click or an export shows modally.
void whenModal(const QString &name, std::function<void(QWidget *)> action)
{
    whenReady(
        [name] {
            const QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->objectName() == name;
        },
        [action] { action(QApplication::activeModalWidget()); });
}

// Counts the showings of R120 windows.
class ShowCounter : public QObject
{
public:
    // A filter on the application object sees the events of the widgets before they do, so a
    // window counts even if it is shown and closed again within one export call.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == windowName)
            ++shown;
        // False lets the event go on to its receiver; the counter only watches.
        return false;
    }
};

// Turns runs of blanks and line breaks into one blank and trims the ends, so texts can be compared
// although the PDF's text and the preview's are spaced differently. The parameter is a copy
// because replace() works in place.
QString simplified(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after a test or data row. A slot ending in _data supplies the rows of the test it is
// named after. The members below are rebuilt for each run, except m_out, which is emptied instead.
class tst_ReportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void datesAreTheServersDay();
    void emptyListsMeanEveryChamber();
    void chamberCodesAreNumbers();
    void destinationIsStoredAsWritten();
    void pieceSwitchClearsThePieces();
    void piecesWriteKeySixAndTheHeader();
    void switchWithoutPieceWarnsAndTouchesNothing();
    void chamberPickerOffersUnlistedOpenedChambers();
    void chamberPickerFollowsTheLinesCompany();
    void destinationPickerAppendsTheChosenCode();
    void nonNumericChamberStopsTheRun();
    void modalFlag_data();
    void modalFlag();
    void clockCheck_data();
    void clockCheck();
    void modelessWindowsBelongToTheLibrary();
    void unloadReleasesOpenWindows();
    void databaseErrorLeavesTheWindowUsable();
    void tenThousandChamberLines();
    void typedDateIsTheRunsDate();
    void impossibleDateStopsTheCommand();
    void windowOpensOnItsFirstControl();
    void positionsAsLaidOut();
    void imprimeOpensThePrintDialog_data();
    void imprimeOpensThePrintDialog();
    void qtTextsArePortuguese();
    // Last, after the pickers and every other load/unload cycle.
    void previewShowsTheCommandsReport();

private:
    // Loads the library, connects it to the plant, answers its message
    // boxes, and fixes both clocks at noon of the slaughter day.
    void start();
    // A modeless R120 window (flag 0), shown.
    QDialog *openModeless();
    // "Imprime" to a PDF file; returns its text (empty when none was made).
    QString printToPdf(QDialog *window);
    // Runs SQL through the library rather than through the plant, and is used for inserts as well
    // as for reading. The columns of a row come joined by a vertical bar: a count of 2, a minimum
    // of 7 and a maximum of 12 read "2|7|12".
    QString sessionValue(const char *sql) { return m_lib->query(sql); }

    // The order of these three matters: members are destroyed in reverse, so the hooks' reference
    // goes before the library, and the library before the database it is connected to.
    std::unique_ptr<TwoChamberPlant> m_plant;
    std::unique_ptr<LoadedLibrary> m_lib;
    std::unique_ptr<Hooks> m_hooks;
    QTemporaryDir m_out;
};

void tst_ReportWindow::initTestCase()
{
    // Set once before the first plant and the first library load, so both find it in the
    // environment.
    qputenv("R120_ROLE_PASSWORD", "rolepw");
    QVERIFY(m_out.isValid());
}

void tst_ReportWindow::init()
{
    // Company 1: chambers 11 and 12 (a carcass of lot 1, destination MI,
    // in each) and 15 opened for the day, 13 not; company 2: chamber 14
    // opened for the day, in its own warehouse.
    m_plant = std::make_unique<TwoChamberPlant>(QList<int> {1, 2});
    TwoChamberPlant &plant = *m_plant;
    // The second warehouse has to exist before chamber 14 can be moved into it by the UPDATE
    // below; its company, 2, is what makes the chamber belong to the other company.
    plant.exec("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, "
               "DESCRICAO) VALUES (2, 2, 'Câmaras da filial')");
    // The first number is the chamber's internal id, the second the code users see: id 4 is
    // chamber 14. The UPDATE and the openings below go by the id.
    plant.chamber(3, 13);
    plant.chamber(5, 15);
    plant.chamber(4, 14);
    plant.exec("UPDATE KORVA_MAT.ENDERECO_ALMOXARIFADO SET CODIGO_ALMOXARIFADO = 2 "
               "WHERE ID_CAMARA = 4");
    // The fractions are times of day: 0.3 is 07:12 and 0.8 is 19:12, so the fixed noon falls
    // between them. Chamber 13 gets no such row, and the picker test relies on that.
    plant.opening(5, 5, F::Day + 0.3, F::Day + 0.8, 0);
    plant.opening(4, 4, F::Day + 0.3, F::Day + 0.8, 0);
    m_lib.reset();
    m_hooks.reset();
}

void tst_ReportWindow::cleanup()
{
    qDeleteAll(pendingWatches().children());
    // A case may already have released the hooks to test unloading, or may have ended before they
    // were made.
    if (m_hooks) {
        m_hooks->setClocks(std::nan(""), std::nan(""));
        m_hooks->setPrintFile(QString());
    }
    // Hooks first, since they hold a reference on the library; then the library, since it is
    // connected to the plant; the plant last.
    m_hooks.reset();
    m_lib.reset();
    m_plant.reset();
    // The directory is shared by the whole run, so its files go now and no later case can mistake
    // an old PDF for its own.
    QDir out(m_out.path());
    for (const QString &name : out.entryList(QDir::Files))
        out.remove(name);
}

void tst_ReportWindow::start()
{
    // The library must be resident before Hooks is built, because Hooks only attaches to a loaded
    // one.
    m_lib = std::make_unique<LoadedLibrary>();
    QVERIFY2(m_lib->isValid(), qPrintable(m_lib->error()));
    m_hooks = std::make_unique<Hooks>();
    QVERIFY(m_hooks->isValid());
    // Recording is switched on before the first call that could raise a message box, as nobody is
    // there to close one.
    m_hooks->recordMessages();
    // Equal clocks keep the comparison of server and computer time out of cases that are not about
    // it.
    m_hooks->setClocks(noon, noon);
    // The settings are lines of NAME=value ended by CR LF. Company 1 is the session's company, so
    // the line "Abate Bovinos" and chambers 11, 12, 13 and 15 are the ones offered by default.
    const QByteArray settings = "SERVER NAME=" + m_plant->setting().toUtf8()
        + "\r\nUSER NAME=FIXTURE\r\nPASSWORD=fixture-pw\r\nDEFAULT COMPANY=1\r\n";
    // The exports report errors as text, and an empty string means success.
    QCOMPARE(m_lib->dbSyncXE(settings), QString());
}

// Opens the window with flag 0 and returns the one that was not there before the call, or null
// when the export failed or no window was added.
QDialog *tst_ReportWindow::openModeless()
{
    // Windows share one object name and closed ones still exist, so the new one can only be told
    // apart by comparing the lists before and after.
    const QList<QDialog *> before = reportWindows();
    const QString error = m_lib->report(0);
    if (!error.isEmpty()) {
        qWarning("export failed: %s", qPrintable(error));
        return nullptr;
    }
    for (QDialog *w : reportWindows()) {
        if (!before.contains(w))
            return w;
    }
    return nullptr;
}

QString tst_ReportWindow::printToPdf(QDialog *window)
{
    const QString file = m_out.filePath(QStringLiteral("impresso.pdf"));
    // With the old file gone, a file found after the click can only come from this run. Cases that
    // print twice depend on this.
    QFile::remove(file);
    m_hooks->setPrintFile(file);
    // The click returns after the command has run, so the file can be looked for at once without
    // waiting.
    QTest::mouseClick(child<QToolButton>(window, "B_Imprime"), Qt::LeftButton);
    return QFileInfo::exists(file) ? pdfText(file) : QString();
}

void tst_ReportWindow::datesAreTheServersDay()
{
    start();
    // The computer's clock is two days ahead of the server's.
    m_hooks->setClocks(noon, noon + 2);
    QDialog *window = openModeless();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(),
             QStringLiteral("R120 - Disponibilidade de Quartos para Desossa / Expedição"));
    const QDate day = r120::db::datetime::toDate(F::Day);
    const QString dayText = day.toString(QStringLiteral("dd/MM/yyyy"));
    // Also proves that the dates are plain line edits, which the keyboard tests need.
    QVERIFY(child<QLineEdit>(window, "cxDateEditDataAbate"));
    QVERIFY(child<QLineEdit>(window, "edtDataBase"));
    QCOMPARE(child<QLineEdit>(window, "cxDateEditDataAbate")->displayText(), dayText);
    QCOMPARE(child<QLineEdit>(window, "edtDataBase")->displayText(), dayText);
    // the session's company's line first
    auto *lines = child<QComboBox>(window, "DBLookupComboBoxLinha");
    QCOMPARE(lines->count(), 2);
    QCOMPARE(lines->currentText(), QStringLiteral("Abate Bovinos"));
    QCOMPARE(child<QLabel>(window, "txtCamara")->text(), QStringLiteral("<Todas>"));
    QCOMPARE(child<QLabel>(window, "lblDestinos")->text(), QStringLiteral("<Todas>"));
    for (const char *name : {"cbTraseiro", "cbPontaAgulha", "cbDianteiro"}) {
        QVERIFY(!child<QCheckBox>(window, name)->isEnabled());
        QVERIFY(!child<QCheckBox>(window, name)->isChecked());
    }
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::emptyListsMeanEveryChamber()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    const QString text = printToPdf(window);
    QVERIFY2(!text.isEmpty(), qPrintable(m_hooks->takeMessages().join('\n')));
    QVERIFY2(text.contains("Disponibilidade de Quartos para Desossa / Expedição"),
             qPrintable(text));
    // both chambers of the line, and "<Todas>" for chambers and destinations
    QVERIFY2(text.contains("11 - Câmara 11") && text.contains("12 - Câmara 12"), qPrintable(text));
    // One "<Todas>" is expected for the chambers and one for the destinations, hence at least two.
    QVERIFY2(text.count("<Todas>") >= 2, qPrintable(text));
    // In this table key 1 holds the chamber codes and key 3 the destinations. An empty list writes
    // no row at all, so "all" is expressed by absence.
    QCOMPARE(sessionValue("SELECT COUNT(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE IN (1, 3)"),
             QStringLiteral("0"));
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::chamberCodesAreNumbers()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    // The leading zero shows that codes are stored as numbers: "07" becomes 7. The plant has no
    // chamber 7, so only chamber 12 can produce a page.
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("12\n07");
    const QString text = printToPdf(window);
    QVERIFY2(!text.isEmpty(), qPrintable(m_hooks->takeMessages().join('\n')));
    QCOMPARE(sessionValue("SELECT COUNT(*), MIN(NUMERO), MAX(NUMERO) FROM KORVA.CLAUSULA_IN "
                          "WHERE CHAVE = 1"),
             QStringLiteral("2|7|12"));
    // only chamber 12 has a page of its own (the summary lists every chamber)
    QVERIFY2(text.contains("Câmara: 12 - Câmara 12"), qPrintable(text));
    QVERIFY2(!text.contains("Câmara: 11 - Câmara 11"), qPrintable(text));
}

void tst_ReportWindow::destinationIsStoredAsWritten()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    child<QPlainTextEdit>(window, "edtDestinos")->setPlainText(" MI ");
    const QString text = printToPdf(window);
    QVERIFY2(!text.isEmpty(), qPrintable(m_hooks->takeMessages().join('\n')));
    // The brackets make the blanks on either side of the code visible in the comparison.
    QCOMPARE(sessionValue("SELECT '[' || CARACTER || ']' FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3"),
             QStringLiteral("[ MI ]"));
    // " MI " is no destination code: no chamber has a carcass for it
    QVERIFY2(!text.contains("Câmara 11") && !text.contains("Câmara 12"), qPrintable(text));

    // written without blanks it matches both carcasses' lot
    child<QPlainTextEdit>(window, "edtDestinos")->setPlainText("MI");
    const QString matched = printToPdf(window);
    QVERIFY2(matched.contains("11 - Câmara 11"), qPrintable(matched));
}

// Follows the switch through five clicks: on, off, on, off, on. The pieces must be enabled only
// while it is on, and come back unchecked each time, whatever was ticked before.
void tst_ReportWindow::pieceSwitchClearsThePieces()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    auto *sw = child<QCheckBox>(window, "cbFiltroTipoPeca");
    QList<QCheckBox *> pieces {child<QCheckBox>(window, "cbTraseiro"),
                               child<QCheckBox>(window, "cbPontaAgulha"),
                               child<QCheckBox>(window, "cbDianteiro")};
    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(sw->isChecked());
    for (QCheckBox *box : pieces) {
        QVERIFY(box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
    }
    // unchecking clears and disables them
    QTest::mouseClick(sw, Qt::LeftButton);
    for (QCheckBox *box : pieces) {
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
    }
    // checking again clears them too
    QTest::mouseClick(sw, Qt::LeftButton);
    QTest::mouseClick(pieces[1], Qt::LeftButton);
    QVERIFY(pieces[1]->isChecked());
    QTest::mouseClick(sw, Qt::LeftButton);
    QTest::mouseClick(sw, Qt::LeftButton);
    for (QCheckBox *box : pieces) {
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isChecked());
    }
}

void tst_ReportWindow::piecesWriteKeySixAndTheHeader()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    QTest::mouseClick(child<QCheckBox>(window, "cbFiltroTipoPeca"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(window, "cbTraseiro"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(window, "cbDianteiro"), Qt::LeftButton);
    const QString text = printToPdf(window);
    QVERIFY2(!text.isEmpty(), qPrintable(m_hooks->takeMessages().join('\n')));
    // Key 6 holds the chosen pieces. Two rows with minimum 1 and maximum 3 can only be 1 and 3, so
    // the piece left unticked wrote nothing.
    QCOMPARE(sessionValue("SELECT COUNT(*), MIN(NUMERO), MAX(NUMERO) FROM KORVA.CLAUSULA_IN "
                          "WHERE CHAVE = 6"),
             QStringLiteral("2|1|3"));
    // The blanks are matched loosely because the PDF's text may hold more than one between the
    // caption and the names.
    QVERIFY2(text.contains(QRegularExpression("Tipo Peça: +Traseiro / +Dianteiro")),
             qPrintable(text));
}

void tst_ReportWindow::switchWithoutPieceWarnsAndTouchesNothing()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    // Rows planted beforehand serve as markers. If the command cleared or wrote any key before
    // checking the pieces, 6=9 or 3=UE would be gone or a row 1=11 would appear.
    sessionValue("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, 9)");
    sessionValue("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'UE')");
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("11");
    QTest::mouseClick(child<QCheckBox>(window, "cbFiltroTipoPeca"), Qt::LeftButton);
    const QString text = printToPdf(window);
    QVERIFY(text.isEmpty()); // nothing printed
    QCOMPARE(m_hooks->takeMessages(), QStringList {pieceMessage});
    // NVL takes the text column when it is filled and the number otherwise, so one list shows both
    // kinds of row.
    QCOMPARE(sessionValue("SELECT WM_CONCAT(CHAVE || '=' || NVL(CARACTER, NUMERO)) FROM "
                          "KORVA.CLAUSULA_IN"),
             QStringLiteral("6=9,3=UE"));
    // the command ended: the next one runs
    QTest::mouseClick(child<QCheckBox>(window, "cbTraseiro"), Qt::LeftButton);
    QVERIFY(!printToPdf(window).isEmpty());
}

void tst_ReportWindow::chamberPickerOffersUnlistedOpenedChambers()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    auto *memo = child<QPlainTextEdit>(window, "edtCamara");
    memo->setPlainText("11");
    QStringList offered;
    bool closed = false;
    // Armed before the key press, which does not return until the dialog has closed. The captured
    // references are therefore valid whenever this runs.
    whenModal(QStringLiteral("F_PesquisaGlobal7Report"), [&](QWidget *dialog) {
        auto *grid = child<QTableView>(dialog, "cxGrid1DBTableView1");
        QAbstractItemModel *model = grid->model();
        // If no column is headed "Código" the index stays -1, no row is read, and the comparison
        // of the offered codes fails instead of reading a wrong column.
        int code = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Código"))
                code = c;
        }
        for (int r = 0; code >= 0 && r < model->rowCount(); ++r)
            offered << model->data(model->index(r, code)).toString();
        child<QToolButton>(dialog, "B_Cancela")->click();
        closed = true;
    });
    // F3 in the list opens the picker, as the button does
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F3);
    // The key press has returned, so false here means that the picker never appeared.
    QVERIFY(closed);
    // 11 is listed, 13 has no opening for the day, 14 is the other company's
    QCOMPARE(offered, (QStringList {"12", "15"}));
    QCOMPARE(memo->toPlainText(), QStringLiteral("11"));
    // The picker writes the listed codes under key 1 too, which is how a chamber already in the
    // list can be left out of the offer.
    QCOMPARE(sessionValue("SELECT WM_CONCAT(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1"),
             QStringLiteral("11"));
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::chamberPickerFollowsTheLinesCompany()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    auto *lines = child<QComboBox>(window, "DBLookupComboBoxLinha");
    const int filial = lines->findText(QStringLiteral("Abate Filial"));
    QVERIFY(filial >= 0);
    lines->setCurrentIndex(filial);
    // Setting the index from code does not emit activated(); that signal stands for a choice by
    // the user, so the test sends it itself.
    emit lines->activated(filial);
    // the other company's one opened chamber is the only row: the dialog
    // takes it at once
    QTest::mouseClick(child<QToolButton>(window, "btnCamara"), Qt::LeftButton);
    QCOMPARE(child<QPlainTextEdit>(window, "edtCamara")->toPlainText(), QStringLiteral("14"));
    // With a code in the list, the label no longer shows "<Todas>".
    QCOMPARE(child<QLabel>(window, "txtCamara")->text(), QString());
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::destinationPickerAppendsTheChosenCode()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    auto *memo = child<QPlainTextEdit>(window, "edtDestinos");
    memo->setPlainText("UE\nCHINA\nMI");
    // HILTON is the one destination left: taken at once
    QTest::mouseClick(child<QToolButton>(window, "b_pesquisaDestino"), Qt::LeftButton);
    // The code goes on a line of its own after the existing ones, whose order is kept.
    QCOMPARE(memo->toPlainText(), QStringLiteral("UE\nCHINA\nMI\nHILTON"));
    QCOMPARE(child<QLabel>(window, "lblDestinos")->text(), QString());
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::nonNumericChamberStopsTheRun()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    // The bad line stands between two good ones: 12 is written, 'abc' stops the command, and 15 is
    // never reached.
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("12\nabc\n15");
    QVERIFY(printToPdf(window).isEmpty());
    QCOMPARE(m_hooks->takeMessages(), QStringList {"'abc' não é um número inteiro válido"});
    // the codes before the bad line were written
    QCOMPARE(sessionValue("SELECT WM_CONCAT(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1"),
             QStringLiteral("12"));
}

void tst_ReportWindow::previewShowsTheCommandsReport()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("11\n12");
    QTest::mouseClick(child<QCheckBox>(window, "chkImprimirNumeroEtiqueta"), Qt::LeftButton);
    QString previewed;
    bool generated = false;
    // Works in two stages. This action arms a second watch and returns, so the preview's loop can
    // go on generating pages; the second watch reads the texts and closes the window.
    whenModal(QStringLiteral("CF_Preview7"), [&](QWidget *preview) {
        // The window closes whatever happens, so a failure never leaves the
        // test waiting in the preview's loop.
        QPointer<QWidget> shown(preview);
        QDeadlineTimer deadline(60000);
        whenReady(
            [&, deadline] {
                return m_hooks->previewTexts() != QLatin1String("<no document>")
                    || deadline.hasExpired();
            },
            [&, shown] {
                previewed = m_hooks->previewTexts();
                generated = previewed != QLatin1String("<no document>");
                if (shown)
                    child<QToolButton>(shown, "B_Sair")->click();
            });
    });
    // Returns only when the preview has been closed, so previewed and generated are final after
    // it.
    QTest::mouseClick(child<QToolButton>(window, "B_Visualiza"), Qt::LeftButton);
    QCOMPARE(m_hooks->takeMessages(), QStringList());
    QVERIFY2(generated, "the preview generated no page");
    QVERIFY2(previewed.contains("ETQ10"), qPrintable(previewed)); // label numbers

    // The same filters through "r120 report".
    const QString pdf = m_out.filePath(QStringLiteral("comando.pdf"));
    const QString day = r120::db::datetime::formatShortDate(F::Day);
    QProcess command;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the command through its environment; the argument list does not carry
    // it.
    env.insert(QStringLiteral("R120_PASSWORD"), QStringLiteral("fixture-pw"));
    command.setProcessEnvironment(env);
    // The arguments mirror the window's state: the line shown first, both dates on the plant's
    // day, the two chambers typed above, and --labels for the ticked label box.
    command.start(QStringLiteral(R120_CLI),
                  {"report", "--database", m_plant->setting(), "--user", "FIXTURE", "--line", "10",
                   "--slaughter", day, "--base", day, "--chamber", "11", "--chamber", "12",
                   "--labels", "--pdf", pdf});
    QVERIFY(command.waitForFinished(120000));
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
    // A form feed after the last page would add an empty piece, which is dropped so that the page
    // counts compare.
    const QStringList commandPages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const QStringList previewPages = previewed.split(QLatin1Char('\f'));
    // Stops the test when the counts differ, so the loop below can use one index for both lists.
    QCOMPARE(previewPages.size(), commandPages.size());
    // every text of every previewed page is on the same page of the PDF;
    // the print time is the one text that may differ
    const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    for (int page = 0; page < previewPages.size(); ++page) {
        const QString printed = simplified(commandPages.at(page));
        for (const QString &text : previewPages.at(page).split(QLatin1Char('\n'))) {
            const QString item = simplified(text);
            // Only texts containing a time such as 12:00:00 are passed over. The check runs one
            // way: text that is in the PDF but not in the preview is not noticed.
            if (item.isEmpty() || item.contains(time))
                continue;
            QVERIFY2(
                printed.contains(item),
                qPrintable(
                    QStringLiteral("page %1: \"%2\" not in: %3").arg(page + 1).arg(item, printed)));
        }
    }
}

void tst_ReportWindow::typedDateIsTheRunsDate()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    // Focus and typed keys depend on the window being active, so this comes before any of them.
    QVERIFY(QTest::qWaitForWindowActive(window));
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("11");
    // the base date typed over the one shown, from the keyboard
    const QDate base = r120::db::datetime::toDate(F::Day).addDays(3);
    auto *box = child<QLineEdit>(window, "edtDataBase");
    QVERIFY2(box, "the base date is no text box with masked input");
    // Focus that arrives by Tab selects the whole content, so the typing replaces the date. The
    // ten characters selected are those of dd/MM/yyyy; eight digits suffice, as the slashes belong
    // to the mask.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->selectedText().size(), 10);
    QTest::keyClicks(box, base.toString(QStringLiteral("ddMMyyyy")));
    const QString report = printToPdf(window);
    QCOMPARE(m_hooks->takeMessages(), QStringList());
    QVERIFY2(report.contains(base.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(report));
}

void tst_ReportWindow::impossibleDateStopsTheCommand()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *box = child<QLineEdit>(window, "cxDateEditDataAbate");
    QVERIFY2(box, "the slaughter date is no text box with masked input");
    box->setFocus(Qt::TabFocusReason);
    // February never has 31 days, so the entry has the right shape but names no date.
    QTest::keyClicks(box, QStringLiteral("31022026"));
    // the command takes the focus away: the box refuses and keeps it
    const QString report = printToPdf(window);
    QCOMPARE(report, QString());
    QCOMPARE(m_hooks->takeMessages(), QStringList {"'31/02/2026' is not a valid date"});
    QVERIFY(box->hasFocus());
    QCOMPARE(box->displayText(), QStringLiteral("31/02/2026"));
    // corrected, the command runs
    QTest::keyClicks(box, r120::db::datetime::toDate(F::Day).toString(QStringLiteral("ddMMyyyy")));
    QVERIFY(!printToPdf(window).isEmpty());
    QCOMPARE(m_hooks->takeMessages(), QStringList());
}

void tst_ReportWindow::windowOpensOnItsFirstControl()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *lines = child<QComboBox>(window, "DBLookupComboBoxLinha");
    // The focus may settle only after some events have been handled, so the comparison is retried
    // for a while instead of being made once.
    QTRY_COMPARE(window->focusWidget(), lines);
    // the focus is drawn, as after a Tab
    QVERIFY(window->testAttribute(Qt::WA_KeyboardFocusChange));
    // one Tab stop per date, either way
    const char *order[] = {"cxDateEditDataAbate", "edtDataBase", "edtCamara"};
    for (const char *name : order) {
        // Each key goes to the widget that has the focus at that moment, starting from the line
        // list. A date made of several focusable parts would break the expected sequence.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QCOMPARE(window->focusWidget()->objectName(), QLatin1String(name));
    }
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("edtDataBase"));
    QVERIFY(child<QLineEdit>(window, "edtDataBase"));
    // Going backwards selects the whole date as well, so typing replaces it from either direction.
    QCOMPARE(child<QLineEdit>(window, "edtDataBase")->selectedText().size(), 10);
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("cxDateEditDataAbate"));
}

void tst_ReportWindow::positionsAsLaidOut()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    const struct
    {
        const char *name;
        QRect geometry;
    } controls[] = {{"chkImprimirNumeroEtiqueta", QRect(115, 292, 211, 17)},
                    {"cbFiltroTipoPeca", QRect(115, 317, 97, 17)},
                    {"gbFiltroTipoPeca", QRect(87, 315, 356, 56)}};
    for (const auto &c : controls) {
        auto *control = child<QWidget>(window, c.name);
        QVERIFY2(control, c.name);
        QRect expected = c.geometry;
        // A caption is never cut: where the font at hand is wider than the
        // suite's, the box grows to the right as far as its caption needs.
        if (qobject_cast<QCheckBox *>(control))
            expected.setWidth(std::max(expected.width(), control->sizeHint().width()));
        QCOMPARE(control->geometry(), expected);
    }
}

void tst_ReportWindow::imprimeOpensThePrintDialog_data()
{
    QTest::addColumn<QString>("answer"); // cancel, pdf, or unwritable
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << "cancel"
                               << "";
    QTest::newRow("to a PDF file") << "pdf"
                                   << "";
    // The %1 in the message is replaced by the path in the platform's own notation when it is
    // compared.
    QTest::newRow("file that cannot be written")
        << "unwritable"
        << "Não foi possível gravar o arquivo \"%1\": verifique a pasta e se o arquivo está "
           "aberto em outro programa.";
}

void tst_ReportWindow::imprimeOpensThePrintDialog()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText("11");
    const QString file = answer == QLatin1String("unwritable")
        ? m_out.filePath(QStringLiteral("sem-pasta/r120.pdf"))
        : m_out.filePath(QStringLiteral("dialogo.pdf"));
    QString dialogTitle;
    bool pdfOffered = false;
    whenModal(QStringLiteral("PrintDialog"), [&](QWidget *dialog) {
        // Read before the dialog is answered, so the title is checked in the cancelled case too.
        dialogTitle = dialog->windowTitle();
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!printers || !fileName || answer == QLatin1String("cancel")) {
            // Also taken when a field is missing: the dialog must be closed in any case, or the
            // click below would never return. In the other two cases the missing answer then shows
            // as a failed comparison.
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        pdfOffered = printers->itemText(printers->count() - 1).contains(QLatin1String("PDF"));
        // The PDF entry is expected to be the last one in the printer list; pdfOffered records
        // whether it was.
        printers->setCurrentIndex(printers->count() - 1);
        fileName->setText(file);
        static_cast<QDialog *>(dialog)->accept();
    });
    // No print file has been set in this case, so the command asks through its dialog. The call at
    // the end of the test sets one and prints without it.
    QTest::mouseClick(child<QToolButton>(window, "B_Imprime"), Qt::LeftButton);
    QCOMPARE(dialogTitle, QStringLiteral("Imprimir"));
    const QStringList messages = m_hooks->takeMessages();
    if (answer == QLatin1String("cancel")) {
        QCOMPARE(messages, QStringList());
        QVERIFY(!QFileInfo::exists(file));
    } else if (answer == QLatin1String("pdf")) {
        QVERIFY(pdfOffered);
        QCOMPARE(messages, QStringList());
        QVERIFY2(pdfText(file).contains(QStringLiteral("11 - Câmara 11")),
                 qPrintable(pdfText(file)));
    } else {
        QCOMPARE(messages, QStringList {message.arg(QDir::toNativeSeparators(file))});
    }
    // the window is ready for the next command
    QVERIFY(window->isVisible() && window->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Runs the command once more after each of the three answers, to show that none of them leaves
    // it blocked.
    QVERIFY(!printToPdf(window).isEmpty());
}

void tst_ReportWindow::qtTextsArePortuguese()
{
    // the host's own texts before the library is loaded, and after
    const QString before = QCoreApplication::translate("QPlatformTheme", "Cancel");
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("C&olar"));
    // the windows read Brazilian Portuguese; the host's locale is its own
    QCOMPARE(window->locale().name(), QStringLiteral("pt_BR"));
    QCOMPARE(child<QWidget>(window, "cxDateEditDataAbate")->locale().name(),
             QStringLiteral("pt_BR"));
    // The default locale must still be the system's, so pt_BR is set on the windows and not for
    // the whole process.
    QCOMPARE(QLocale().name(), QLocale::system().name());
    // unloaded, the library takes its translations with it
    m_hooks->setClocks(std::nan(""), std::nan(""));
    // The hooks' reference would keep the library resident, so it goes before the library does.
    m_hooks.reset();
    m_lib.reset();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), before);
}

void tst_ReportWindow::modalFlag_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("modal");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("0") << 0 << false;
    // only the low byte counts
    QTest::newRow("256") << 256 << false;
    QTest::newRow("257") << 257 << true;
}

void tst_ReportWindow::modalFlag()
{
    QFETCH(int, flag);
    QFETCH(bool, modal);
    start();
    QPointer<QDialog> seen;
    bool wasModal = false;
    if (modal) {
        // A modal export returns only after its window has closed, so the button that closes it
        // must be pressed from a timer set up beforehand. With flag 0 no watch is needed, as the
        // export returns with the window open.
        whenModal(windowName, [&](QWidget *window) {
            seen = qobject_cast<QDialog *>(window);
            wasModal = window->isModal();
            child<QToolButton>(window, "B_Sair")->click();
        });
    }
    QCOMPARE(m_lib->report(flag), QString());
    if (modal) {
        QVERIFY(wasModal);
        // destroyed before the export returned
        QVERIFY(seen.isNull());
        QCOMPARE(reportWindows().size(), 0);
    } else {
        QDialog *window = visibleReportWindow();
        QVERIFY(window);
        QVERIFY(!window->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

void tst_ReportWindow::clockCheck_data()
{
    QTest::addColumn<double>("local");
    QTest::addColumn<bool>("opens");
    // The limit itself still passes in both directions: a difference of exactly 0.125 opens the
    // window, and one second more refuses it.
    QTest::newRow("3 h later") << noon + threeHours << true;
    QTest::newRow("3 h 1 s later") << noon + threeHours + oneSecond << false;
    QTest::newRow("3 h earlier") << noon - threeHours << true;
    QTest::newRow("3 h 1 s earlier") << noon - threeHours - oneSecond << false;
    QTest::newRow("same time") << noon << true;
}

void tst_ReportWindow::clockCheck()
{
    QFETCH(double, local);
    QFETCH(bool, opens);
    start();
    m_hooks->setClocks(noon, local);
    ShowCounter counter;
    bool closed = false;
    // The closing watch is set only where a window is expected. If one opened against expectation,
    // nothing would close it and the export would not return.
    if (opens) {
        whenModal(windowName, [&](QWidget *window) {
            child<QToolButton>(window, "B_Sair")->click();
            closed = true;
        });
    }
    QCOMPARE(m_lib->report(1), QString());
    QCOMPARE(closed, opens);
    // Counts showings rather than windows left over, so a window that flashed up and was destroyed
    // before the refusal would be noticed.
    QCOMPARE(counter.shown, opens ? 1 : 0);
    QCOMPARE(m_hooks->takeMessages(), opens ? QStringList() : QStringList {clockMessage});
    QCOMPARE(reportWindows().size(), 0);
}

void tst_ReportWindow::modelessWindowsBelongToTheLibrary()
{
    start();
    // Guarded pointers, because the test goes on to check that the windows are destroyed by the
    // library; plain pointers would dangle.
    QPointer<QDialog> first = openModeless();
    QPointer<QDialog> second = openModeless();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(reportWindows().size(), 2);
    // closing one hides it; it lives on with its owner
    QTest::mouseClick(child<QToolButton>(first, "B_Sair"), Qt::LeftButton);
    // The pointer is still set while the window is hidden, which separates closing from
    // destroying. Only libExit() ends its life.
    QVERIFY(first && !first->isVisible());
    m_lib->libExit();
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    m_hooks->setClocks(std::nan(""), std::nan(""));
    // Needed before unload(): with the hooks' handle still open the library would stay in the
    // process and isResident() would be true.
    m_hooks.reset();
    m_lib->unload();
    QVERIFY(!LoadedLibrary::isResident());
}

void tst_ReportWindow::unloadReleasesOpenWindows()
{
    start();
    QPointer<QDialog> first = openModeless();
    QPointer<QDialog> second = openModeless();
    QVERIFY(first && second);
    m_hooks->setClocks(std::nan(""), std::nan(""));
    m_hooks.reset();
    // the host closes: LibExit, then the library goes
    m_lib->unload();
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QVERIFY(!LoadedLibrary::isResident());
    // One turn of the event loop after the library has gone would run anything still queued that
    // leads into its code.
    QCoreApplication::processEvents();
}

void tst_ReportWindow::databaseErrorLeavesTheWindowUsable()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    // the chambers' table goes away in the middle of the day's work
    m_plant->exec("ALTER TABLE KORVA_MAT.CAMARA RENAME TO CAMARA_FORA");
    QVERIFY(printToPdf(window).isEmpty());
    const QStringList messages = m_hooks->takeMessages();
    QCOMPARE(messages.size(), 1);
    // The message has to carry the table's name, so the user is told the database's reason and not
    // just that the command failed.
    QVERIFY2(messages.first().contains("CAMARA"), qPrintable(messages.first()));
    m_plant->exec("ALTER TABLE KORVA_MAT.CAMARA_FORA RENAME TO CAMARA");
    // The same window is used again without reopening or reconnecting; the failed run must not
    // have spoiled either.
    const QString text = printToPdf(window);
    QVERIFY2(text.contains("11 - Câmara 11"), qPrintable(m_hooks->takeMessages().join('\n')));
}

void tst_ReportWindow::tenThousandChamberLines()
{
    start();
    QDialog *window = openModeless();
    QVERIFY(window);
    QStringList lines;
    // The codes run from 1 to 10000, so 11 and 12 are among them and must still be found in the
    // report, while the count shows that no line was dropped.
    for (int code = 1; code <= 10000; ++code)
        lines << QString::number(code);
    child<QPlainTextEdit>(window, "edtCamara")->setPlainText(lines.join('\n'));
    const QString text = printToPdf(window);
    QVERIFY2(!text.isEmpty(), qPrintable(m_hooks->takeMessages().join('\n')));
    QCOMPARE(sessionValue("SELECT COUNT(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1"),
             QStringLiteral("10000"));
    QVERIFY2(text.contains("11 - Câmara 11") && text.contains("12 - Câmara 12"), qPrintable(text));
}

// Makes the QApplication that the widgets need and runs the slots. The .moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_ReportWindow)
#include "tst_reportwindow.moc"
