/*
 * Runs the session module against a development database server and checks what its connections do
 * when they open, switch company, fail or work offline. Most connection cases follow one path:
 * build a module, fill the main connection through connectTo, open it, then compare the state the
 * server reports. The server is shared by all cases, while the role password variable and the
 * decimal separator are process-wide, so init puts those two back before each case. Other cases
 * need no server: the type map, the parsing of the company number and the log file.
 */
#include "support/Checks.h"
#include "support/DevDatabase.h"

#include "devdb/demo/Accounts.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/ui/RegionalSettings.h"
#include "session/DailyLog.h"
#include "session/U_Global_Library.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>
#include <cmath>
#include <limits>

using r120::db::Connection;
using r120::db::DatabaseError;
using r120::db::DataType;
using r120::session::TGlobal_Library;
using r120::ui::RegionalSettings;

namespace {

// The session's state as the development server keeps it.
QString sessionState(Connection &c)
{
    // Asks the server rather than the module, so a case sees what really took effect. The order is
    // user, role, NLS, company: "TESTE|NULL|0|NULL" is a login without set-up,
    // "TESTE|KORVA_USER|1|12" one with the full set-up for company 12.
    r120::db::Query q(c);
    q.setSql(QStringLiteral("SELECT DEVDB_SESSION('USER'), DEVDB_SESSION('ROLE'), "
                            "DEVDB_SESSION('NLS'), DEVDB_SESSION('EMPRESA') FROM DUAL"));
    const r120::db::ResultSet r = q.fetchAll();
    QStringList values;
    for (const r120::db::Value &v : r.rows.at(0))
        values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return values.join(QLatin1Char('|'));
}

} // namespace

class tst_GlobalLibrary : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase. A change made to its accounts is still there in the next case,
    // so a case that alters one must put it back.
    std::unique_ptr<DevDatabase> m_db;

    // Only fills in the settings; the caller decides when to open. The company is passed as text
    // because reading that text is part of what is tested.
    void connectTo(Connection &c, const QString &company)
    {
        c.setDatabase(m_db->setting());
        c.setUserName(QLatin1String(DevDatabase::User));
        c.setPassword(QLatin1String(DevDatabase::Password));
        c.setParam(QStringLiteral("DEFAULT COMPANY"), company);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<DevDatabase>();
        // The second account lets secondConnectionOffline prove which login was used, since the
        // other cases log in as TESTE.
        r120::devdb::Accounts::setUser(m_db->path(), QStringLiteral("OFFLINE"),
                                       QStringLiteral("senha-offline"), {1});
        // A configuration file beside the program could supply the role password, and the "unset"
        // row of rolePasswordMissing would then find one.
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath()
                                   + QStringLiteral("/r120.conf")));
    }
    void init()
    {
        // The module takes the role password from the environment when a connection opens, so a
        // case may still replace it after this, up to its own open().
        qputenv("R120_ROLE_PASSWORD", DevDatabase::RolePassword);
        qunsetenv("R120_OFFLINE_USER");
        qunsetenv("R120_OFFLINE_PASSWORD");
        RegionalSettings::setDecimalSeparator(QLatin1Char('.'));
    }
    void cleanupTestCase() { RegionalSettings::resetToSystem(); }

    void createdClosedAndNamed()
    {
        TGlobal_Library module;
        QCOMPARE(module.objectName(), QStringLiteral("Global_Library"));
        QVERIFY(!module.DBXConnection.isOpen());
        QVERIFY(!module.SQLconectionThreads.isOpen());
        QVERIFY(!module.ePDVOFFLine());
        QCOMPARE(module.DBXConnection.connectionName(), QStringLiteral("OracleConnection"));
        QVERIFY(module.DBXConnection.database().isEmpty());
        QVERIFY(module.DBXConnection.userName().isEmpty());
        QVERIFY(module.DBXConnection.password().isEmpty());
        // The parameters are "Name=Value" lines and contains() compares whole entries:
        // "RowsetSize=200" would not pass for "RowsetSize=20".
        const QStringList second = module.SQLconectionThreads.params();
        for (const char *line :
             {"DriverName=Oracle", "RowsetSize=20", "BlobSize=-1",
              "ErrorResourceFile=", "Oracle TransIsolation=ReadCommited", "OS Authentication=False",
              "Multiple Transaction=False", "Trim Char=False"})
            QVERIFY2(second.contains(QLatin1String(line)), line);
    }

    // The rows sit on the edges of each digit range. 99 fits a signed byte but 999 does not, 9999
    // fits 16 bits but 99999 does not, and 99999999 still fits 32 bits. The enum travels as int,
    // which QtTest can store without registering a type.
    void typeMap_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<int>("expected");
        QTest::newRow("NUMBER(2,0)") << "NUMBER(2,0)" << int(DataType::SByte);
        QTest::newRow("NUMBER(3,0)") << "NUMBER(3,0)" << int(DataType::Int16);
        QTest::newRow("NUMBER(4,0)") << "NUMBER(4,0)" << int(DataType::Int16);
        QTest::newRow("NUMBER(5,0)") << "NUMBER(5,0)" << int(DataType::Int32);
        QTest::newRow("NUMBER(8,0)") << "NUMBER(8,0)" << int(DataType::Int32);
        // Past 8 digits no rule applies: the driver's own type stays.
        QTest::newRow("NUMBER(9,0)") << "NUMBER(9,0)" << int(DataType::BCD);
        QTest::newRow("NUMBER(12,3)") << "NUMBER(12,3)" << int(DataType::Double);
        QTest::newRow("DATE") << "DATE" << int(DataType::DateTimeStamp);
        QTest::newRow("VARCHAR2(60)") << "VARCHAR2(60)" << int(DataType::AnsiString);
    }
    void typeMap()
    {
        QFETCH(QString, declaration);
        QFETCH(int, expected);
        TGlobal_Library module;
        // The declaration text becomes a column, and the rules of the unopened main connection are
        // applied to it, so no server takes part.
        const r120::db::ColumnInfo column
            = r120::db::columnFromOracleDeclaration(QStringLiteral("C"), declaration);
        const r120::db::ColumnInfo mapped
            = r120::db::applyTypeMap(module.DBXConnection.typeMap(), column);
        // Comparing names instead of numbers makes a failure readable.
        QCOMPARE(r120::db::dataTypeName(mapped.type),
                 r120::db::dataTypeName(static_cast<DataType>(expected)));
    }

    void sessionSetUp_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12") << "12"
                            << "TESTE|KORVA_USER|1|12";
        // A company that is missing or is no number must not stop the opening: the session gets
        // company 0 and the rest of the set-up still runs.
        QTest::newRow("missing") << QString() << "TESTE|KORVA_USER|1|0";
        QTest::newRow("not a number") << "doze"
                                      << "TESTE|KORVA_USER|1|0";
    }
    void sessionSetUp()
    {
        QFETCH(QString, company);
        QFETCH(QString, expected);
        TGlobal_Library module;
        connectTo(module.DBXConnection, company);
        module.DBXConnection.open();
        QCOMPARE(sessionState(module.DBXConnection), expected);
    }

    void defaultCompany_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("whole") << QChar('.') << "12" << 12.0;
        QTest::newRow("decimal point") << QChar('.') << "12.5" << 12.5;
        QTest::newRow("decimal comma") << QChar(',') << "12,5" << 12.5;
        // The computer's separator only: a point is no number where the
        // separator is a comma.
        QTest::newRow("point where comma") << QChar(',') << "12.5" << 0.0;
        QTest::newRow("blanks around") << QChar('.') << " 7 " << 7.0;
        QTest::newRow("negative") << QChar('.') << "-3" << -3.0;
        QTest::newRow("exponent") << QChar('.') << "1E2" << 100.0;
        QTest::newRow("empty") << QChar('.') << "" << 0.0;
        QTest::newRow("text") << QChar('.') << "abc" << 0.0;
        QTest::newRow("trailing text") << QChar('.') << "12abc" << 0.0;
        // A general number parser may accept "nan", and 1e999 is beyond the largest double (about
        // 1.8e308). Neither may reach the session as a company, so both give 0.
        QTest::newRow("nan") << QChar('.') << "nan" << 0.0;
        QTest::newRow("infinite") << QChar('.') << "1e999" << 0.0;
    }
    void defaultCompany()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(double, expected);
        RegionalSettings::setDecimalSeparator(separator);
        // The connection is never opened: only its parameter and the decimal separator matter
        // here.
        Connection c;
        c.setParam(QStringLiteral("DEFAULT COMPANY"), text);
        // QCOMPARE allows doubles a relative difference, which shrinks to nothing when 0.0 is
        // expected, so those rows accept only zero.
        QCOMPARE(TGlobal_Library::defaultCompany(c), expected);
    }

    void decimalCompanyReachesTheSession()
    {
        RegionalSettings::setDecimalSeparator(QLatin1Char(','));
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("2,5"));
        module.DBXConnection.open();
        // The comma counts only while the parameter is read: "2,5" becomes the number 2.5, and the
        // session shows it with a point although the computer's separator is still a comma.
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|KORVA_USER|1|2.5"));
    }

    // A role password the server refuses: the library's code, the secret in
    // no message, the connection still open and neither later command run.
    void refusedRolePassword_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("company");
        QTest::newRow("wrong") << QByteArray("segredo_errado_1234") << QStringLiteral("12");
        QTest::newRow("quote") << QByteArray("it's-secret") << QString();
        QTest::newRow("comment start") << QByteArray("--secret") << QString();
        QTest::newRow("blank") << QByteArray("two words") << QString();
        // a double quote would end the quoted name: refused before sending
        QTest::newRow("double quote") << QByteArray("abc\" OR x") << QStringLiteral("3");
    }
    // The role is the first step of the set-up, so its refusal must leave the role, NLS and
    // company values as they were after the login.
    void refusedRolePassword()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QString, company);
        qputenv("R120_ROLE_PASSWORD", secret);
        TGlobal_Library module;
        connectTo(module.DBXConnection, company);
        const auto e = r120::test::expectThrow<DatabaseError>([&] { module.DBXConnection.open(); });
        if (!e)
            return;
        // The double quote row is refused before anything is sent, yet carries the same code as
        // the rows the server refuses, so callers have one code to handle.
        QCOMPARE(e->code(), 1979);
        QVERIFY2(!e->message().contains(QLatin1String(secret)), qPrintable(e->message()));
        // what() is checked as well as message(), because a handler for std::exception sees only
        // that text.
        QVERIFY(!QByteArray(e->what()).contains(secret));
        // The login had succeeded before the role was refused. An exception from open() therefore
        // does not mean that the connection is closed.
        QVERIFY(module.DBXConnection.isOpen());
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|NULL|0|NULL"));
    }

    // The password travels as a quoted name: blanks, quotes and comment
    // marks are just characters of it.
    void rolePasswordOfAnyCharacters()
    {
        const QString password = QStringLiteral("pa pel-1 ';-- x");
        // The new password is set on the server here and in the environment below; the two must
        // agree or the opening is refused.
        r120::devdb::Accounts::setRolePassword(m_db->path(), QStringLiteral("KORVA_USER"),
                                               password);
        // The database is shared by the later cases: its password comes
        // back whether the checks below pass or not.
        const auto restore = qScopeGuard([this] {
            // A failed QCOMPARE returns from the function at once, so a plain call at the end
            // would be skipped. The guard is declared before the module and so runs after the
            // module is destroyed.
            r120::devdb::Accounts::setRolePassword(m_db->path(), QStringLiteral("KORVA_USER"),
                                                   QLatin1String(DevDatabase::RolePassword));
        });
        qputenv("R120_ROLE_PASSWORD", password.toUtf8());
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("3"));
        R120_CHECK(module.DBXConnection.open());
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|KORVA_USER|1|3"));
    }

    void rolePasswordMissing_data()
    {
        // A variable that exists but is empty must count as not configured, just like one that is
        // absent.
        QTest::addColumn<bool>("defined"); // the variable exists, empty
        QTest::newRow("unset") << false;
        QTest::newRow("empty") << true;
    }
    void rolePasswordMissing()
    {
        QFETCH(bool, defined);
        if (defined)
            qputenv("R120_ROLE_PASSWORD", QByteArray());
        else
            qunsetenv("R120_ROLE_PASSWORD");
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("3"));
        const auto e = r120::test::expectThrow<DatabaseError>([&] { module.DBXConnection.open(); });
        if (!e)
            return;
        // Names the setting, not the server's zero-length name error.
        QCOMPARE(e->code(), 1979);
        QVERIFY2(e->message().contains(QLatin1String("R120_ROLE_PASSWORD")),
                 qPrintable(e->message()));
        QVERIFY2(e->message().contains(QStringLiteral("não está configurada")),
                 qPrintable(e->message()));
        // The login itself worked; only the set-up was given up, as with a refused password.
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|NULL|0|NULL"));
    }

    void offlineModeRunsNoSetUp()
    {
        TGlobal_Library module;
        // The mode must be set before open(), since that is when the set-up would run. The
        // expected state still shows TESTE: offline mode skips the set-up, not the login.
        module.setEPDVOFFLine(true);
        connectTo(module.DBXConnection, QStringLiteral("12"));
        module.DBXConnection.open();
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|NULL|0|NULL"));
    }

    void setEmpresa()
    {
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("1"));
        module.DBXConnection.open();
        // Each switch replaces the company alone; role and NLS stay as the opening set them. The
        // fraction shows that the value is not cut to a whole number.
        module.SetEmpresa(7.5);
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|KORVA_USER|1|7.5"));
        module.SetEmpresa(2);
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|KORVA_USER|1|2"));
    }

    void setEmpresaOnAClosedConnectionOpensItFirst()
    {
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("1"));
        QVERIFY(!module.DBXConnection.isOpen());
        module.SetEmpresa(2);
        QVERIFY(module.DBXConnection.isOpen());
        // Opening sets company 1 from the parameter, and the requested 2 has to come after it. In
        // the opposite order the session would end with 1.
        QCOMPARE(sessionState(module.DBXConnection), QStringLiteral("TESTE|KORVA_USER|1|2"));
    }

    void setEmpresaRefusedReachesTheCaller()
    {
        TGlobal_Library module; // no settings: the connect fails
        QVERIFY_EXCEPTION_THROWN(module.SetEmpresa(1), DatabaseError);
    }

    void secondConnectionCopiesTheMainOne()
    {
        TGlobal_Library module;
        connectTo(module.DBXConnection, QStringLiteral("2"));
        // Opening the second connection takes over the settings of the main one, which were filled
        // in after the module was built, and leaves the main one closed.
        module.SQLconectionThreads.open();
        QStringList expected = module.DBXConnection.params();
        expected << QStringLiteral("EnableBCD=False");
        // The lists are compared entry by entry, so the extra EnableBCD line has to come last.
        QCOMPARE(module.SQLconectionThreads.params(), expected);
        QCOMPARE(sessionState(module.SQLconectionThreads), QStringLiteral("TESTE|KORVA_USER|1|2"));
        QVERIFY(!module.DBXConnection.isOpen());
    }

    void secondConnectionOffline()
    {
        // These must be in place before the second connection opens. The main connection keeps the
        // TESTE login, so the OFFLINE user seen at the end can only come from here.
        qputenv("R120_OFFLINE_USER", "OFFLINE");
        qputenv("R120_OFFLINE_PASSWORD", "senha-offline");
        TGlobal_Library module;
        module.setEPDVOFFLine(true);
        connectTo(module.DBXConnection, QStringLiteral("1"));
        module.SQLconectionThreads.open();
        Connection &second = module.SQLconectionThreads;
        QCOMPARE(second.param(QStringLiteral("DriverName")), QStringLiteral("Oracle (Core Lab)"));
        QCOMPARE(second.param(QStringLiteral("ConnectionName")),
                 QStringLiteral("Oracle (Core Lab)"));
        QCOMPARE(second.param(QStringLiteral("LibraryName")), QStringLiteral("dbexpoda.dll"));
        QCOMPARE(second.param(QStringLiteral("GetDriverFunc")), QStringLiteral("getSQLDriverORA"));
        QCOMPARE(second.database(), m_db->setting());
        QCOMPARE(second.param(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
        QCOMPARE(second.param(QStringLiteral("EnableBCD")), QStringLiteral("False"));
        QCOMPARE(second.param(QStringLiteral("RowsetSize")), QStringLiteral("20"));
        // Logged in with the offline account, and no set-up in offline mode.
        QCOMPARE(sessionState(second), QStringLiteral("OFFLINE|NULL|0|NULL"));
    }

    void destroyingClosesAndEmptiesTheReference()
    {
        auto *module = new TGlobal_Library;
        // The case sets the global pointer itself; the module's destructor has to clear it, or
        // later users would follow a dangling pointer.
        r120::session::Global_Library = module;
        connectTo(module->DBXConnection, QString());
        module->DBXConnection.open();
        delete module;
        QVERIFY(r120::session::Global_Library == nullptr);
    }

    void saveLogWritesBesideTheProgram()
    {
        const QString folder = TGlobal_Library::logFolder();
        QCOMPARE(folder, QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV"));
        // The log file is named after the day. Taking the date on both sides of SaveLog means that
        // one of the two names fits even if the day changes during the call.
        const QDate before = QDate::currentDate();
        TGlobal_Library module;
        module.SaveLog(QStringLiteral("mensagem de teste"), QStringLiteral("tst_globallibrary_"));
        const QDate after = QDate::currentDate();
        QDir dir(folder);
        QString file = dir.filePath(
            r120::session::DailyLog::fileName(QStringLiteral("tst_globallibrary_"), before));
        if (!QFileInfo::exists(file)) // midnight passed meanwhile
            file = dir.filePath(
                r120::session::DailyLog::fileName(QStringLiteral("tst_globallibrary_"), after));
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray content = f.readAll();
        // Windows does not delete a file that is open, so it is closed first. Removal comes before
        // the content check so that a failed check leaves no file behind.
        f.close();
        QFile::remove(file);
        dir.rmdir(folder); // only when empty
        // Only the end is compared, since the text before the dash is not fixed.
        QVERIFY2(content.endsWith(" - mensagem de teste\r\n"), content.constData());
    }
};

QTEST_GUILESS_MAIN(tst_GlobalLibrary)
#include "tst_globallibrary.moc"
