// "r120" and "r120 demo-db" as a user runs them: the texts they print, and
// the database folder they leave whatever else runs on it.

#include "support/StepLog.h"

#include "devdb/demo/DemoPlant.h"
#include "devdb/server/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

// Runs the command-line tool as a child process and judges it by its exit code, its raw output
// bytes and the files it leaves on disk. One helper launches the process and another waits for it
// and collects the result, so a test can have several runs going at once; a third joins the two
// for the plain case. The interruption tests first record the steps of one undisturbed
// replacement, then repeat the replacement once per step, stopping it at that step. Between those
// rounds the database folder is kept, so each round starts from what the previous one left.
class tst_DemoDbCommand : public QObject
{
    Q_OBJECT
private slots:
    void textsAreUtf8_data();
    void textsAreUtf8();
    void longArgumentsAreCut();
    void keepsAnExistingDatabase();
    void concurrentRunsLeaveAWholeDatabase();
    void refusesWhileAnotherProcessWrites();
    void aSignalAtAnyStepLeavesOneWholeDatabase();
    void aKilledRunIsFinishedByTheNext();

private:
    struct Result
    {
        // Stays -1 when the process times out or dies from a signal, so such a run can't pass for
        // one of the exit codes 0, 1 or 2 the tests expect.
        int exitCode = -1;
        // Kept as bytes, not as QString, so that the encoding itself can be tested.
        QByteArray out;
        QByteArray err;
    };
    // Returns without waiting for the process to end. The caller owns the returned QProcess; the
    // tests put it in a unique_ptr at once.
    static QProcess *start(const QStringList &args, bool passwords = true,
                           const QMap<QString, QString> &more = {},
                           const QString &program = R120_CLI);
    static Result finish(QProcess &proc);
    static Result run(const QStringList &args, bool passwords = true);
    static QStringList small(const QString &folder);
};

QProcess *tst_DemoDbCommand::start(const QStringList &args, bool passwords,
                                   const QMap<QString, QString> &more, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test's own environment may hold these variables. They are removed first, so that
    // `passwords` = false really means a run without them.
    env.remove("R120_DEMO_PASSWORD");
    env.remove("R120_ROLE_PASSWORD");
    if (passwords) {
        env.insert("R120_DEMO_PASSWORD", "demo-pw");
        env.insert("R120_ROLE_PASSWORD", "role-pw");
    }
    // Applied last, so an entry in `more` replaces a value set above.
    for (auto it = more.begin(); it != more.end(); ++it)
        env.insert(it.key(), it.value());
    auto *proc = new QProcess;
    proc->setProcessEnvironment(env);
    proc->start(program, args);
    return proc;
}

tst_DemoDbCommand::Result tst_DemoDbCommand::finish(QProcess &proc)
{
    Result r;
    // The limit is two minutes. On a timeout the default Result goes back, with -1 and no output.
    if (!proc.waitForFinished(120000))
        return r;
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.out = proc.readAllStandardOutput();
    r.err = proc.readAllStandardError();
    return r;
}

tst_DemoDbCommand::Result tst_DemoDbCommand::run(const QStringList &args, bool passwords)
{
    std::unique_ptr<QProcess> proc(start(args, passwords));
    return finish(*proc);
}

QStringList tst_DemoDbCommand::small(const QString &folder)
{
    // A small plant keeps the many runs short. The tests that expect 6 days in the summary build
    // with these counts, so a change here can break them.
    return {"demo-db", folder, "--head", "40", "--chambers", "3", "--days", "2"};
}

void tst_DemoDbCommand::textsAreUtf8_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("passwords");
    QTest::addColumn<QString>("text");
    // QTest reads the literal as UTF-8. The "ç" is then the two bytes C3 A7; text wrongly taken as
    // Latin-1 and encoded again would give the four bytes C3 83 C2 A7, which the search doesn't
    // match.
    QTest::newRow("usage") << QStringList() << true << "opções";
    QTest::newRow("usage's commands") << QStringList() << true << "demonstração";
    QTest::newRow("no passwords") << QStringList {"demo-db", "F"} << false << "usuário";
    // The date has the right shape, but February has no day 31, so the calendar has to be checked
    // and not just the pattern.
    QTest::newRow("malformed first day")
        << QStringList {"demo-db", "F", "--first-day", "31/02/2026"} << true
        << "data inválida para --first-day";
    QTest::newRow("bad count") << QStringList {"demo-db", "F", "--head", "muitas"} << true
                               << "valor inválido para --head";
}

void tst_DemoDbCommand::textsAreUtf8()
{
    QFETCH(QStringList, args);
    QFETCH(bool, passwords);
    QFETCH(QString, text);
    const Result r = run(args, passwords);
    QCOMPARE(r.exitCode, 2);
    // The bytes on stderr are the text's UTF-8, not its Latin-1 reading.
    QVERIFY2(r.err.contains(text.toUtf8()), r.err.constData());
    // "F" is relative, and the child inherits the test's working directory, so both mean the same
    // folder. A refused command line must not have created it.
    QVERIFY(!QDir("F").exists());
}

void tst_DemoDbCommand::longArgumentsAreCut()
{
    // 100000 digits on the command line must shrink to a message under 300 bytes, with "..."
    // showing where the value was cut.
    const QString huge(100000, QLatin1Char('9'));
    const Result r = run({"demo-db", "F", "--first-day", huge});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.size() < 300, r.err.left(300).constData());
    QVERIFY(r.err.contains("99999..."));
}

void tst_DemoDbCommand::keepsAnExistingDatabase()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    // The explicit seed sets this database apart from the one the last run builds without a seed;
    // the final comparison needs their bytes to differ.
    Result r = run(small(folder) + QStringList {"--seed", "5"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.contains("Banco de desenvolvimento criado em"));
    const QByteArray before = [&] {
        QFile f(r120::devdb::Schema::filePath(folder, "KORVA_PEC"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // Without --replace the run must fail with 1, name the option that would allow it, and leave
    // the file's bytes as they were.
    r = run(small(folder));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("--replace"), r.err.constData());
    QFile pec(r120::devdb::Schema::filePath(folder, "KORVA_PEC"));
    QVERIFY(pec.open(QIODevice::ReadOnly));
    QCOMPARE(pec.readAll(), before);
    // Closed so that the file can be opened again by its path after the replacement; a handle kept
    // open could still read the old file.
    pec.close();

    r = run(small(folder) + QStringList {"--replace"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(pec.open(QIODevice::ReadOnly));
    QVERIFY(pec.readAll() != before);
}

void tst_DemoDbCommand::concurrentRunsLeaveAWholeDatabase()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    std::vector<std::unique_ptr<QProcess>> runs;
    // The three processes are all started before the first is waited for, so that they can overlap
    // on the same folder.
    for (int i = 0; i < 3; ++i)
        runs.emplace_back(start(small(folder) + QStringList {"--replace"}));
    int succeeded = 0;
    for (auto &proc : runs) {
        const Result r = finish(*proc);
        // A run may win, or may follow another that has finished, so one to three can succeed. A
        // loser must exit with 1 and blame the other process; any other failure fails the test.
        if (r.exitCode == 0)
            ++succeeded;
        else
            QVERIFY2(r.exitCode == 1 && r.err.contains("outro processo"), r.err.constData());
    }
    QVERIFY(succeeded >= 1);
    // Whoever won, the folder holds one whole database that reports read.
    for (const QString &schema : r120::devdb::Schema::names())
        QVERIFY2(QFileInfo::exists(r120::devdb::Schema::filePath(folder, schema)),
                 qPrintable(schema));
    QCOMPARE(r120::devdb::DemoPlantSummary::read(folder).days.size(), 6);
    // Hidden files are counted too, so a leftover lock, journal or temporary file shows up here.
    // The next check does the same for the parent folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 5);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {"db"});
}

void tst_DemoDbCommand::refusesWhileAnotherProcessWrites()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    Result r = run(small(folder));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // This connection belongs to the test process, which plays the other process to the tool.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(r120::devdb::Schema::filePath(folder, "KORVA_FIS").toUtf8().constData(),
                          &other),
             SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and the open transaction holds it while
    // the tool runs.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; CREATE TABLE KEPT (X INTEGER);", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    r = run(small(folder) + QStringList {"--replace"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("em uso por outro processo"), r.err.constData());
    // The other process's commit lands in the file that stays.
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QCOMPARE(r120::devdb::DemoPlantSummary::read(folder).days.size(), 6);
}

namespace {

// The inodes of the schema files in `folder`, in the schemas' order (0 for
// a missing one).
QList<quint64> schemaFiles(const QString &folder)
{
    // A file swapped in for another has its own inode, so comparing these numbers tells old files
    // from new without reading them.
    QList<quint64> inodes;
    for (const QString &schema : r120::devdb::Schema::names()) {
        struct stat st;
        inodes << (stat(
                       QFile::encodeName(r120::devdb::Schema::filePath(folder, schema)).constData(),
                       &st) == 0
                       ? quint64(st.st_ino)
                       : 0);
    }
    return inodes;
}

// The steps of a replacement, as the tool's test build names them.
QStringList replacementSteps(const QString &folder, const QStringList &args)
{
    QTemporaryDir logs;
    const QString log = logs.filePath("steps.log");
    std::unique_ptr<QProcess> proc(new QProcess);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("R120_DEMO_PASSWORD", "demo-pw");
    env.insert("R120_ROLE_PASSWORD", "role-pw");
    env.insert("R120_TEST_STEP_LOG", log);
    proc->setProcessEnvironment(env);
    proc->start(R120_CLI_STEPS, args);
    // An empty list stands for any failure. The callers' check for at least 12 steps catches it,
    // as otherwise their loops would run zero times and pass.
    if (!proc->waitForFinished(120000) || proc->exitCode() != 0 || !QFileInfo::exists(folder))
        return {};
    return readStepLog(log);
}

} // namespace

void tst_DemoDbCommand::aSignalAtAnyStepLeavesOneWholeDatabase()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    // The replacement needs a database to replace. The recording run below then replaces it once
    // to the end.
    QCOMPARE(run(small(folder)).exitCode, 0);
    const QStringList replace = small(folder) + QStringList {"--replace", "--seed", "6"};
    const QStringList steps = replacementSteps(folder, replace);
    QVERIFY2(steps.size() >= 12, qPrintable(steps.join(' ')));
    qInfo("%lld signal points: %s", static_cast<long long>(steps.size()),
          qPrintable(steps.join(' ')));
    // Steps count from 1 for the tool, while the list counts from 0: step 1 is steps.at(0).
    for (int step = 1; step <= steps.size(); ++step) {
        const QString what = QString("SIGTERM at step %1 (%2)").arg(step).arg(steps.at(step - 1));
        // Read anew each round, since the round before may have left either the old files or new
        // ones.
        const QList<quint64> before = schemaFiles(folder);
        std::unique_ptr<QProcess> proc(start(
            replace, true, {{"R120_TEST_SIGNAL_STEP", QString::number(step)}}, R120_CLI_STEPS));
        QVERIFY(proc->waitForFinished(120000));
        // For a process killed by a signal, QProcess on Unix gives the signal's number as the exit
        // code. The tool must therefore die of SIGTERM itself, not exit normally with an error.
        QVERIFY2(proc->exitStatus() == QProcess::CrashExit && proc->exitCode() == SIGTERM,
                 qPrintable(what + ": " + proc->readAllStandardError()));
        // The old database or the new one, whole; nothing else beside it.
        const QList<quint64> after = schemaFiles(folder);
        int kept = 0;
        for (int i = 0; i < after.size(); ++i) {
            // Missing files are ruled out first, since two zeros would otherwise count as a kept
            // file.
            QVERIFY2(after.at(i) != 0, qPrintable(what));
            kept += after.at(i) == before.at(i);
        }
        // With five files, 5 kept is the old database and 0 the new one; 2 would be a mix of both.
        QVERIFY2(kept == 0 || kept == after.size(), qPrintable(what));
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            5);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"db"});
        QCOMPARE(r120::devdb::DemoPlantSummary::read(folder).days.size(), 6);
    }
}

void tst_DemoDbCommand::aKilledRunIsFinishedByTheNext()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    QCOMPARE(run(small(folder)).exitCode, 0);
    const QStringList replace = small(folder) + QStringList {"--replace", "--seed", "6"};
    const QStringList steps = replacementSteps(folder, replace);
    QVERIFY2(steps.size() >= 12, qPrintable(steps.join(' ')));
    for (int step = 1; step <= steps.size(); ++step) {
        const QString what = QString("SIGKILL at step %1 (%2)").arg(step).arg(steps.at(step - 1));
        // SIGKILL can't be caught, so the killed run has no chance to clean up, and the folder
        // isn't checked until another run has been through it.
        std::unique_ptr<QProcess> proc(
            start(replace, true, {{"R120_TEST_KILL_STEP", QString::number(step)}}, R120_CLI_STEPS));
        QVERIFY(proc->waitForFinished(120000));
        QVERIFY2(proc->exitStatus() == QProcess::CrashExit, qPrintable(what));
        // The next run, even one that keeps the database, finishes the
        // swap or clears the build away.
        const Result next = run(small(folder));
        // Refusing for want of --replace shows that this run found a database in place. Had it
        // found none, it would have built one and exited with 0.
        QVERIFY2(next.exitCode == 1 && next.err.contains("--replace"),
                 qPrintable(what + ": " + next.err));
        for (quint64 inode : schemaFiles(folder))
            QVERIFY2(inode != 0, qPrintable(what));
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            5);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"db"});
        QCOMPARE(r120::devdb::DemoPlantSummary::read(folder).days.size(), 6);
    }
}

// The tests need no window system, so a main with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_DemoDbCommand)
#include "tst_demodbcommand.moc"
