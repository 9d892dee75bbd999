/*
 * Checks a log that writes each message to a text file named after a prefix and the day. Each test
 * sets the time in m_now, which the log reads through the clock it is given, lets it write into a
 * temporary folder and compares the file's raw bytes. The date and time separators are shared by
 * the whole process, so init sets them again before every test. Two failures are kept apart: a
 * folder that cannot be made is passed over in silence, while a file that cannot be opened raises
 * an error.
 */
#include "platform/ui/Error.h"
#include "platform/ui/RegionalSettings.h"
#include "session/DailyLog.h"
#include "support/Checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using r120::session::DailyLog;
using r120::ui::RegionalSettings;

namespace {

// A missing file gives the text <missing>, so it cannot be mistaken for an empty one. The file is
// opened without the Text flag, which keeps \r\n visible to the comparisons on every platform.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

} // namespace

class tst_DailyLog : public QObject
{
    Q_OBJECT

private:
    QDateTime m_now;
    // The lambda holds this and not a copy of the time. Changing m_now therefore also moves the
    // clock of a DailyLog that already exists.
    DailyLog::Clock clock()
    {
        return [this] { return m_now; };
    }

private slots:
    // Runs before each data row as well as each plain test, which undoes the separators that
    // regionalSeparators leaves behind.
    void init()
    {
        m_now = QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9));
        RegionalSettings::setDateSeparator(QLatin1Char('/'));
        RegionalSettings::setTimeSeparator(QLatin1Char(':'));
    }
    void cleanupTestCase() { RegionalSettings::resetToSystem(); }

    void fileName_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        // An empty name is replaced by the prefix Notificacoes_.
        QTest::newRow("empty name")
            << QString() << QDate(2024, 1, 31) << QStringLiteral("Notificacoes_240131.txt");
        // A given name is used as it stands: the underscore belongs to the name and is not added,
        // as the row with X shows. The day follows as two digits each for year, month and day.
        QTest::newRow("named") << QStringLiteral("Balanca_") << QDate(2024, 1, 31)
                               << QStringLiteral("Balanca_240131.txt");
        QTest::newRow("two-digit year of 2009")
            << QStringLiteral("X") << QDate(2009, 12, 5) << QStringLiteral("X091205.txt");
    }
    void fileName()
    {
        QFETCH(QString, nome);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QCOMPARE(DailyLog::fileName(nome, day), expected);
    }

    void lineRules_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QByteArray>("expected");
        // A message holding INICIO is written without date and time. The expected column is bytes,
        // not text, because line ends and encoding are part of the rule.
        QTest::newRow("INICIO") << QStringLiteral("INICIO da carga")
                                << QByteArray("INICIO da carga\r\n");
        // The first \r\n ends the line and the second makes the empty line that closes a block.
        QTest::newRow("FIM adds an empty line")
            << QStringLiteral("carga FIM") << QByteArray("carga FIM\r\n\r\n");
        // The first matching rule wins: one line, no date, no empty line.
        QTest::newRow("INICIO and FIM")
            << QStringLiteral("INICIO ... FIM") << QByteArray("INICIO ... FIM\r\n");
        // The search is for the letters anywhere in the message, not for a whole word: REINICIOU
        // contains INICIO and so loses its date.
        QTest::newRow("inside a word")
            << QStringLiteral("REINICIOU") << QByteArray("REINICIOU\r\n");
        // Letter case counts: lower-case words get the date.
        QTest::newRow("lower-case inicio")
            << QStringLiteral("inicio") << QByteArray("31/01/2024 13:05:09 - inicio\r\n");
        QTest::newRow("mixed-case Fim")
            << QStringLiteral("Fim") << QByteArray("31/01/2024 13:05:09 - Fim\r\n");
        QTest::newRow("empty message") << QString() << QByteArray("31/01/2024 13:05:09 - \r\n");
        // In Windows-1252 ç is the byte e7 and € is 80. UTF-8 output would take two and three
        // bytes for them and fail here.
        QTest::newRow("ANSI code page") << QStringLiteral("Preço € ok")
                                        << QByteArray("31/01/2024 13:05:09 - Pre\xe7o \x80 ok\r\n");
    }
    void lineRules()
    {
        QFETCH(QString, msg);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        DailyLog(dir.path(), clock()).write(msg, QString());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Notificacoes_240131.txt"))), expected);
    }

    // Uses the first and the last hour of a day, where a twelve-hour format would show 12 and 11.
    // Each line comes from its own DailyLog, so the second object must add to the file of the
    // first.
    void hoursRunFrom00To23()
    {
        QTemporaryDir dir;
        m_now = QDateTime(QDate(2024, 2, 3), QTime(0, 7, 1));
        DailyLog(dir.path(), clock()).write(QStringLiteral("a"), QString());
        m_now = QDateTime(QDate(2024, 2, 3), QTime(23, 59, 59));
        DailyLog(dir.path(), clock()).write(QStringLiteral("b"), QString());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Notificacoes_240203.txt"))),
                 QByteArray("03/02/2024 00:07:01 - a\r\n03/02/2024 23:59:59 - b\r\n"));
    }

    void regionalSeparators()
    {
        QTemporaryDir dir;
        RegionalSettings::setDateSeparator(QLatin1Char('.'));
        RegionalSettings::setTimeSeparator(QLatin1Char('-'));
        DailyLog(dir.path(), clock()).write(QStringLiteral("x"), QString());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Notificacoes_240131.txt"))),
                 QByteArray("31.01.2024 13-05-09 - x\r\n"));
    }

    void sameDayAppendsNextDayStartsNewFile()
    {
        QTemporaryDir dir;
        // One object serves both days, so the file name has to be worked out at each write. The
        // second message is 60 seconds after 13:05:09, hence 13:06:09; the third falls exactly on
        // midnight and already belongs to the new day.
        const DailyLog log(dir.path(), clock());
        log.write(QStringLiteral("INICIO"), QStringLiteral("Pesagem_"));
        m_now = m_now.addSecs(60);
        log.write(QStringLiteral("meio"), QStringLiteral("Pesagem_"));
        m_now = QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0));
        log.write(QStringLiteral("depois da meia-noite"), QStringLiteral("Pesagem_"));

        QCOMPARE(readAll(dir.filePath(QStringLiteral("Pesagem_240131.txt"))),
                 QByteArray("INICIO\r\n31/01/2024 13:06:09 - meio\r\n"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Pesagem_240201.txt"))),
                 QByteArray("01/02/2024 00:00:00 - depois da meia-noite\r\n"));
    }

    void appendsToExistingContent()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("Notificacoes_240131.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antes\r\n");
        // Closing flushes the text to disk before the log opens the same file. The QFile still
        // knows its name afterwards, which the comparison uses.
        f.close();
        DailyLog(dir.path(), clock()).write(QStringLiteral("FIM"), QString());
        QCOMPARE(readAll(f.fileName()), QByteArray("antes\r\nFIM\r\n\r\n"));
    }

    void createsMissingFolders()
    {
        QTemporaryDir dir;
        // Three levels are missing, so creating just the last folder would not be enough.
        const QString folder = dir.filePath(QStringLiteral("a/b/LogPDV"));
        DailyLog(folder, clock()).write(QStringLiteral("INICIO"), QString());
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("Notificacoes_240131.txt"))),
                 QByteArray("INICIO\r\n"));
    }

    void folderThatCannotBeCreatedIsSkipped()
    {
        QTemporaryDir dir;
        // A file stands where the folder's parent should be.
        QFile blocker(dir.filePath(QStringLiteral("arquivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = dir.filePath(QStringLiteral("arquivo/LogPDV"));
        // An exception here would fail the test. The message is lost without a sign to the caller.
        DailyLog(folder, clock()).write(QStringLiteral("nada"), QString());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList {QStringLiteral("arquivo")});
    }

    // The folder exists this time, so the write gets as far as opening the file. That failure is
    // reported to the caller, unlike a folder that cannot be created.
    void fileThatCannotBeOpenedRaises()
    {
        QTemporaryDir dir;
        // A folder in the way of the log file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Notificacoes_240131.txt")));
        r120::test::expectThrow<r120::ui::Error>(
            [&] { DailyLog(dir.path(), clock()).write(QStringLiteral("x"), QString()); },
            QStringLiteral("Notificacoes_240131.txt"));
    }
};

QTEST_APPLESS_MAIN(tst_DailyLog)
#include "tst_dailylog.moc"
