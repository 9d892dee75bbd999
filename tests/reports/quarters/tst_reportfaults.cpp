#include "library/LoadedLibrary.h"
#include "support/ToolOutput.h"
#include "support/TwoChamberPlant.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

// Every database call fails once: the library loaded as a host loads it,
// the test build's hooks fail the Nth call the driver makes to the engine
// (connect, prepare, bind, step, fetch) and count queries and data sets.
// A failed call must end as any database error does: its message shown,
// the run stopped, nothing left behind, and the next run whole.

namespace {

using F = PlantFixture;

constexpr double noon = F::Day + 0.5;
const QString windowName = QStringLiteral("F_RDisponibilidadeQuartos");
const QRegularExpression injected(QStringLiteral("injected failure: call (\\d+) \\((\\w+)\\)"));

// The test build's hooks for this suite, looked up in the loaded library.
struct FaultHooks
{
    explicit FaultHooks(const LoadedLibrary &lib)
        : record(lib.symbol<void (*)(int)>("r120_test_record_messages"))
        , take(lib.symbol<const char *(*)()>("r120_test_take_messages"))
        , clocks(lib.symbol<void (*)(double, double)>("r120_test_set_clocks"))
        , printFile(lib.symbol<void (*)(const char *)>("r120_test_set_print_file"))
        , failCall(lib.symbol<void (*)(long long)>("r120_test_fail_driver_call"))
        , calls(lib.symbol<long long (*)()>("r120_test_driver_calls"))
        , queries(lib.symbol<int (*)()>("r120_test_live_queries"))
        , dataSets(lib.symbol<int (*)()>("r120_test_live_datasets"))
    {
    }
    bool isValid() const
    {
        return record && take && clocks && printFile && failCall && calls && queries && dataSets;
    }
    QStringList messages() const
    {
        const QString text = QString::fromUtf8(take());
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    void (*record)(int);
    const char *(*take)();
    void (*clocks)(double, double);
    void (*printFile)(const char *);
    void (*failCall)(long long);
    long long (*calls)();
    int (*queries)();
    int (*dataSets)();
};

// What must not grow: the application's windows, queries and data sets.
struct Census
{
    int windows = 0;
    int queries = 0;
    int dataSets = 0;
    bool operator==(const Census &o) const
    {
        return windows == o.windows && queries == o.queries && dataSets == o.dataSets;
    }
    QString text() const
    {
        return QStringLiteral("%1 windows, %2 queries, %3 data sets")
            .arg(windows)
            .arg(queries)
            .arg(dataSets);
    }
};

} // namespace

class tst_ReportFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyCallOfTheConnectionFailsOnce();
    void everyCallOfAPrintedRunFailsOnce();

private:
    void load();
    QByteArray settings() const;
    Census census() const;
    // "Imprime" to the suite's PDF file; true when the file was written.
    bool print(QDialog *window);
    // The failure of call `n` (and only it) among `messages`; its kind.
    QString injectedKind(const QStringList &messages, long long n) const;

    std::unique_ptr<TwoChamberPlant> m_plant;
    std::unique_ptr<LoadedLibrary> m_lib;
    std::unique_ptr<FaultHooks> m_hooks;
    QTemporaryDir m_out;
    QString m_pdf;
};

void tst_ReportFaults::initTestCase()
{
    qputenv("R120_ROLE_PASSWORD", "rolepw");
    QVERIFY(m_out.isValid());
    m_pdf = m_out.filePath(QStringLiteral("impresso.pdf"));
}

void tst_ReportFaults::init()
{
    m_plant = std::make_unique<TwoChamberPlant>();
}

void tst_ReportFaults::cleanup()
{
    if (m_hooks) {
        m_hooks->failCall(-1);
        m_hooks->clocks(std::nan(""), std::nan(""));
        m_hooks->printFile(nullptr);
        m_hooks->record(0);
    }
    m_hooks.reset();
    m_lib.reset();
    m_plant.reset();
    QFile::remove(m_pdf);
}

void tst_ReportFaults::load()
{
    m_lib = std::make_unique<LoadedLibrary>();
    QVERIFY2(m_lib->isValid(), qPrintable(m_lib->error()));
    m_hooks = std::make_unique<FaultHooks>(*m_lib);
    QVERIFY(m_hooks->isValid());
    m_hooks->record(1);
    m_hooks->clocks(noon, noon);
    m_hooks->printFile(m_pdf.toUtf8().constData());
}

QByteArray tst_ReportFaults::settings() const
{
    return "SERVER NAME=" + m_plant->setting().toUtf8()
        + "\r\nUSER NAME=FIXTURE\r\nPASSWORD=fixture-pw\r\nDEFAULT COMPANY=1\r\n";
}

Census tst_ReportFaults::census() const
{
    // windows closed by a failure go at the next turn of the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {static_cast<int>(QApplication::topLevelWidgets().size()), m_hooks->queries(),
            m_hooks->dataSets()};
}

bool tst_ReportFaults::print(QDialog *window)
{
    QFile::remove(m_pdf);
    auto *button = window->findChild<QAbstractButton *>(QStringLiteral("B_Imprime"));
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return QFileInfo::exists(m_pdf);
}

QString tst_ReportFaults::injectedKind(const QStringList &messages, long long n) const
{
    if (messages.size() != 1)
        return QString();
    const QRegularExpressionMatch m = injected.match(messages.first());
    return m.hasMatch() && m.captured(1).toLongLong() == n ? m.captured(2) : QString();
}

void tst_ReportFaults::everyCallOfTheConnectionFailsOnce()
{
    load();
    const Census before = census();
    // a whole connect, counted
    m_hooks->failCall(0);
    QCOMPARE(m_lib->dbSyncXE(settings()), QString());
    const long long calls = m_hooks->calls();
    QVERIFY(calls > 0);
    QMap<QString, int> kinds;
    for (long long n = 1; n <= calls; ++n) {
        m_hooks->failCall(n);
        const QString error = m_lib->dbSyncXE(settings());
        m_hooks->failCall(-1);
        // the export raises the failure to the host, which shows it
        const QString kind = injectedKind({error}, n);
        QVERIFY2(!kind.isEmpty(), qPrintable(QStringLiteral("call %1: %2").arg(n).arg(error)));
        ++kinds[kind];
        QCOMPARE(m_hooks->messages(), QStringList());
        QCOMPARE(census().text(), before.text());
        // the next connect is whole, and the session works
        QCOMPARE(m_lib->dbSyncXE(settings()), QString());
        QCOMPARE(m_lib->query("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL"), QStringLiteral("1"));
    }
    QCOMPARE(kinds.value(QStringLiteral("connect")), 1);
    QStringList summary;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        summary << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    qInfo("connection: %lld fault points (%s)", calls, qPrintable(summary.join(", ")));
}

void tst_ReportFaults::everyCallOfAPrintedRunFailsOnce()
{
    load();
    QCOMPARE(m_lib->dbSyncXE(settings()), QString());
    QCOMPARE(m_lib->report(0), QString());
    QDialog *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == windowName && w->isVisible())
            window = qobject_cast<QDialog *>(w);
    }
    QVERIFY(window);
    auto *chambers = window->findChild<QPlainTextEdit *>(QStringLiteral("edtCamara"));
    QVERIFY(chambers);
    chambers->setPlainText(QStringLiteral("11\n12"));
    // A first run settles what the window reads once; the second, counted,
    // is the run whose every call fails in turn.
    QVERIFY(print(window));
    m_hooks->failCall(0);
    QVERIFY(print(window));
    const long long calls = m_hooks->calls();
    const QString report = pdfText(m_pdf);
    QVERIFY2(report.contains(QStringLiteral("11 - Câmara 11")), qPrintable(report));
    QCOMPARE(m_hooks->messages(), QStringList());
    const Census before = census();
    QVERIFY(calls > 0);

    QMap<QString, int> kinds;
    for (long long n = 1; n <= calls; ++n) {
        m_hooks->failCall(n);
        const bool printed = print(window);
        const QString kind = injectedKind(m_hooks->messages(), n);
        QVERIFY2(!kind.isEmpty(), qPrintable(QStringLiteral("call %1").arg(n)));
        ++kinds[kind];
        QVERIFY2(!printed,
                 qPrintable(QStringLiteral("call %1 failed, yet the run printed").arg(n)));
        QVERIFY(window->isVisible() && window->isEnabled());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(census().text(), before.text());
        // the next run prints the whole report, with the same calls
        m_hooks->failCall(0);
        QVERIFY2(print(window), qPrintable(m_hooks->messages().join('\n')));
        QCOMPARE(m_hooks->calls(), calls);
        QCOMPARE(m_hooks->messages(), QStringList());
        QCOMPARE(census().text(), before.text());
    }
    const QString last = pdfText(m_pdf);
    QVERIFY2(last.contains(QStringLiteral("12 - Câmara 12")), qPrintable(last));
    QStringList summary;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        summary << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    qInfo("printed run: %lld fault points (%s)", calls, qPrintable(summary.join(", ")));
}

QTEST_MAIN(tst_ReportFaults)
#include "tst_reportfaults.moc"
