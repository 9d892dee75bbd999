/*
 * Loads the built library case by case and calls its exports, against a plant of database files
 * made once in a temporary folder. A typical case sends a settings text through DBSyncXE, then
 * checks either the start of the returned error or the row that the state query reads back from
 * the session. LoadedLibrary turns a failure into text, so an empty string stands for success. The
 * cases share the folder and one environment variable, which init() sets again before each case;
 * each LoadedLibrary sits in a local scope, so the library is unloaded before the next case loads
 * it.
 */
#include "LoadedLibrary.h"

#include "devdb/demo/Accounts.h"
#include "devdb/demo/DemoPlant.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Used for the plant, for the environment in init() and for the r120.conf of one test. The three
// must agree, or connecting ends in the ORA-01979 that wrongRolePassword() expects.
const char *const rolePassword = "papel_demo";
// Answers with one row of four fields: "DEMO|KORVA_USER|1|12" is user DEMO with role KORVA_USER,
// the national-language settings made, and company 12. A field never set reads NULL.
const char *const stateQuery = "SELECT DEVDB_SESSION('USER'), DEVDB_SESSION('ROLE'), "
                               "DEVDB_SESSION('NLS'), KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL";

} // namespace

// The exports as a host calls them, against a small demo plant.
class tst_Exports : public QObject
{
    Q_OBJECT

private:
    // Deletes the folder with the test object, by when every case has unloaded its library.
    QTemporaryDir m_dir;
    QByteArray m_server; // "sqlite:<folder>"

    // Settings with the demo plant's folder in place of %S and a NUL in
    // place of <NUL>.
    QByteArray settings(QByteArray text) const
    {
        text.replace("%S", m_server);
        // The byte is built with a length: a "\0" literal would count as an empty string, and the
        // mark would just vanish.
        text.replace("<NUL>", QByteArray(1, '\0'));
        return text;
    }
    // Settings that connect. The password holds an "=", so each login made with them also relies
    // on a line being divided at its first "=" only.
    QByteArray good(const char *company = "12") const
    {
        return settings(QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\nPASSWORD=s3nha=demo\r\n"
                                   "DEFAULT COMPANY=")
                        + company + "\r\n");
    }

private slots:
    // Qt Test runs this once, before the data functions and the cases; settings() has no server to
    // fill in until it is done.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        r120::devdb::DemoPlantOptions options;
        options.headPerDay = 15;
        options.chambers = 1;
        options.days = 1;
        // The user and password must stay the same as in good() and in the rows of
        // settingsText_data().
        options.userName = QStringLiteral("DEMO");
        options.password = QStringLiteral("s3nha=demo");
        options.rolePassword = QLatin1String(rolePassword);
        r120::devdb::createDemoPlant(m_dir.path(), options);
        // A user whose name and password need the ANSI code page.
        r120::devdb::Accounts::setUser(m_dir.path(), QStringLiteral("JOSÉ"), QStringLiteral("€uro"),
                                       {1});
        m_server = "sqlite:" + QFile::encodeName(m_dir.path());
        // A file here would supply the role password, and
        // rolePasswordFromTheFileBesideTheLibrary() could no longer see the setting missing.
        QVERIFY(!QFileInfo::exists(QFileInfo(QStringLiteral(R120_LIBRARY_PATH)).absolutePath()
                                   + QStringLiteral("/r120.conf")));
    }
    // Runs before every case and every data row, and so undoes the wrong value and the removal
    // that two of the cases leave behind.
    void init() { qputenv("R120_ROLE_PASSWORD", rolePassword); }

    void settingsText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // session state, or "!" and the error's start

        QTest::newRow("CR LF") << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\n"
                                             "PASSWORD=s3nha=demo\r\nDEFAULT COMPANY=12\r\n")
                               << "DEMO|KORVA_USER|1|12";
        // The user name comes back as DEMO although it is sent in lower case. The last line has no
        // line break and still counts.
        QTest::newRow("lower-case names") << QByteArray("server name=%S\r\nuser name=demo\r\n"
                                                        "password=s3nha=demo\r\ndefault company=12")
                                          << "DEMO|KORVA_USER|1|12";
        QTest::newRow("LF only") << QByteArray("SERVER NAME=%S\nUSER NAME=DEMO\n"
                                               "PASSWORD=s3nha=demo\nDEFAULT COMPANY=3\n")
                                 << "DEMO|KORVA_USER|1|3";
        QTest::newRow("CR only") << QByteArray("SERVER NAME=%S\rUSER NAME=DEMO\r"
                                               "PASSWORD=s3nha=demo\rDEFAULT COMPANY=3\r")
                                 << "DEMO|KORVA_USER|1|3";
        // The password holds "=": cut at it, the login fails.
        QTest::newRow("value cut at its =") << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\n"
                                                          "PASSWORD=s3nha\r\n")
                                            << "!ORA-01017";
        // Without a DEFAULT COMPANY line the company is 0, not NULL.
        QTest::newRow("first USER NAME wins")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\nUSER NAME=NOBODY\r\n"
                          "PASSWORD=s3nha=demo")
            << "DEMO|KORVA_USER|1|0";
        // The row above in reverse: a valid user further down does not rescue the login.
        QTest::newRow("first USER NAME wins, a wrong one")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=NOBODY\r\nUSER NAME=DEMO\r\n"
                          "PASSWORD=s3nha=demo")
            << "!ORA-01017";
        // "SERVER NAME " is another name: the database stays empty.
        QTest::newRow("blanks around =") << QByteArray("SERVER NAME = %S\r\nUSER NAME=DEMO\r\n"
                                                       "PASSWORD=s3nha=demo")
                                         << "!ORA-12154";
        QTest::newRow("no DEFAULT COMPANY") << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\n"
                                                          "PASSWORD=s3nha=demo")
                                            << "DEMO|KORVA_USER|1|0";
        QTest::newRow("empty DEFAULT COMPANY")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\nPASSWORD=s3nha=demo\r\n"
                          "DEFAULT COMPANY=")
            << "DEMO|KORVA_USER|1|0";
        QTest::newRow("DEFAULT COMPANY not a number")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO\r\nPASSWORD=s3nha=demo\r\n"
                          "DEFAULT COMPANY=doze")
            << "DEMO|KORVA_USER|1|0";
        // Windows-1252: E9 is é and 80 the euro sign (not Latin-1, not UTF-8).
        QTest::newRow("ANSI code page") << QByteArray("SERVER NAME=%S\r\nUSER NAME=jos\xe9\r\n"
                                                      "PASSWORD=\x80uro\r\nDEFAULT COMPANY=1")
                                        << "JOSÉ|KORVA_USER|1|1";
        // The PASSWORD line lies behind the NUL and is never read, so the login is refused.
        QTest::newRow("NUL ends the text")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=DEMO<NUL>\r\nPASSWORD=s3nha=demo")
            << "!ORA-01017";
        // The database is found this time and only the user is missing, hence the login error and
        // not ORA-12154.
        QTest::newRow("no line breaks at all") << QByteArray("SERVER NAME=%S") << "!ORA-01017";
        QTest::newRow("empty text") << QByteArray() << "!ORA-12154";
        // Empty names, doubled "=" and stray bytes are no error in themselves; no line names a
        // server, so the result is that of the empty text.
        QTest::newRow("garbage") << QByteArray("\r\n=\r\n==\r\n\xff\xfe\r\r\n\n") << "!ORA-12154";
    }
    void settingsText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // A fresh load for each row, so that no row can pass on the session of the row before.
        LoadedLibrary lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        const QString error = lib.dbSyncXE(settings(text));
        if (expected.startsWith(QLatin1Char('!'))) {
            // "!ORA-01017" asks for an error that starts with ORA-01017; the wording after the
            // code is left open.
            QVERIFY2(error.startsWith(expected.mid(1)), qPrintable(error));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(lib.query(stateQuery), expected);
        }
    }

    void nullPointerIsAnEmptyText()
    {
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        // The cast selects the overload that passes the pointer on. A null QByteArray would not
        // test this, as its constData() points to an empty string.
        const QString error = lib.dbSyncXE(static_cast<const char *>(nullptr));
        QVERIFY2(error.startsWith(QLatin1String("ORA-12154")), qPrintable(error));
    }

    void hugeSettings()
    {
        QByteArray text;
        // About 2.7 MB of short lines, followed by a single line of 4 MB.
        for (int i = 0; i < 50000; ++i)
            text += "FILLER " + QByteArray::number(i) + "=" + QByteArray(40, 'x') + "\r\n";
        text += "COMMENT=" + QByteArray(4 << 20, 'c') + "\n";
        // The real settings come last, so they are found only if the whole text is read.
        text += good("5");
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        const QString error = lib.dbSyncXE(text);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|5"));
    }

    void secondDBSyncXEReconnectsWithTheNewCompany()
    {
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        QCOMPARE(lib.dbSyncXE(good("1")), QString());
        // Moves the session from company 1 to 7, so that the 2 read further down can only come
        // from the second DBSyncXE.
        QCOMPARE(lib.setEmpresa(7), QString());
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|7"));
        // The new settings replace the company that SetEmpresa set.
        QCOMPARE(lib.dbSyncXE(good("2")), QString());
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|2"));
        // Bad settings close the old session for good.
        QVERIFY(lib.dbSyncXE(settings("SERVER NAME=%S\r\nUSER NAME=DEMO"))
                    .startsWith(QLatin1String("ORA-01017")));
        // A row here would mean that the session of company 2 still answers.
        // LoadedLibrary::query() puts the "ERROR: " in front.
        QVERIFY(lib.query(stateQuery).startsWith(QLatin1String("ERROR: ORA-01017")));
    }

    void setEmpresa()
    {
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        QCOMPARE(lib.dbSyncXE(good("1")), QString());
        // The code is a double and keeps its fraction; 7.25 is exact in binary, so the text
        // compares exactly.
        QCOMPARE(lib.setEmpresa(7.25), QString());
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|7.25"));
        for (double bad :
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            const QString error = lib.setEmpresa(bad);
            QVERIFY2(error.startsWith(QStringLiteral("Código de empresa inválido")),
                     qPrintable(error));
        }
        // The refused codes have left the company as it was.
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|7.25"));
    }

    void setEmpresaAfterAFailedConnectOpensWithTheStoredSettings()
    {
        // The database is not there yet: DBSyncXE fails, the settings stay.
        QTemporaryDir later;
        // Only the parent folder exists so far; the database folder is made after the failed
        // connect.
        const QString folder = later.filePath(QStringLiteral("db"));
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        // Written out because good() would point to the plant that already exists.
        const QByteArray text = "SERVER NAME=sqlite:" + QFile::encodeName(folder)
            + "\r\nUSER NAME=DEMO\r\nPASSWORD=s3nha=demo\r\nDEFAULT COMPANY=4";
        QVERIFY(!lib.dbSyncXE(text).isEmpty());

        QVERIFY(QDir().mkpath(folder));
        for (const QString &file : QDir(m_dir.path()).entryList({QStringLiteral("*.db")}))
            QVERIFY(QFile::copy(m_dir.filePath(file), QDir(folder).filePath(file)));
        // SetEmpresa connects with what it holds, then sets its company.
        QCOMPARE(lib.setEmpresa(9), QString());
        // Company 9, not the 4 of the stored settings.
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|9"));
    }

    void wrongRolePassword()
    {
        const QByteArray secret = "senha_do_papel_errada";
        // Set before the library is loaded; init() puts the right value back for the next case.
        qputenv("R120_ROLE_PASSWORD", secret);
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        const QString error = lib.dbSyncXE(good("12"));
        // The login itself succeeds and the role is refused. The company is then NULL, never set,
        // unlike the 0 that a missing DEFAULT COMPANY gives.
        QVERIFY2(error.startsWith(QLatin1String("ORA-01979")), qPrintable(error));
        // The message reaches the host, so it must not carry the password.
        QVERIFY2(!error.contains(QLatin1String(secret)), qPrintable(error));
        // The session stays open without role, national-language settings
        // or company.
        QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|NULL|0|NULL"));
    }

    void rolePasswordFromTheFileBesideTheLibrary()
    {
        // A copy of the library with its own r120.conf, and no variable.
        QTemporaryDir deployment;
        const QString copy = deployment.filePath(QLatin1String(LoadedLibrary::fileName));
        QVERIFY(QFile::copy(QStringLiteral(R120_LIBRARY_PATH), copy));
        QFile conf(deployment.filePath(QStringLiteral("r120.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QByteArray("# plant deployment\nR120_ROLE_PASSWORD=") + rolePassword + "\n");
        // Closing writes the buffered text out; the library would otherwise find an empty file.
        conf.close();
        // With the variable gone, the file is the only source of the role password.
        qunsetenv("R120_ROLE_PASSWORD");
        {
            LoadedLibrary lib(QFile::encodeName(copy));
            QVERIFY2(lib.isValid(), qPrintable(lib.error()));
            QCOMPARE(lib.dbSyncXE(good("3")), QString());
            QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|3"));
        }
        {
            // The built library has no file beside it: the missing setting
            // is named.
            LoadedLibrary lib;
            QVERIFY(lib.isValid());
            const QString error = lib.dbSyncXE(good("3"));
            QVERIFY2(error.contains(QLatin1String("R120_ROLE_PASSWORD")), qPrintable(error));
        }
    }

    void libExitTwiceThenUnload()
    {
        {
            LoadedLibrary lib;
            QVERIFY(lib.isValid());
            QCOMPARE(lib.dbSyncXE(good()), QString());
            lib.libExit();
            // A second LibExit must do no harm.
            lib.libExit();
            // Released: the exports refuse clearly instead of crashing.
            QVERIFY(lib.dbSyncXE(good()).contains(QLatin1String("LibExit")));
            QVERIFY(lib.setEmpresa(1).contains(QLatin1String("LibExit")));
            QVERIFY(lib.report(1).contains(QLatin1String("LibExit")));
            // LibExit has run, so this only closes the handle; the destructor then finds none and
            // does nothing.
            lib.unload();
        }
        // Asks the system without loading the library again; it fails if anything still holds a
        // reference.
        QVERIFY(!LoadedLibrary::isResident());
    }

    void loadReleaseUnloadAndLoadAgain()
    {
        {
            LoadedLibrary lib;
            QVERIFY(lib.isValid());
            QCOMPARE(lib.dbSyncXE(good("1")), QString());
            QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|1"));
            lib.libExit();
        }
        // Really gone: the next load runs the load steps afresh.
        QVERIFY(!LoadedLibrary::isResident());
        {
            LoadedLibrary lib;
            QVERIFY(lib.isValid());
            // Another company than in the first load, so a session that survived would show as 1.
            QCOMPARE(lib.dbSyncXE(good("2")), QString());
            QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|2"));
            lib.libExit();
        }
        QVERIFY(!LoadedLibrary::isResident());
    }

    void unloadWithoutLibExit()
    {
        // A careless host: the library still releases what it owns.
        const LoadedLibrary::Handle h = LoadedLibrary::open(R120_LIBRARY_PATH);
        QVERIFY(h);
        auto sync = LoadedLibrary::find<LoadedLibrary::DBSyncXEFn>(h, "DBSyncXE");
        QVERIFY(sync);
        const QByteArray text = good("1");
        // Called directly, so an error is not turned into text here as dbSyncXE() would do.
        sync(0, 0, text.constData());
        // Drops the only reference, which leaves the release to the library's own unloading.
        LoadedLibrary::close(h);
        QVERIFY(!LoadedLibrary::isResident());
    }

    void qtHostKeepsItsApplication()
    {
        // QApplication keeps references to argc and argv, so both must outlive it.
        int argc = 1;
        char name[] = "qt-host";
        char *argv[] = {name, nullptr};
        // Made before the load, so the library meets an application that belongs to its host.
        auto host = std::make_unique<QApplication>(argc, argv);
        {
            LoadedLibrary lib;
            QVERIFY(lib.isValid());
            // The library's windows exist from load on, owned by it.
            const QWidgetList before = QApplication::allWidgets();
            QVERIFY(std::any_of(before.begin(), before.end(), [](QWidget *w) {
                return w->objectName() == QLatin1String("F_PesquisaGlobal7Report");
            }));
            QCOMPARE(lib.dbSyncXE(good("6")), QString());
            QCOMPARE(lib.query(stateQuery), QStringLiteral("DEMO|KORVA_USER|1|6"));
            lib.libExit();
        }
        QVERIFY(!LoadedLibrary::isResident());
        // Nothing of the unloaded library is left in the host's hands.
        QCOMPARE(QCoreApplication::instance(), host.get());
        // The host made no widget, so one found here would be the library's, with its code already
        // unloaded.
        QCOMPARE(QApplication::allWidgets().size(), 0);
        QCoreApplication::processEvents();
        // Delivers what is still queued; an event or a deferred deletion left by the library would
        // run into unloaded code here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void modalReportBeforeSettingsRaises()
    {
        // The modal call reads the server's clock first; with no settings
        // the error reaches the host.
        LoadedLibrary lib;
        QVERIFY(lib.isValid());
        const QString error = lib.report(1);
        QVERIFY2(error.contains(QStringLiteral("ORA-12154")), qPrintable(error));
    }
};

// No application object is made by the main function: most cases load the library as a host
// without Qt would, and qtHostKeepsItsApplication() can create its own, of which a process may
// hold only one.
QTEST_APPLESS_MAIN(tst_Exports)
#include "tst_exports.moc"
