#include "library/LoadedLibrary.h"
#include "support/TwoChamberPlant.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <unistd.h>
#include <vector>

// A shift in the host's life, ten times in one process: load the library,
// connect, print the report twenty times through the window, close it,
// LibExit, unload. The library makes its own application each time, as it
// does in a host that is not a Qt program. Resident memory must settle: the
// tenth cycle may hold at most 5 MB more than the second (the first grows
// the allocator's and the fonts' caches); the address sanitizer's own
// bookkeeping grows with every load, so under the sanitizers the figures are
// printed and the leak check at the process's exit fails the suite on any leak.

namespace {

using F = PlantFixture;

constexpr int cycles = 10;
constexpr int runsPerCycle = 20;
constexpr double slackBytes = 5.0 * 1024 * 1024;
const QString windowName = QStringLiteral("F_RDisponibilidadeQuartos");

// Resident memory of this process, in bytes (0 where the system does not
// say).
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

QString megabytes(double bytes)
{
    return QString::number(bytes / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

class tst_Soak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tenCyclesOfTwentyRuns();

private:
    // One cycle; a step that goes wrong fails the test.
    void cycle(int number);

    std::unique_ptr<TwoChamberPlant> m_plant;
    QTemporaryDir m_out;
    std::vector<double> m_resident;
};

void tst_Soak::initTestCase()
{
    qputenv("R120_ROLE_PASSWORD", "rolepw");
    QVERIFY(m_out.isValid());
    m_plant = std::make_unique<TwoChamberPlant>();
}

void tst_Soak::cycle(int number)
{
    const QString pdf = m_out.filePath(QStringLiteral("soak.pdf"));
    LoadedLibrary lib;
    QVERIFY2(lib.isValid(), qPrintable(lib.error()));
    const auto record = lib.symbol<void (*)(int)>("r120_test_record_messages");
    const auto take = lib.symbol<const char *(*)()>("r120_test_take_messages");
    const auto clocks = lib.symbol<void (*)(double, double)>("r120_test_set_clocks");
    const auto printFile = lib.symbol<void (*)(const char *)>("r120_test_set_print_file");
    QVERIFY(record && take && clocks && printFile);
    record(1);
    const double noon = F::Day + 0.5;
    clocks(noon, noon);
    printFile(pdf.toUtf8().constData());
    const QByteArray settings = "SERVER NAME=" + m_plant->setting().toUtf8()
        + "\r\nUSER NAME=FIXTURE\r\nPASSWORD=fixture-pw\r\nDEFAULT COMPANY=1\r\n";
    QCOMPARE(lib.dbSyncXE(settings), QString());
    QCOMPARE(lib.report(0), QString());

    QDialog *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == windowName && w->isVisible())
            window = qobject_cast<QDialog *>(w);
    }
    QVERIFY(window);
    window->findChild<QPlainTextEdit *>(QStringLiteral("edtCamara"))->setPlainText("11\n12");
    auto *printButton = window->findChild<QAbstractButton *>(QStringLiteral("B_Imprime"));
    QVERIFY(printButton);
    for (int run = 1; run <= runsPerCycle; ++run) {
        QFile::remove(pdf);
        QTest::mouseClick(printButton, Qt::LeftButton);
        QVERIFY2(QFileInfo(pdf).size() > 0,
                 qPrintable(QStringLiteral("cycle %1, run %2: no report; %3")
                                .arg(number)
                                .arg(run)
                                .arg(QString::fromUtf8(take()))));
    }
    QCOMPARE(QString::fromUtf8(take()), QString());
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("B_Sair")),
                      Qt::LeftButton);
    clocks(std::nan(""), std::nan(""));
    printFile(nullptr);
    record(0);
    lib.libExit();
    lib.unload();
    QVERIFY(!LoadedLibrary::isResident());
    QVERIFY(!qApp); // the library's application went with it
}

void tst_Soak::tenCyclesOfTwentyRuns()
{
    for (int number = 1; number <= cycles; ++number) {
        cycle(number);
        if (QTest::currentTestFailed())
            return;
        m_resident.push_back(residentBytes());
        qInfo("cycle %2d: resident %s", number, qPrintable(megabytes(m_resident.back())));
    }
    const double growth = m_resident.at(cycles - 1) - m_resident.at(1);
    qInfo("cycle 10 - cycle 2: %s", qPrintable(megabytes(growth)));
    QVERIFY2(m_resident.at(1) > 0, "no resident memory figure from /proc/self/statm");
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer resident memory grows by about 0.9 MB a
    // cycle whatever the quarantine size: its own bookkeeping of each load
    // (the same cycles hold flat without it). There the leak check at the
    // process's exit is the verdict; the figures are printed all the same.
    return;
#endif
    QVERIFY2(growth <= slackBytes,
             qPrintable(QStringLiteral("resident memory grew by %1 from cycle 2 to cycle 10")
                            .arg(megabytes(growth))));
}

QTEST_APPLESS_MAIN(tst_Soak)
#include "tst_soak.moc"
