/*
 * Runs the "report" command as a child process over and over, and judges it by its exit code, its
 * messages and the state of the disk before and after. One demo database is built up front and
 * shared; each test row starts with an emptied output folder, which run() makes the working
 * directory, so relative targets land there. The step tests first log a clean run to learn its
 * file operations, then repeat the run once per operation with a failure or a signal placed on it.
 * Several tests demand an empty TMPDIR folder, so whatever a test puts there has to be removed
 * again.
 */
#include "support/StepLog.h"

#include "devdb/demo/DemoPlant.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a folder holds, as the file system has it: every entry below it
// (hidden ones too, names as bytes) with its inode, mode and contents.
struct Entry
{
    // A file renamed over an old one brings its own inode even when the bytes are equal, so this
    // field tells "replaced" from "left alone", which the digest cannot do.
    ino_t inode = 0;
    // The whole st_mode, with the file type bits as well as the permissions: the tests apply
    // S_ISREG and S_ISDIR to it later.
    mode_t mode = 0;
    QByteArray digest; // a file's contents; a link's target
    // Times and owners are left out, so a file that was merely touched counts as unchanged.
    bool operator==(const Entry &o) const
    {
        return inode == o.inode && mode == o.mode && digest == o.digest;
    }
};
using Snapshot = QMap<QByteArray, Entry>;

// Goes down depth first and adds each entry under its path from the root. `relative` starts empty,
// so the keys begin with a slash: "/day", then "/day/R120.pdf". It uses readdir and not QDir
// because a name may hold bytes that Qt cannot decode and encode back. A folder that cannot be
// opened adds nothing below itself.
void walk(const QByteArray &root, const QByteArray &relative, Snapshot &out)
{
    DIR *dir = opendir((root + relative).constData());
    if (!dir)
        return;
    while (const dirent *d = readdir(dir)) {
        const QByteArray name(d->d_name);
        // Following these two would loop on the same folder and climb out of the root.
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative + '/' + name;
        struct stat st;
        // lstat and not stat: a link is recorded as itself, with its own inode, and a link to a
        // folder is not entered. An entry that vanished since readdir is passed over.
        if (lstat((root + path).constData(), &st) != 0)
            continue;
        // The digest stays empty for a folder and for a regular file that cannot be opened; such
        // entries are compared by inode and mode alone.
        Entry e;
        e.inode = st.st_ino;
        e.mode = st.st_mode;
        if (S_ISREG(st.st_mode)) {
            QFile f(QFile::decodeName(root + path));
            if (f.open(QIODevice::ReadOnly))
                e.digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink writes no terminating null, so the length must come from its result. A
            // failure gives -1 and leaves the digest empty.
            const ssize_t n = readlink((root + path).constData(), target, sizeof target);
            e.digest = QByteArray(target, n > 0 ? int(n) : 0);
        }
        // The map sorts by path, so the unspecified order of readdir has no influence on a
        // comparison or on the order in which tests walk a snapshot.
        out.insert(path, e);
        if (S_ISDIR(st.st_mode))
            walk(root, path, out);
    }
    closedir(dir);
}

// The root is turned into bytes once here; below it the paths are handled as bytes, apart from
// opening a file to hash it.
Snapshot snapshot(const QString &root)
{
    Snapshot s;
    walk(QFile::encodeName(root), QByteArray(), s);
    return s;
}

// The names of the run's own temporary and old files left below `root`.
QList<QByteArray> leftovers(const Snapshot &s)
{
    QList<QByteArray> out;
    for (auto it = s.begin(); it != s.end(); ++it) {
        // Keys start with a slash, so the pattern matches a name that begins with ".r120-" at any
        // depth, and also whatever lies inside a folder so named.
        if (it.key().contains("/.r120-"))
            out << it.key();
    }
    return out;
}

// Text for failure messages. The first loop finds paths that are gone or differ, the second those
// that were not there before, so a path is named at most once, and equal snapshots give an empty
// text.
QString describe(const Snapshot &before, const Snapshot &after)
{
    QStringList lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            lines << "lost " + QString::fromUtf8(it.key());
        else if (!(after.value(it.key()) == it.value()))
            lines << "changed " + QString::fromUtf8(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            lines << "new " + QString::fromUtf8(it.key());
    }
    return lines.join(", ");
}

} // namespace

// "r120 report" with all four outputs, as a separate process, against a
// small demo plant: the files of a run are all new or all old, whatever
// fails and whenever a signal comes. The test build of the tool
// (r120_cli_steps) counts the output set's file operations and fails, or
// sends SIGTERM at, the one the environment names.
class tst_OutputSet : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: initTestCase runs once, init before each test function
    // and again before each of its data rows, and a slot ending in _data fills the table for its
    // namesake.
    void initTestCase();
    void init();
    void everyFailedStepLeavesTheOldFiles_data();
    void everyFailedStepLeavesTheOldFiles();
    void aSignalAtEveryStepLeavesAllOldOrAllNew();
    void clashingTargetsAreRefused_data();
    void clashingTargetsAreRefused();
    void aBadTargetReplacesNothing_data();
    void aBadTargetReplacesNothing();
    void aFailedConnectionMakesNoFolder();
    void aFileSizeLimitLeavesNoTemporary();
    void folderNamesKeepTheirBytes();
    void replacedFilesDropSetIdBits();
    void anOptionIsNoValue();
    void valuesAreCheckedBeforeConnecting_data();
    void valuesAreCheckedBeforeConnecting();

private:
    struct Result
    {
        int exitCode = -1; // -1: ended by a signal
        // Stays 0 unless a signal ended the run. After a timeout exitCode is -1 and this is 0,
        // which keeps the two cases apart.
        int signal = 0;
        QString out;
        QString err;
    };
    // The default program is the build whose steps can be failed or signalled; a test that needs
    // none of that can pass R120_CLI.
    Result run(const QStringList &args, const QMap<QString, QString> &env = {},
               const QString &program = R120_CLI_STEPS);
    QStringList database() const;
    QStringList allFour() const;
    // The run's steps, as the test build names them (one per line).
    QStringList steps(const QStringList &args);

    // In memory where the system has it: every run waits for the disk
    // several times (the database's filter keys, the files), and the loops
    // run hundreds.
    static QString memoryFolder()
    {
        return QDir("/dev/shm").exists() ? "/dev/shm/tst_outputset-XXXXXX"
                                         : QDir::tempPath() + "/tst_outputset-XXXXXX";
    }
    // The database has a folder of its own, outside m_root, so that snapshots of the output folder
    // hold nothing but the outputs.
    QTemporaryDir m_db {memoryFolder()};
    QTemporaryDir m_root {memoryFolder()};
    QTemporaryDir m_tmp; // TMPDIR of every run: nothing may be left there
    // The current test's output folder below m_root, set by init() before each row.
    QString m_out;
};

void tst_OutputSet::initTestCase()
{
    QVERIFY(m_db.isValid() && m_root.isValid() && m_tmp.isValid());
    r120::devdb::DemoPlantOptions options;
    // The first day is left at its default. The runs ask for slaughter date 30/11/2026, so the
    // generated days have to go on covering it.
    options.headPerDay = 40;
    options.chambers = 3;
    options.days = 2;
    // Both passwords must agree with the ones run() and the hand-built processes put into the
    // environment.
    options.password = "demo-pw";
    options.rolePassword = "role-pw";
    r120::devdb::createDemoPlant(m_db.path(), options);
}

void tst_OutputSet::init()
{
    // The rows of one test function share this name and thus the folder, so it is wiped before
    // being made again; otherwise one row would find the files of the row before.
    m_out = m_root.filePath(QTest::currentTestFunction());
    QDir(m_out).removeRecursively();
    QVERIFY(QDir().mkpath(m_out));
}

tst_OutputSet::Result tst_OutputSet::run(const QStringList &args, const QMap<QString, QString> &env,
                                         const QString &program)
{
    // Starts from the caller's environment, without the variables that would let a run lean on the
    // developer's display or choice of Qt platform.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        e.remove(name);
    e.insert("R120_ROLE_PASSWORD", "role-pw");
    e.insert("R120_PASSWORD", "demo-pw");
    e.insert("TMPDIR", m_tmp.path());
    // The caller's values go in last and so win: {"R120_PASSWORD", "wrong"} replaces the good
    // password set above.
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    QProcess proc;
    proc.setProcessEnvironment(e);
    proc.setWorkingDirectory(m_out);
    proc.start(program, QStringList {"report"} + args);
    Result r;
    // False after two minutes, and also when the program could not be started. The result then
    // keeps exit code -1 and signal 0, which no test accepts, and QProcess kills a child still
    // running when it is destroyed.
    if (!proc.waitForFinished(120000)) {
        r.err = "r120 did not finish";
        return r;
    }
    if (proc.exitStatus() == QProcess::NormalExit)
        r.exitCode = proc.exitCode();
    else
        r.signal = proc.exitCode(); // QProcess gives the signal as the code
    // QProcess has gathered both streams while it waited, so a run with much output does not stall
    // on a full pipe.
    r.out = QString::fromUtf8(proc.readAllStandardOutput());
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
}

QStringList tst_OutputSet::database() const
{
    return {"--database", "sqlite:" + m_db.path(), "--user",     "DEMO",   "--line",
            "1",          "--slaughter",           "30/11/2026", "--base", "01/12/2026"};
}

QStringList tst_OutputSet::allFour() const
{
    // Absolute paths, so they also work for a process started in another directory. The "day"
    // folder is not made by init(): a run has to create it, which lets the tests see whether a
    // failed run takes it away again.
    return database()
        + QStringList {"--pdf",
                       m_out + "/day/R120.pdf",
                       "--split-chambers",
                       m_out + "/day/camaras",
                       "--xlsx",
                       m_out + "/day/R120.xlsx",
                       "--csv",
                       m_out + "/day/csv"};
}

// Does a real, complete run, so the output files exist afterwards. The name at index 0 belongs to
// step 1. If the run fails, the list holds a single text that starts with '<', which is too short
// for the callers' size check.
QStringList tst_OutputSet::steps(const QStringList &args)
{
    const QString log = m_tmp.filePath("steps.log");
    QFile::remove(log);
    const Result r = run(args, {{"R120_TEST_STEP_LOG", log}});
    if (r.exitCode != 0)
        return {"<run failed: " + r.err + ">"};
    const QStringList names = readStepLog(log);
    // The log lies in the run's TMPDIR folder, which the tests expect to be empty after the later
    // runs.
    QFile::remove(log);
    return names;
}

void tst_OutputSet::everyFailedStepLeavesTheOldFiles_data()
{
    QTest::addColumn<bool>("oldFiles");
    QTest::newRow("yesterday's files in place") << true;
    QTest::newRow("a new day's folder") << false;
}

void tst_OutputSet::everyFailedStepLeavesTheOldFiles()
{
    QFETCH(bool, oldFiles);
    const QStringList args = allFour();
    if (oldFiles)
        QCOMPARE(run(args).exitCode, 0);
    // Logged from the same starting state that the loop's runs will meet, with the old files in
    // place or with no folder at all. Step numbers would otherwise mean other operations than the
    // ones logged.
    const QStringList names = steps(args);
    // More than 20 names are demanded so that a broken log cannot turn the loop below into a test
    // of nothing.
    QVERIFY2(names.size() > 20 && !names.first().startsWith('<'), qPrintable(names.join(' ')));
    // The logging run has just created the folder that this row needs to be absent.
    if (!oldFiles)
        QDir(m_out + "/day").removeRecursively();
    // Duplicates are dropped from a copy, for the message only: `names` must keep them, since a
    // name's position is its step number.
    QStringList kinds = names;
    kinds.removeDuplicates();
    qInfo("%lld fault points: %s", static_cast<long long>(names.size()),
          qPrintable(kinds.join(", ")));
    for (int step = 1; step <= names.size(); ++step) {
        const QString what = QString("step %1 (%2)").arg(step).arg(names.at(step - 1));
        // Taken anew for each step, because the successful run at the end of the previous round
        // has changed the inodes.
        const Snapshot before = snapshot(m_out);
        const Result r = run(args, {{"R120_TEST_FAIL_STEP", QString::number(step)}});
        const Snapshot after = snapshot(m_out);
        QVERIFY2(leftovers(after).isEmpty(), qPrintable(what));
        QVERIFY2(QDir(m_tmp.path()).isEmpty(), qPrintable(what));
        // The one kind of step whose failure must not fail the run.
        if (names.at(step - 1) == "remove-old") {
            // Every file is new by then; the old copy's deletion is tried
            // again and succeeds.
            QVERIFY2(r.exitCode == 0, qPrintable(what + ": " + r.err));
            for (auto it = before.begin(); it != before.end(); ++it) {
                // Only files are held to a new inode; a folder may stay the one it was.
                if (QFileInfo(QFile::decodeName(QFile::encodeName(m_out) + it.key())).isFile())
                    QVERIFY2(after.value(it.key()).inode != it.value().inode,
                             qPrintable(what + ": " + QString::fromUtf8(it.key())));
            }
        } else {
            QVERIFY2(r.exitCode == 1, qPrintable(what + ": " + r.err));
            // The text of the simulated failure shows that the run ended for the planned reason
            // and not for some other one.
            QVERIFY2(r.err.contains("falha simulada"), qPrintable(what + ": " + r.err));
            // In the row without old files `before` is empty, so a "day" folder left behind would
            // fail here as well.
            QVERIFY2(after == before, qPrintable(what + ": " + describe(before, after)));
        }
        // The next run succeeds.
        const Result next = run(args);
        // Shows that the failed run left nothing that stands in the way. With old files it also
        // restores a complete set for the next step.
        QVERIFY2(next.exitCode == 0, qPrintable(what + ", next run: " + next.err));
        if (!oldFiles)
            QDir(m_out + "/day").removeRecursively();
    }
}

void tst_OutputSet::aSignalAtEveryStepLeavesAllOldOrAllNew()
{
    const QStringList args = allFour();
    // Puts the old files in place; without them there would be nothing to compare the inodes with.
    QCOMPARE(run(args).exitCode, 0);
    const QStringList names = steps(args);
    QVERIFY2(names.size() > 20, qPrintable(names.join(' ')));
    qInfo("%lld signal points", static_cast<long long>(names.size()));
    for (int step = 1; step <= names.size(); ++step) {
        const QString what = QString("SIGTERM at step %1 (%2)").arg(step).arg(names.at(step - 1));
        const Snapshot before = snapshot(m_out);
        const Result r = run(args, {{"R120_TEST_SIGNAL_STEP", QString::number(step)}});
        const Snapshot after = snapshot(m_out);
        // The process has to end by the signal itself. A tool that caught SIGTERM, cleaned up and
        // then returned an ordinary exit code would fail here.
        QVERIFY2(r.exitCode == -1 && r.signal == SIGTERM, qPrintable(what + ": " + r.err));
        QVERIFY2(leftovers(after).isEmpty(), qPrintable(what + ": " + describe(before, after)));
        QVERIFY2(QDir(m_tmp.path()).isEmpty(), qPrintable(what));
        QCOMPARE(after.keys(), before.keys());
        // Each file is the old one (same inode) or a new one: all alike.
        int replaced = 0;
        int files = 0;
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!S_ISREG(it.value().mode))
                continue;
            ++files;
            // The inode decides which generation a file belongs to. One that kept its inode must
            // also have kept contents and mode, so overwriting in place does not pass as "old".
            if (after.value(it.key()).inode != it.value().inode)
                ++replaced;
            else
                QVERIFY2(after.value(it.key()) == it.value(),
                         qPrintable(what + ": " + QString::fromUtf8(it.key())));
        }
        // Which of the two outcomes comes depends on the step, so both are accepted. Of 7 files,
        // for example, 0 or 7 replaced is right and 3 is a mixture of two runs.
        QVERIFY2(
            replaced == 0 || replaced == files,
            qPrintable(QString("%1: %2 of %3 files replaced").arg(what).arg(replaced).arg(files)));
        QCOMPARE(run(args).exitCode, 0);
    }
}

void tst_OutputSet::clashingTargetsAreRefused_data()
{
    // "@db" in a target stands for the database folder and is filled in by the test. The messages
    // are the tool's own Portuguese texts, or a part of them.
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("message");
    QTest::newRow("one file for the report and the workbook")
        << QStringList {"--pdf", "r.pdf", "--xlsx", "r.pdf"}
        << "--pdf e --xlsx indicam o mesmo arquivo: r.pdf";
    QTest::newRow("the report inside the chambers' folder")
        << QStringList {"--pdf", "c/r.pdf", "--split-chambers", "c"}
        << "--pdf e --split-chambers: c/r.pdf fica na pasta onde --split-chambers grava";
    QTest::newRow("the workbook named as a CSV file of its folder")
        << QStringList {"--xlsx", "csv/carcacas.csv", "--csv", "csv"}
        << "--xlsx e --csv indicam o mesmo arquivo: csv/carcacas.csv";
    // Both spellings lead to r.pdf in the working directory. The test creates folder "a" so that
    // "a/.." can be resolved.
    QTest::newRow("one name through a path of its own")
        << QStringList {"--pdf", "a/../r.pdf", "--xlsx", "./r.pdf"} << "indicam o mesmo arquivo";
    QTest::newRow("a link to the other target")
        << QStringList {"--pdf", "link.pdf", "--xlsx", "r.xlsx"}
        << "--pdf e --xlsx indicam o mesmo arquivo: link.pdf";
    QTest::newRow("a file of the database")
        << QStringList {"--pdf", "@db/KORVA_PEC.db"} << "--pdf indica um arquivo do banco de dados";
    // SQLite names the rollback journal of KORVA.db this way, so an output there could be taken
    // for a journal of the database.
    QTest::newRow("the database's journal name") << QStringList {"--xlsx", "@db/KORVA.db-journal"}
                                                 << "--xlsx indica um arquivo do banco de dados";
}

void tst_OutputSet::clashingTargetsAreRefused()
{
    QFETCH(QStringList, outputs);
    QFETCH(QString, message);
    QVERIFY(QDir(m_out).mkpath("a"));
    // r.xlsx does not exist at this point, so the link dangles: the clash has to be found from
    // where the link points, not from an existing file.
    QVERIFY(QFile::link("r.xlsx", m_out + "/link.pdf"));
    // the journal name exists for this case only
    QFile journal(m_db.filePath("KORVA.db-journal"));
    const bool makeJournal = outputs.contains("@db/KORVA.db-journal");
    if (makeJournal)
        QVERIFY(journal.open(QIODevice::WriteOnly));
    outputs.replaceInStrings("@db", m_db.path());
    const Snapshot before = snapshot(m_out);
    const Snapshot databaseFiles = snapshot(m_db.path());
    // A run that got as far as connecting would end with 1 because of this password, as
    // aFailedConnectionMakesNoFolder shows, and not with 2.
    const Result r = run(database() + outputs, {{"R120_PASSWORD", "wrong"}}, R120_CLI);
    if (makeJournal)
        journal.remove();
    // refused before connecting: the wrong password never reaches the server
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(snapshot(m_out), before);
    // The journal row is let off because the snapshot was taken while the journal existed and the
    // test has removed it since.
    QVERIFY(snapshot(m_db.path()) == databaseFiles || makeJournal);
}

void tst_OutputSet::aBadTargetReplacesNothing_data()
{
    QTest::addColumn<QStringList>("outputs");
    // 2 stands for a target refused as an argument, 1 for a run that failed while working.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder where the workbook goes")
        << QStringList {"--xlsx", "folder"} << 2 << "--xlsx: folder é uma pasta";
    QTest::newRow("a file where the CSV folder goes")
        << QStringList {"--csv", "old.pdf"} << 2 << "--csv: old.pdf não é uma pasta";
    QTest::newRow("a file inside a file")
        << QStringList {"--xlsx", "old.pdf/r.xlsx"} << 2 << "--xlsx: old.pdf não é uma pasta";
    // 256 letters and ".xlsx" make 261 bytes, over the 255 that the message names as the limit.
    QTest::newRow("a name too long")
        << QStringList {"--xlsx", QString(256, 'x') + ".xlsx"} << 2 << "nome com mais de 255 bytes";
    // /proc exists and is a folder, but takes no new files even from root, so the row also works
    // where the tests run as root.
    QTest::newRow("a folder nobody may write")
        << QStringList {"--xlsx", "/proc/r120.xlsx"} << 1 << "não foi possível gravar na pasta";
}

void tst_OutputSet::aBadTargetReplacesNothing()
{
    QFETCH(QStringList, outputs);
    QFETCH(int, code);
    QFETCH(QString, message);
    QVERIFY(QDir(m_out).mkpath("folder"));
    QFile old(m_out + "/old.pdf");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("yesterday");
    // Closed before the snapshot, or the text could still sit in the buffer and be missing from
    // the digest.
    old.close();
    const Snapshot before = snapshot(m_out);
    // Each row pairs its bad target with a good one, old.pdf, whose contents from "yesterday" must
    // survive the refusal.
    const Result r = run(database() + QStringList {"--pdf", "old.pdf"} + outputs);
    QCOMPARE(r.exitCode, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(snapshot(m_out), before);
}

void tst_OutputSet::aFailedConnectionMakesNoFolder()
{
    const Result r = run(allFour(), {{"R120_PASSWORD", "wrong"}});
    QCOMPARE(r.exitCode, 1);
    // Oracle's code for a wrong user name or password, which shows that the run did get as far as
    // the login.
    QVERIFY2(r.err.contains("ORA-01017"), qPrintable(r.err));
    QVERIFY(QDir(m_out).isEmpty());
    QVERIFY(QDir(m_tmp.path()).isEmpty());
}

void tst_OutputSet::aFileSizeLimitLeavesNoTemporary()
{
    QCOMPARE(run(allFour()).exitCode, 0);
    const Snapshot before = snapshot(m_out);
    // 20 blocks of 512 bytes: the report's PDF is larger.
    QProcess proc;
    // run() does not fit here: the limit has to be set in a shell that then becomes the tool.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("R120_ROLE_PASSWORD", "role-pw");
    e.insert("R120_PASSWORD", "demo-pw");
    e.insert("TMPDIR", m_tmp.path());
    proc.setProcessEnvironment(e);
    // After -c and its script the shell takes the next argument as $0, here the tool, and the rest
    // as "$@". exec puts the tool in the shell's place, so the exit status is the tool's own.
    proc.start("sh",
               QStringList {"-c", "ulimit -f 20 && exec \"$0\" report \"$@\"", R120_CLI}
                   + allFour());
    QVERIFY(proc.waitForFinished(120000));
    // Writing past the limit, 20 * 512 = 10240 bytes, raises SIGXFSZ, which by default kills the
    // process. A normal exit with code 1 needs a tool that outlives it and reports the failed
    // write.
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 1);
    QVERIFY2(proc.readAllStandardError().contains("too large"), "");
    QCOMPARE(snapshot(m_out), before);
    QVERIFY(QDir(m_tmp.path()).isEmpty());
}

void tst_OutputSet::folderNamesKeepTheirBytes()
{
    // "c\351maras" and "d\351bito": Latin-1 names, not UTF-8.
    QProcess proc;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("R120_ROLE_PASSWORD", "role-pw");
    e.insert("R120_PASSWORD", "demo-pw");
    proc.setProcessEnvironment(e);
    proc.setWorkingDirectory(m_out);
    // The shell's printf makes the byte from octal 351, as a QString argument could not carry a
    // lone Latin-1 byte through to the process.
    proc.start("sh",
               QStringList {"-c",
                            "exec \"$0\" report \"$@\" --pdf r.pdf --split-chambers \"$(printf "
                            "'c\\351maras')\" --csv \"$(printf 'd\\351bito')\"",
                            R120_CLI}
                   + database());
    QVERIFY(proc.waitForFinished(120000));
    QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
    const Snapshot s = snapshot(m_out);
    QStringList folders;
    for (auto it = s.begin(); it != s.end(); ++it) {
        // Percent-encoding shows the bytes without decoding them: 0xE9 becomes %E9, while the
        // slash is exempted and stays readable.
        if (S_ISDIR(it.value().mode))
            folders << QString::fromLatin1(it.key().toPercentEncoding("/"));
    }
    QCOMPARE(folders, QStringList({"/c%E9maras", "/d%E9bito"}));
    QVERIFY(s.contains("/c\xe9maras/101.pdf"));
    // The literal is split because 'b' is a hex digit and would be read as part of the \xe9
    // escape; the 'm' in the line above is none.
    QVERIFY(s.contains("/d\xe9"
                       "bito/carcacas.csv"));
    // Qt cannot name them to remove them
    QCOMPARE(QProcess::execute("rm", {"-rf", m_out}), 0);
}

void tst_OutputSet::replacedFilesDropSetIdBits()
{
    // A file with setuid and setgid bits, and a link to another one.
    const QByteArray plain = QFile::encodeName(m_out + "/r.pdf");
    const QByteArray target = QFile::encodeName(m_out + "/target.xlsx");
    for (const QByteArray &name : {plain, target}) {
        QFile f(QFile::decodeName(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Setuid and setgid plus rwxr-xr--, set by chmod so that the umask has no say.
        QCOMPARE(chmod(name.constData(), 06754), 0);
    }
    QVERIFY(QFile::link("target.xlsx", m_out + "/link.xlsx"));
    const Result r = run(database() + QStringList {"--pdf", "r.pdf", "--xlsx", "link.xlsx"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    struct stat st;
    QCOMPARE(stat(plain.constData(), &st), 0);
    // 0754 with the execute bits taken out, 0754 & 0666, is 0644.
    QCOMPARE(st.st_mode & 07777, mode_t(0644)); // read and write bits kept, nothing else
    // The file was created empty, so its size proves that the run wrote it.
    QVERIFY(st.st_size > 1000);
    // the link still links; its target is the new workbook
    QVERIFY(QFileInfo(m_out + "/link.xlsx").isSymLink());
    // Asked under the target's own name: had the run replaced the link by a file, the target would
    // still be empty.
    QCOMPARE(stat(target.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    QVERIFY(st.st_size > 1000);
}

// If "--destination" swallowed the following "--pdf", the remaining "--destination MI" would be
// well formed and the mistake would pass unnoticed.
void tst_OutputSet::anOptionIsNoValue()
{
    // "--destination" forgotten its value: the next option is no value.
    Result r
        = run(database()
              + QStringList {"--pdf", "a.pdf", "--destination", "--pdf", "--destination", "MI"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("falta o valor de --destination"), qPrintable(r.err));
    QVERIFY(QDir(m_out).isEmpty());
    // written with '=', a value may start with "--"
    r = run(database() + QStringList {"--pdf=--odd.pdf"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList {"--odd.pdf"});
}

void tst_OutputSet::valuesAreCheckedBeforeConnecting_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("a chamber code that is no number")
        << QStringList {"--chamber", "abc"} << "código de câmara inválido em --chamber: \"abc\"";
    QTest::newRow("an empty chamber code")
        << QStringList {"--chamber", " "} << "código de câmara vazio";
    // 99999999999 is above 2147483647, the largest signed 32-bit number.
    QTest::newRow("a chamber code beyond 32 bits")
        << QStringList {"--chamber", "99999999999"} << "código de câmara inválido";
    QTest::newRow("no piece") << QStringList {"--pieces", ""} << "informe ao menos um tipo de peça";
    QTest::newRow("an unknown piece")
        << QStringList {"--pieces", "rabo"} << "tipo de peça desconhecido";
}

void tst_OutputSet::valuesAreCheckedBeforeConnecting()
{
    QFETCH(QStringList, change);
    QFETCH(QString, message);
    // With a wrong password: a connect would end with 1.
    const Result r
        = run(database() + QStringList {"--pdf", "r.pdf"} + change, {{"R120_PASSWORD", "wrong"}});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(QDir(m_out).isEmpty());
}

// Starts a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_OutputSet)
#include "tst_outputset.moc"
