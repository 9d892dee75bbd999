// The embedded server's session rules, through the data-access layer on a
// "sqlite:FOLDER" database: login, role, national-language procedure,
// session company, company permission and the private filter-key table.

#include "DevdbTestSupport.h"
#include "support/Checks.h"
#include "support/DevDatabase.h"

#include "devdb/demo/Accounts.h"
#include "platform/db/DateTime.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace r120;
using devdbtest::execute;
using devdbtest::openSession;
using devdbtest::scalar;

// Drives the embedded server through real sessions and reads the state it keeps back with SQL. One
// database folder with two accounts is built before the first test, and nearly all tests open
// their own sessions on it, so role, company and filter keys start afresh while the accounts are
// shared. Where two sessions of one user are open side by side, the point is that state belongs to
// the session and not to the account. Refusals are caught as db::DatabaseError and compared by
// error number, some also by category and text.
class tst_KorvaServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loginRefused_data();
    void loginRefused();
    void loginAcceptsAnyCaseOfTheUserName();
    void passwordIsNotStored();

    void rolePasswordFitsAQuotedName();
    void role_data();
    void role();
    void nlsParametersRecorded();
    void nlsDateFormatReadsDateTexts();

    void companyIsNullBeforeSet();
    void companyPerConnection();
    void companyRefusesText();

    void permission_data();
    void permission();

    void filterKeysArePrivateToTheSession();
    void filterKeyTableColumns();

    void sessionReadsWithoutMemoryMap();

private:
    // Built once in initTestCase and kept for the whole run. A test that changed an account in
    // this folder would change it for the tests after it, which is why the role password rules are
    // tried on a temporary folder instead.
    std::unique_ptr<DevDatabase> m_db;
};

void tst_KorvaServer::initTestCase()
{
    // No companies are named for ana here, so the 1 and 2 that permission_data expects for her
    // rest on what DevDatabase sets up by itself.
    DevDatabase::Account ana;
    ana.user = QStringLiteral("ana");
    ana.password = QStringLiteral("s3cret");
    ana.rolePassword = QStringLiteral("RolePw9");
    m_db = std::make_unique<DevDatabase>(ana);
    // BIA gets company 3 alone, which ana lacks, so the permission rows can tell the two accounts
    // apart in both directions.
    devdb::Accounts::setUser(m_db->path(), QStringLiteral("BIA"), QStringLiteral("other"), {3});
}

void tst_KorvaServer::loginRefused_data()
{
    // Each row spoils one part of a login that would otherwise work. The case of the password
    // matters, while the case of the user name does not, as loginAcceptsAnyCaseOfTheUserName
    // shows.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "ana"
                                    << "secret";
    QTest::newRow("password in another case") << "ana"
                                              << "S3CRET";
    QTest::newRow("unknown user") << "carla"
                                  << "s3cret";
    QTest::newRow("empty password") << "ana"
                                    << "";
    QTest::newRow("empty user") << ""
                                << "s3cret";
    // Another user's password does not open this account.
    QTest::newRow("another user's password") << "ana"
                                             << "other";
}

void tst_KorvaServer::loginRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    // The result is false when there is no caught error to look at, so the return below keeps the
    // comparisons from reading through nothing.
    const auto e = r120::test::expectThrow<db::DatabaseError>(
        [&] { openSession(m_db->path(), user, password); });
    if (!e)
        return;
    QCOMPARE(e->code(), 1017);
    QCOMPARE(e->category(), db::ErrorCategory::Authentication);
    // The text is the same for every row: an unknown user and a wrong password get one answer, so
    // the reply does not tell which names exist.
    QCOMPARE(e->message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
}

void tst_KorvaServer::loginAcceptsAnyCaseOfTheUserName()
{
    for (const QString &name :
         {QStringLiteral("ana"), QStringLiteral("ANA"), QStringLiteral("Ana")}) {
        auto c = openSession(m_db->path(), name, QStringLiteral("s3cret"));
        // The session reports the name in upper case however it was typed: a login as 'Ana' reads
        // back as ANA.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT DEVDB_SESSION('USER') FROM DUAL")).toString(),
                 QStringLiteral("ANA"));
    }
}

void tst_KorvaServer::passwordIsNotStored()
{
    // Reads the raw bytes of the schema's file instead of querying it, so a plain password would
    // be found in whatever table or column it had been written to.
    QFile file(devdb::Schema::filePath(m_db->path(), QStringLiteral("KORVA")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("s3cret"));
    QVERIFY(!content.contains("RolePw9"));
    // Shows that the file read is one that holds account data. An empty or wrong file would pass
    // the two checks above for nothing.
    QVERIFY(content.contains("ANA"));
}

// The session set-up writes the role password into the command as a quoted
// name, which cannot hold a double quote or a control character.
void tst_KorvaServer::rolePasswordFitsAQuotedName()
{
    QTemporaryDir dir;
    devdb::Schema::createEmpty(dir.path());
    // The third entry is a null string: a role password may not be empty either.
    for (const QString &password :
         {QStringLiteral("role\"pw"), QStringLiteral("two\nlines"), QString()}) {
        QVERIFY_EXCEPTION_THROWN(
            devdb::Accounts::setRolePassword(dir.path(), devdb::KorvaServer::RoleName, password),
            db::DatabaseError);
    }
    // Must pass without an exception. A leading digit, a blank, a hyphen and the signs _ $ # are
    // all fine inside a quoted name, though several of them could not stand in an unquoted one.
    devdb::Accounts::setRolePassword(dir.path(), devdb::KorvaServer::RoleName,
                                     QStringLiteral("9 lives-ok_$#"));
}

void tst_KorvaServer::role_data()
{
    QTest::addColumn<QString>("command");
    // Code 0 marks a command that must succeed; role() then leaves the message column unread.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("right password") << "SET ROLE KORVA_USER IDENTIFIED BY RolePw9" << 0 << "";
    QTest::newRow("right password, quoted")
        << "SET ROLE KORVA_USER IDENTIFIED BY \"RolePw9\"" << 0 << "";
    QTest::newRow("role name in lower case")
        << "set role korva_user identified by RolePw9" << 0 << "";
    // s3cret is ana's own login password, so this row also shows that it does not open the role.
    QTest::newRow("wrong password")
        << "SET ROLE KORVA_USER IDENTIFIED BY s3cret" << 1979
        << "ORA-01979: missing or invalid password for role 'KORVA_USER'";
    // An unquoted password keeps its case: ROLEPW9 is not RolePw9, although the row above passes
    // with the keywords and the role name in lower case.
    QTest::newRow("password in another case")
        << "SET ROLE KORVA_USER IDENTIFIED BY ROLEPW9" << 1979
        << "ORA-01979: missing or invalid password for role 'KORVA_USER'";
    // The password is the right one for KORVA_USER, so the refusal can only come from the role
    // name, and it has its own number.
    QTest::newRow("unknown role") << "SET ROLE KORVA_ADMIN IDENTIFIED BY RolePw9" << 1919
                                  << "ORA-01919: role 'KORVA_ADMIN' does not exist";
}

void tst_KorvaServer::role()
{
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, message);
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    const QString role = QStringLiteral("SELECT DEVDB_SESSION('ROLE') FROM DUAL");
    if (code == 0) {
        R120_CHECK(execute(*c, command));
        // Also holds for the lower-case command: the session reports the role's name in upper
        // case.
        QCOMPARE(scalar(*c, role).toString(), QStringLiteral("KORVA_USER"));
        return;
    }
    const auto e
        = r120::test::expectThrow<db::DatabaseError>([&] { execute(*c, command); }, message);
    if (!e)
        return;
    QCOMPARE(e->code(), code);
    QCOMPARE(e->message(), message);
    QCOMPARE(e->category(), db::ErrorCategory::Authentication);
    // A refused role leaves the session without one.
    QVERIFY(scalar(*c, role).isNull());
}

void tst_KorvaServer::nlsParametersRecorded()
{
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    // Both sessions belong to the same user. If the mark were kept for the account or the whole
    // server, the last check would read 1 instead of 0.
    auto other = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    const QString ran = QStringLiteral("SELECT DEVDB_SESSION('NLS') FROM DUAL");
    QCOMPARE(scalar(*c, ran).toInt(), 0);
    execute(*c, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    QCOMPARE(scalar(*c, ran).toInt(), 1);
    QCOMPARE(scalar(*other, ran).toInt(), 0);
}

void tst_KorvaServer::nlsDateFormatReadsDateTexts()
{
    // As on the server: once the session's date format is DD/MM/YYYY, a
    // 'dd/mm/yyyy' text compared with a date reads as that date; a text
    // compared with a text stays a text.
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    // The date as a day number, cast to int so that %1 writes a whole number into the SQL. The
    // column compared is thus a plain number, as a stored date is.
    const int day = static_cast<int>(db::datetime::fromDate(QDate(2026, 12, 15)));
    const QString withDate = QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 AS DATA_ABATE FROM "
                                            "DUAL) H WHERE H.DATA_ABATE = '15/12/2026'")
                                 .arg(day);
    const QString withText = QStringLiteral("SELECT COUNT(*) FROM (SELECT '15/12/2026' AS T FROM "
                                            "DUAL) X WHERE X.T = '15/12/2026'");
    // The text holds the same day, so "less than" must count 0. SQLite sorts every number before
    // every text, so without the conversion the comparison would be true and the count 1.
    const QString otherDay = QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 AS D FROM DUAL) X "
                                            "WHERE X.D < '15/12/2026'")
                                 .arg(day);
    // Before the procedure runs, a number never equals a text, so the same query that finds the
    // row later finds nothing here.
    QCOMPARE(scalar(*c, withDate).toInt(), 0);
    QCOMPARE(scalar(*c, withText).toInt(), 1);
    execute(*c, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    QCOMPARE(scalar(*c, withDate).toInt(), 1);
    QCOMPARE(scalar(*c, withText).toInt(), 1);
    QCOMPARE(scalar(*c, otherDay).toInt(), 0);
}

void tst_KorvaServer::companyIsNullBeforeSet()
{
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    // Null, neither 0 nor an error, says that no company is chosen yet. companyPerConnection shows
    // that 0 is a value of its own.
    QVERIFY(scalar(*c, QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")).isNull());
}

void tst_KorvaServer::companyPerConnection()
{
    auto first = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    auto second = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    const QString set = QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
    const QString get = QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL");
    // Both sessions are set before either is read. A company shared between them would then read 7
    // in both, where the first must still say 12.
    execute(*first, set, {{QStringLiteral("empresa"), db::Value::fromDouble(12)}});
    execute(*second, set, {{QStringLiteral("empresa"), db::Value::fromDouble(7)}});
    QCOMPARE(scalar(*first, get).toDouble(), 12.0);
    QCOMPARE(scalar(*second, get).toDouble(), 7.0);

    // Later sets replace the company of that session only.
    execute(*first, set, {{QStringLiteral("empresa"), db::Value::fromDouble(0)}});
    QCOMPARE(scalar(*first, get).toDouble(), 0.0);
    // A null read as a number could pass for 0, so this makes sure that company 0 was really
    // stored.
    QVERIFY(!scalar(*first, get).isNull());
    QCOMPARE(scalar(*second, get).toDouble(), 7.0);

    // The session's company is usable in a condition.
    QCOMPARE(
        scalar(*second,
               QStringLiteral("SELECT COUNT(1) FROM DUAL WHERE 7 = KORVA.PKG_KORVA.GET_EMPRESA"))
            .toInt(),
        1);
}

void tst_KorvaServer::companyRefusesText()
{
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    const auto e = r120::test::expectThrow<db::DatabaseError>([&] {
        execute(*c, QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"),
                {{QStringLiteral("empresa"), db::Value::fromString(QStringLiteral("doze"))}});
    });
    if (!e)
        return;
    // The refused text must leave nothing behind: the company is still null after the error, as in
    // a session where none was ever set.
    QCOMPARE(e->code(), 6502);
    QVERIFY(scalar(*c, QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")).isNull());
}

void tst_KorvaServer::permission_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<double>("company");
    // 1 means permitted, 0 not. Company 99 belongs to nobody and still gives a plain 0, not an
    // error.
    QTest::addColumn<int>("expected");
    QTest::newRow("ana, 1") << "ana"
                            << "s3cret" << 1.0 << 1;
    QTest::newRow("ana, 2") << "ana"
                            << "s3cret" << 2.0 << 1;
    QTest::newRow("ana, 3") << "ana"
                            << "s3cret" << 3.0 << 0;
    QTest::newRow("ana, unknown company") << "ana"
                                          << "s3cret" << 99.0 << 0;
    QTest::newRow("bia, 1") << "bia"
                            << "other" << 1.0 << 0;
    QTest::newRow("bia, 3") << "bia"
                            << "other" << 3.0 << 1;
}

void tst_KorvaServer::permission()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(double, company);
    QFETCH(int, expected);
    auto c = openSession(m_db->path(), user, password);
    // Only the company is passed. The user comes from the session that asks, which is why company
    // 3 gives 0 for ana and 1 for bia.
    const db::Value v
        = scalar(*c, QStringLiteral("SELECT KORVA.PERMISSAO_EMPRESA(:codigo) FROM DUAL"),
                 {{QStringLiteral("codigo"), db::Value::fromDouble(company)}});
    QCOMPARE(v.toInt(), expected);
}

void tst_KorvaServer::filterKeysArePrivateToTheSession()
{
    auto mine = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    auto theirs = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    // The line breaks and the blanks around the names are part of the case: the statement has to
    // be understood as written.
    const QString insert = QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , \nNUMERO ) "
                                          "\nVALUES ( :CHAVE , :DADOS )");
    // Both sessions use key 1 on purpose. In a shared table each sum would be 308 + 999 = 1307,
    // while private tables give 308 and 999.
    for (int code : {101, 102, 105})
        execute(*mine, insert,
                {{QStringLiteral("CHAVE"), db::Value::fromInt32(1)},
                 {QStringLiteral("DADOS"), db::Value::fromInt32(code)}});
    execute(*theirs, insert,
            {{QStringLiteral("CHAVE"), db::Value::fromInt32(1)},
             {QStringLiteral("DADOS"), db::Value::fromInt32(999)}});

    const QString sum = QStringLiteral("SELECT SUM(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1");
    QCOMPARE(scalar(*mine, sum).toInt(), 101 + 102 + 105);
    QCOMPARE(scalar(*theirs, sum).toInt(), 999);

    // Deleting one session's key leaves the other's.
    execute(*mine, QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"),
            {{QStringLiteral("Chave"), db::Value::fromInt32(1)}});
    // SUM over no rows is null in SQL, so null, not 0, shows that the rows are gone.
    QVERIFY(scalar(*mine, sum).isNull());
    QCOMPARE(scalar(*theirs, sum).toInt(), 999);

    // A new session starts with an empty table.
    theirs.reset();
    // Opened only after theirs is closed, so rows that outlived their session would be counted
    // here.
    auto fresh = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(scalar(*fresh, QStringLiteral("SELECT COUNT(1) FROM KORVA.CLAUSULA_IN")).toInt(), 0);
}

void tst_KorvaServer::filterKeyTableColumns()
{
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    db::Query q(*c);
    q.setSql(QStringLiteral("SELECT CHAVE, NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN"));
    // The session is new and its table empty, so the types below have to come from the columns
    // themselves and not from values in rows.
    const db::ResultSet rs = q.fetchAll();
    // A failed comparison leaves the test, so the indexes below are reached only when all four
    // columns are there.
    QCOMPARE(rs.columns.size(), size_t(4));
    QCOMPARE(rs.columns[0].type, db::DataType::BCD);
    QCOMPARE(rs.columns[0].precision, 8);
    QCOMPARE(rs.columns[1].type, db::DataType::FmtBCD);
    QCOMPARE(rs.columns[2].type, db::DataType::DateTime);
    QCOMPARE(rs.columns[3].type, db::DataType::AnsiString);
    QCOMPARE(rs.columns[3].size, 4000);
}

void tst_KorvaServer::sessionReadsWithoutMemoryMap()
{
    auto c = openSession(m_db->path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    for (const QString &schema : devdb::Schema::names()) {
        // SQLite keeps this setting for each attached database, so every schema is asked by its
        // quoted name; 0 means that its file is read without memory mapping.
        const db::Value mapped = scalar(*c, QStringLiteral("PRAGMA \"%1\".mmap_size").arg(schema));
        QVERIFY2(!mapped.isNull(), qPrintable(schema));
        QCOMPARE(mapped.toInt(), 0);
    }
}

// No widgets are used, so the run needs no display.
QTEST_GUILESS_MAIN(tst_KorvaServer)
#include "tst_korvaserver.moc"
