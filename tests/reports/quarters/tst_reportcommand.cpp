/*
 * Runs the "r120 report" command as a child process and checks its exit code, its error text and
 * the files it leaves behind. A generated demo plant in one temporary folder serves as the
 * database for the whole run, while a second folder receives the output and has its files removed
 * before each case. Cases build their arguments, usually from baseArgs(), start the process
 * through run() or directly, then look at the folder. PDF content is checked through the external
 * pdftotext tool, and the split case also reads chamber titles straight from the plant's SQLite
 * file.
 */
#include "devdb/demo/DemoPlant.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <dirent.h>
#include <sqlite3.h>

// The names in a folder as the file system holds them (bytes).
QList<QByteArray> rawNames(const QString &folder)
{
    // Reads the folder with readdir rather than QDir, because a name that is not valid UTF-8
    // cannot make the trip through QString unchanged. A folder that cannot be opened gives an
    // empty list.
    QList<QByteArray> names;
    if (DIR *dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        closedir(dir);
    }
    return names;
}

// The pages of a PDF as pdftotext lays them out.
QStringList pdfPages(const QString &pdf)
{
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    // A pdftotext that is missing or takes over a minute gives an empty list, so callers must
    // check for pages before they use the first one.
    if (!text.waitForFinished(60000))
        return {};
    // pdftotext ends each page with a form feed, so a three-page PDF splits into four parts, the
    // last one empty. Only that last part is dropped; a blank page in the middle keeps its place,
    // so list indexes stay equal to page positions.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// "r120 report" run as a plant schedules it: a separate process with no
// display at all, against a small generated demo plant.
class tst_ReportCommand : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, then init() before every case and again before every data
    // row. A slot ending in _data supplies the rows for the slot of the same name and is not a
    // case itself.
    void initTestCase();
    void init();
    void writesThePdf();
    void failsWithoutAFile_data();
    void failsWithoutAFile();
    void newFileTakesTheUmask();
    void existingFileKeepsItsMode();
    void fileNameBytesPassThrough();
    void longestFileNameIsWritten();
    void terminationLeavesNoFile_data();
    void terminationLeavesNoFile();
    void splitsEachChambersPages();
    void splitNeedsTheWholeReport();

private:
    struct Result
    {
        // Stays -1 when the process times out or dies from a signal, so neither can pass for
        // success (0) or for a reported error (above 0).
        int exitCode = -1;
        QString err;
    };
    Result run(const QStringList &args, const QString &password = "demo-pw");
    QProcessEnvironment environment(const QString &password = "demo-pw") const;
    QStringList baseArgs(const QString &pdf) const;

    // Filled once by initTestCase() and shared by all cases, so a case must not leave it changed
    // or locked.
    QTemporaryDir m_db;
    QTemporaryDir m_out;
};

void tst_ReportCommand::initTestCase()
{
    QVERIFY(m_db.isValid() && m_out.isValid());
    r120::devdb::DemoPlantOptions options;
    options.headPerDay = 40;
    // The split case expects at least two chamber files, so a plant with a single chamber would
    // not do.
    options.chambers = 3;
    options.days = 2;
    // These two passwords must match the ones environment() hands to the child: this one is the
    // default for R120_PASSWORD, the next is R120_ROLE_PASSWORD.
    options.password = "demo-pw";
    options.rolePassword = "role-pw";
    r120::devdb::createDemoPlant(m_db.path(), options);
}

void tst_ReportCommand::init()
{
    // each case starts with an empty output folder
    QDir out(m_out.path());
    // Lists files only, so a subfolder made by one case is still there for the next. A case that
    // checks that a folder was not made needs a name no other case uses.
    for (const QString &name : out.entryList(QDir::Files | QDir::Hidden))
        out.remove(name);
}

QProcessEnvironment tst_ReportCommand::environment(const QString &password) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clearing these keeps the result independent of where the tests are started: on a desktop the
    // child would otherwise inherit a display, and a preset QT_QPA_PLATFORM could hide a need for
    // one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("R120_ROLE_PASSWORD", "role-pw");
    env.insert("R120_PASSWORD", password);
    return env;
}

tst_ReportCommand::Result tst_ReportCommand::run(const QStringList &args, const QString &password)
{
    QProcess proc;
    proc.setProcessEnvironment(environment(password));
    proc.start(R120_CLI, QStringList {"report"} + args);
    Result r;
    if (!proc.waitForFinished(120000)) {
        r.err = "r120 did not finish";
        return r;
    }
    // After a crash exitCode() has no meaning, so the exit status is looked at first.
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
}

QStringList tst_ReportCommand::baseArgs(const QString &pdf) const
{
    // Options and values strictly alternate, and "--pdf" with its value comes last.
    // failsWithoutAFile() relies on the first to replace a value, fileNameBytesPassThrough() on
    // the second to cut the pair off.
    return {"--database",  "sqlite:" + m_db.path(),
            "--user",      "DEMO",
            "--line",      "1",
            "--slaughter", "30/11/2026",
            "--base",      "01/12/2026",
            "--pdf",       pdf};
}

void tst_ReportCommand::writesThePdf()
{
    const QString pdf = m_out.filePath("r120.pdf");
    const Result r = run(baseArgs(pdf) + QStringList {"--pieces", "traseiro,dianteiro"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(out.contains("Disponibilidade de Quartos para Desossa / Expedição"), qPrintable(out));
    // The layout mode pads with spaces to imitate columns, hence " +" where the gap may be wider
    // than one space.
    QVERIFY(out.contains(QRegularExpression("Tipo Peça: +Traseiro / +Dianteiro")));
    QVERIFY(out.contains("Legenda"));
    // nothing but the PDF is left beside it
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"r120.pdf"});
}

void tst_ReportCommand::failsWithoutAFile_data()
{
    QTest::addColumn<QStringList>("change"); // option, value
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown line") << QStringList {"--line", "99"} << "demo-pw"
                                  << "linha de produção 99";
    QTest::newRow("malformed date") << QStringList {"--slaughter", "31/02/2026"} << "demo-pw"
                                    << "data inválida para --slaughter";
    QTest::newRow("chamber code that is no number") << QStringList {"--chamber", "abc"} << "demo-pw"
                                                    << "código de câmara inválido em --chamber";
    // Files cannot be created in /proc even by root, so this row also holds when the tests run as
    // root.
    QTest::newRow("unwritable output") << QStringList {"--pdf", "/proc/r120.pdf"} << "demo-pw"
                                       << "não foi possível gravar na pasta /proc";
    // An empty change leaves the base arguments as they are; only the password differs.
    QTest::newRow("wrong password") << QStringList() << "wrong"
                                    << "ORA-01017";
    QTest::newRow("company that is no finite number")
        << QStringList {"--company", "nan"} << "demo-pw"
        << "empresa inválida em --company: \"nan\"";
    QTest::newRow("infinite company") << QStringList {"--company", "inf"} << "demo-pw"
                                      << "empresa inválida em --company: \"inf\"";
    QTest::newRow("base date before the slaughter date")
        << QStringList {"--base", "29/11/2026"} << "demo-pw"
        << "a data base (29/11/2026) é anterior à data do abate (30/11/2026)";
    // A message shows the start of a huge argument, not all of it.
    QTest::newRow("huge argument") << QStringList {"--slaughter", QString(100000, '7')} << "demo-pw"
                                   << "data inválida para --slaughter: \"777777";
    QTest::newRow("no piece chosen") << QStringList {"--pieces", ","} << "demo-pw"
                                     << "informe ao menos um tipo de peça em --pieces";
}

void tst_ReportCommand::failsWithoutAFile()
{
    QFETCH(QStringList, change);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const QString pdf = m_out.filePath("failed.pdf");
    QStringList args = baseArgs(pdf);
    if (!change.isEmpty()) {
        // An option already in the base arguments gets its value replaced in place: "--line", "1"
        // becomes "--line", "99". One that is not there, such as "--company", is appended with its
        // value.
        const int at = args.indexOf(change.at(0));
        if (at >= 0)
            args[at + 1] = change.at(1);
        else
            args << change;
    }
    const Result r = run(args, password);
    // Above 0 rather than just not 0, because run() reports a crash or a timeout as -1 and neither
    // counts as a proper refusal.
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The role password is in the child's environment in every row and must not leak into an error
    // message.
    QVERIFY(!r.err.contains("role-pw"));
    // Matters most for the huge argument: 100000 characters go in, yet the whole error output must
    // stay under 400.
    QVERIFY2(r.err.size() < 400, qPrintable(r.err.left(400)));
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_ReportCommand::newFileTakesTheUmask()
{
    const QString pdf = m_out.filePath("private.pdf");
    QProcess proc;
    proc.setProcessEnvironment(environment());
    // The umask of the shell that schedules the report.
    proc.start("sh",
               QStringList {"-c", "umask 077 && exec \"$0\" \"$@\"", R120_CLI, "report"}
                   + baseArgs(pdf));
    // In the shell command "$0" is the program and "$@" is "report" with its options. exec
    // replaces the shell, so the exit code read here is the program's own.
    QVERIFY(proc.waitForFinished(120000));
    QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
    // Umask 077 removes all group and other bits, so a file created with 0666 ends up as 0600. Qt
    // reports the owner's rights twice, as Owner and as User (the current user), so both pairs are
    // expected.
    QCOMPARE(QFileInfo(pdf).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser);
}

void tst_ReportCommand::existingFileKeepsItsMode()
{
    const QString pdf = m_out.filePath("shared.pdf");
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup;
    QVERIFY(QFile::setPermissions(pdf, mode));
    const Result r = run(baseArgs(pdf));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QFileInfo(pdf).permissions(), mode);
    // The old contents were 12 bytes, so this size shows that the report really replaced them and
    // the mode was not kept merely because nothing was written.
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

void tst_ReportCommand::fileNameBytesPassThrough()
{
    // The shell's printf makes the name, since a QString argument would be encoded on its way to
    // the child. Octal 363 is the single byte 0xF3, which the final comparison looks for.
    QProcess proc;
    proc.setProcessEnvironment(environment());
    // The PDF name is passed without a folder, so the child has to start in the output folder.
    proc.setWorkingDirectory(m_out.path());
    QStringList args = baseArgs(QString());
    args.removeLast();
    args.removeLast(); // the name goes in as bytes: "relat\363rio.pdf", Latin-1, not UTF-8
    proc.start("sh",
               QStringList {"-c",
                            "exec \"$0\" report \"$@\" --pdf \"$(printf 'relat\\363rio.pdf')\"",
                            R120_CLI}
                   + args);
    QVERIFY(proc.waitForFinished(120000));
    QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
    QCOMPARE(rawNames(m_out.path()), QList<QByteArray> {"relat\xf3rio.pdf"});
}

void tst_ReportCommand::longestFileNameIsWritten()
{
    // 255 bytes, the longest name the file system takes.
    const QString name = QString(251, 'r') + ".pdf";
    const Result r = run(baseArgs(m_out.filePath(name)));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {name});
}

void tst_ReportCommand::terminationLeavesNoFile_data()
{
    QTest::addColumn<QStringList>("more"); // options besides the PDF's
    QTest::newRow("the report") << QStringList();
    QTest::newRow("the report and a spreadsheet")
        << QStringList {"--xlsx", m_out.filePath("stopped.xlsx")};
}

void tst_ReportCommand::terminationLeavesNoFile()
{
    QFETCH(QStringList, more);
    // A session holding the user table makes the run wait at its connect,
    // with the temporary file already open.
    sqlite3 *blocker = nullptr;
    QCOMPARE(sqlite3_open(QDir(m_db.path()).filePath("KORVA.db").toUtf8().constData(), &blocker),
             SQLITE_OK);
    // An exclusive transaction keeps other connections out of this database file until it is
    // rolled back.
    QCOMPARE(sqlite3_exec(blocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QProcess proc;
    proc.setProcessEnvironment(environment());
    proc.start(R120_CLI, QStringList {"report"} + baseArgs(m_out.filePath("stopped.pdf")) + more);
    QVERIFY(proc.waitForStarted());
    QDir out(m_out.path());
    // Nothing is written before the report is made: no file while it waits.
    QTest::qWait(700);
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList());
    proc.terminate(); // SIGTERM
    QVERIFY(proc.waitForFinished(10000));
    // The lock is released only after the process has ended; earlier, the run could get past its
    // connect and write the report.
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    // Also shows that the run was still waiting when the signal came: a process that had already
    // finished would report NormalExit.
    QCOMPARE(proc.exitStatus(), QProcess::CrashExit); // ended by the signal
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_ReportCommand::splitsEachChambersPages()
{
    const QString pdf = m_out.filePath("r120.pdf");
    const QString folder = m_out.filePath("camaras");
    const Result r = run(baseArgs(pdf) + QStringList {"--split-chambers", folder});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList whole = pdfPages(pdf);
    // QStringList::indexOf matches the expression against the whole string, so it needs ".*" on
    // both sides, and "(?s)" lets the dot cross line breaks. The index found is also the number of
    // chamber pages before the summary.
    const int summary = whole.indexOf(QRegularExpression("(?s).*Desclassificadas Abate.*"));
    QVERIFY(summary > 0);

    // the chambers' codes and titles, as the database has them
    QMap<QString, QString> titles;
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_db.filePath("KORVA_MAT.db")).constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "SELECT CODIGO_CAMARA, NUMERO_CAMARA || ' - ' || DESCRICAO FROM "
                                "CAMARA",
                                -1, &st, nullptr),
             SQLITE_OK);
    // The text belongs to the statement and is valid only until the next step, so it is copied
    // into a QString at once. The key is the chamber's code, which names the split file; the title
    // starts with its number, which the page header shows.
    while (sqlite3_step(st) == SQLITE_ROW)
        titles.insert(
            QString::number(sqlite3_column_int(st, 0)),
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    sqlite3_close(db);

    // Each file: a run of the whole report's pages, the first with its
    // chamber's header; together, every chamber page once.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QVERIFY(files.size() >= 2);
    // One counter for each page before the summary. With a summary at index 5, a two-page file
    // found at index 2 raises counters 2 and 3, and page 4 must then open another chamber.
    QVector<int> covered(summary, 0);
    for (const QString &name : files) {
        QVERIFY2(name.endsWith(".pdf") && titles.contains(name.chopped(4)), qPrintable(name));
        const QString title = titles.value(name.chopped(4));
        const QStringList pages = pdfPages(QDir(folder).filePath(name));
        QVERIFY(!pages.isEmpty());
        const int first = whole.indexOf(pages.first());
        // Checked before the loop, since it keeps the indexes into both whole and covered within
        // range.
        QVERIFY2(first >= 0 && first + pages.size() <= summary, qPrintable(name));
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(pages[i], whole[first + i]);
            ++covered[first + i];
        }
        // The title is escaped because it is free text from the database, and the space after it
        // stops a longer title with the same beginning from matching.
        const QRegularExpression header("Câmara: +" + QRegularExpression::escape(title) + " ");
        QVERIFY2(pages.first().contains(header), qPrintable(name + ": " + title));
        // the page after the file's last starts another chamber or the summary
        QVERIFY(first + pages.size() == summary
                || whole[first + pages.size()].contains(QRegularExpression("Câmara: +\\d+ - ")));
    }
    // A 0 here would be a page missing from the split files, a 2 a page that went into two of
    // them.
    QCOMPARE(covered, QVector<int>(summary, 1));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), files.size());
}

void tst_ReportCommand::splitNeedsTheWholeReport()
{
    // The arguments are written out because baseArgs() always includes "--pdf", the very option
    // this case leaves out.
    const Result r = run({"--database", "sqlite:" + m_db.path(), "--user", "DEMO", "--line", "1",
                          "--slaughter", "30/11/2026", "--base", "01/12/2026", "--xlsx",
                          m_out.filePath("r120.xlsx"), "--split-chambers", m_out.filePath("c")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("informe também --pdf"), qPrintable(r.err));
    // nothing written, no folder made
    QVERIFY(!QFileInfo::exists(m_out.filePath("r120.xlsx")));
    QVERIFY(!QFileInfo::exists(m_out.filePath("c")));
}

// Starts the tests with a QCoreApplication, so the test program needs no display either. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ReportCommand)
#include "tst_reportcommand.moc"
