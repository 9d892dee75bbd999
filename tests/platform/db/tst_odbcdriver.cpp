/*
 * Exercises the ODBC driver through Connection, Query and DataSet against a SQLite file that
 * initTestCase() creates, and checks the text of connect strings without opening a connection.
 * Most tests reach the file through the SQLite3 ODBC driver and skip when it is not registered.
 * They share one database file, and the rows a test inserts stay for those after it, so the order
 * of the slots counts: queryWithParameters() expects exactly two rows from ID 2 up and must run
 * before preparedStatementRunsAgain() adds 10, 11 and 12. Errors are judged by category, code and
 * message, and by whether the connection stays open.
 */
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/odbc/OdbcDriver.h"
#include "support/Checks.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QtTest>

using namespace r120::db;

class tst_OdbcDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectString_data();
    void connectString();
    void queryWithParameters();
    void preparedStatementRunsAgain();
    void errorsCarryTheDriversDiagnostics();
    void oracleCodesOfALostSessionReconnect_data();
    void oracleCodesOfALostSessionReconnect();
    void oracleNumbersNameTheCategory_data();
    void oracleNumbersNameTheCategory();
    void unknownDriverRefused();

private:
    // Stays false when the driver list cannot be read or has no [SQLite3] section; tests that open
    // the file then skip instead of failing.
    bool m_haveDriver = false;
    TempDatabase m_db;
    // Full path of the file, put into each connect string that opens it; valid only after
    // initTestCase() has run.
    QString m_file;
};

void tst_OdbcDriver::initTestCase()
{
    // The section name searched for is the one the connect strings use as Driver=SQLite3, so the
    // two must change together.
    QFile ini("/etc/odbcinst.ini");
    m_haveDriver = ini.open(QIODevice::ReadOnly) && ini.readAll().contains("[SQLite3]");
    // Row 2 has no NOME and row 3 no PESO, so null is read back from both a text and a numeric
    // column.
    QVERIFY(m_db.addSchema("plant",
                           {"CREATE TABLE CAMARA (ID INTEGER, NOME VARCHAR(40), "
                            "PESO REAL)",
                            "INSERT INTO CAMARA VALUES (1, 'Câmara 1', 10.5)",
                            "INSERT INTO CAMARA VALUES (2, NULL, 20.25)",
                            "INSERT INTO CAMARA VALUES (3, 'Câmara 3', NULL)"}));
    m_file = m_db.path() + "/plant.db";
}

void tst_OdbcDriver::connectString_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("driverEnv");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // With no driver named in the environment, a plain identifier becomes a DSN, and each value is
    // put in braces.
    QTest::newRow("identifier as DSN") << "PLANTA"
                                       << ""
                                       << "KORVA"
                                       << "s3cr"
                                       << "DSN={PLANTA};UID={KORVA};PWD={s3cr}";
    // Naming a driver turns the same kind of identifier into DBQ. The empty password leaves PWD
    // out altogether, rather than writing PWD={}.
    QTest::newRow("identifier through a driver")
        << "srv:1521/ORCL"
        << "Oracle 19 ODBC driver"
        << "KORVA"
        << ""
        << "Driver={Oracle 19 ODBC driver};DBQ={srv:1521/ORCL};UID={KORVA}";
    // a password cannot end the value early or add a key
    QTest::newRow("password with ; and }") << "PLANTA"
                                           << ""
                                           << "U"
                                           << "a;PWD=b}c"
                                           << "DSN={PLANTA};UID={U};PWD={a;PWD=b}}c}";
    // Text that already holds key=value pairs is kept as it is. The lower-case uid counts as UID,
    // so KORVA is not added, while the missing PWD is appended in braces.
    QTest::newRow("connect string keeps its own UID")
        << "Driver=SQLite3;Database=/x.db;uid=me"
        << ""
        << "KORVA"
        << "p"
        << "Driver=SQLite3;Database=/x.db;uid=me;PWD={p}";
}

void tst_OdbcDriver::connectString()
{
    QFETCH(QString, database);
    QFETCH(QString, driverEnv);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // Each row sets or clears the variable itself, so neither the caller's environment nor the row
    // before decides the result.
    if (driverEnv.isEmpty())
        qunsetenv("R120_ODBC_DRIVER");
    else
        qputenv("R120_ODBC_DRIVER", driverEnv.toUtf8());
    QCOMPARE(odbc::connectString(database, user, password), expected);
    qunsetenv("R120_ODBC_DRIVER");
}

void tst_OdbcDriver::queryWithParameters()
{
    if (!m_haveDriver)
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    Connection c;
    c.setDatabase("Driver=SQLite3;Database=" + m_file);
    Query q(c);
    // :id and :ID are one parameter, set once below. With 2 the query finds rows 2 and 3, and
    // ORDER BY fixes which index each has.
    q.setSql("SELECT ID, NOME, PESO FROM CAMARA WHERE ID >= :id OR ID = :ID ORDER BY ID");
    q.paramByName("id").setAsInteger(2);
    const ResultSet r = q.fetchAll();
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.columns.at(0).name, QString("ID"));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 2);
    // A database NULL must arrive as a null value, not as empty text or zero.
    QVERIFY(r.rows.at(0).at(1).isNull());
    QCOMPARE(r.rows.at(0).at(2).toDouble(), 20.25);
    QCOMPARE(r.rows.at(1).at(1).toString(), QString("Câmara 3"));
    QVERIFY(r.rows.at(1).at(2).isNull());

    Query ins(c);
    ins.setSql("INSERT INTO CAMARA (ID, NOME) VALUES (:id, :nome)");
    ins.paramByName("id").setAsInteger(4);
    // Accented text is checked in both directions: Câmara 3 was stored outside ODBC and read
    // through it, while this one goes in as a parameter and comes back by the query below.
    ins.paramByName("nome").setAsString("Ação");
    QCOMPARE(ins.execute(), 1LL);
    // Reuses the query that ran before the insert. ID 4 is now the lowest match, so the new row is
    // at index 0.
    q.paramByName("id").setAsInteger(4);
    QCOMPARE(q.fetchAll().rows.at(0).at(1).toString(), QString("Ação"));
}

// A query keeps its statement prepared on the server and runs it again with
// the values set since, of whatever type, until the connection closes.
void tst_OdbcDriver::preparedStatementRunsAgain()
{
    if (!m_haveDriver)
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    Connection c;
    c.setDatabase("Driver=SQLite3;Database=" + m_file);
    Query ins(c);
    ins.setSql("INSERT INTO CAMARA (ID, NOME) VALUES (:id, :nome)");
    ins.paramByName("id").setAsInteger(10);
    ins.paramByName("nome").setAsString("Dez");
    QCOMPARE(ins.execute(), 1LL);
    // The second run changes both parameters: the integer becomes a float and the text becomes
    // null. A binding kept from the first run would store the wrong values; the loop below expects
    // ID 11 with an empty name.
    ins.paramByName("id").setAsFloat(11);
    ins.paramByName("nome").clear();
    QCOMPARE(ins.execute(), 1LL);

    Query q(c);
    q.setSql("SELECT ID, NOME FROM CAMARA WHERE ID >= :id ORDER BY ID");
    DataSet ds(&q);
    QStringList seen;
    // The IDs present are 10 and 11, so the passes give two rows, one row and none. The null name
    // reads as empty text, hence "11:", and the empty result joins to "".
    for (int id : {10, 11, 12}) {
        // The data set is closed before the parameter changes, so that open() runs the statement
        // with the new value.
        ds.close();
        q.paramByName("id").setAsInteger(id);
        ds.open();
        QStringList rows;
        for (ds.first(); !ds.eof(); ds.next())
            rows << ds.fieldByName("ID").asString() + ":" + ds.fieldByName("NOME").asString();
        seen << rows.join(',');
    }
    QCOMPARE(seen, QStringList({"10:Dez,11:", "11:", ""}));

    c.close(); // the statement goes with the session and is prepared again
    // Nothing calls c.open() again: opening the data set has to bring the connection back by
    // itself.
    ds.close();
    q.paramByName("id").setAsInteger(10);
    ds.open();
    QCOMPARE(ds.recordCount(), 2);
    // The insert was also prepared in the closed session, so it must recover too; nome is still
    // null from its last run.
    ins.paramByName("id").setAsInteger(12);
    QCOMPARE(ins.execute(), 1LL);
}

void tst_OdbcDriver::errorsCarryTheDriversDiagnostics()
{
    if (!m_haveDriver)
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    Connection c;
    c.setDatabase("Driver=SQLite3;Database=" + m_file);
    Query q(c);
    q.setSql("SELECT NOPE FROM CAMARA");
    // A bad statement must raise.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    // Without a caught exception there is nothing to dereference, so the checks below must not
    // run.
    if (!e)
        return;
    QVERIFY2(e->message().startsWith("[R120][ODBC]"), qPrintable(e->message()));
    QVERIFY2(e->message().contains("NOPE"), qPrintable(e->message()));
}

void tst_OdbcDriver::oracleCodesOfALostSessionReconnect_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("lost");
    QTest::newRow("end of file on the channel") << "ORA-03113: end-of-file" << true;
    QTest::newRow("not connected") << "ORA-03114: not connected to ORACLE" << true;
    QTest::newRow("session killed") << "ORA-00028: your session has been killed" << true;
    QTest::newRow("unknown name, session alive") << "ORA-00942: table does not exist" << false;
}

// The SQLite driver repeats an unknown table's name in its message, which
// lets the test put Oracle's words where the driver's diagnostics carry them.
void tst_OdbcDriver::oracleCodesOfALostSessionReconnect()
{
    if (!m_haveDriver)
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    QFETCH(QString, message);
    QFETCH(bool, lost);
    Connection c;
    c.setDatabase("Driver=SQLite3;Database=" + m_file);
    int connects = 0;
    // Counts sessions opened. The connection is not opened explicitly, so the first fetchAll()
    // accounts for the first one.
    c.setAfterConnect([&connects](Connection &) { ++connects; });
    Query q(c);
    // Double quotes make the whole message a single identifier, so the statement fails as an
    // unknown table with that name.
    q.setSql("SELECT 1 FROM \"" + message + "\"");
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    // A lost session must be reported as a Connection error and close the connection, so the next
    // query opens a second one. With ORA-00942 the session is alive and the count stays at 1.
    QCOMPARE(e->category() == ErrorCategory::Connection, lost);
    QCOMPARE(c.isOpen(), !lost);
    q.setSql("SELECT COUNT(*) FROM CAMARA");
    R120_CHECK(q.fetchAll());
    QCOMPARE(connects, lost ? 2 : 1);
}

void tst_OdbcDriver::oracleNumbersNameTheCategory_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    // The category travels as an int, so the enum needs no metatype declaration here.
    QTest::addColumn<int>("category");
    // The driver's SQLSTATE says little here; the server's number says more.
    QTest::newRow("no privilege") << "ORA-01031: insufficient privileges" << 1031
                                  << int(ErrorCategory::Authentication);
    QTest::newRow("role missing") << "ORA-01919: role 'X' does not exist" << 1919
                                  << int(ErrorCategory::Authentication);
    QTest::newRow("unique constraint")
        << "ORA-00001: unique constraint violated" << 1 << int(ErrorCategory::Constraint);
    QTest::newRow("no table") << "ORA-00942: table does not exist" << 942
                              << int(ErrorCategory::NotFound);
}

// The same road as above: Oracle's words inside the driver's diagnostics.
void tst_OdbcDriver::oracleNumbersNameTheCategory()
{
    if (!m_haveDriver)
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(int, category);
    Connection c;
    c.setDatabase("Driver=SQLite3;Database=" + m_file);
    Query q(c);
    q.setSql("SELECT 1 FROM \"" + message + "\"");
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    // The code is the number in the ORA- text without its leading zeros: ORA-00942 gives 942.
    QCOMPARE(e->code(), code);
    QCOMPARE(int(e->category()), category);
    // None of these numbers means a lost session, so the error must leave the connection open.
    QVERIFY(c.isOpen());
}

// Needs no installed driver, hence no skip. The password is a distinctive word, so the last check
// can tell whether the message repeats it.
void tst_OdbcDriver::unknownDriverRefused()
{
    Connection c;
    c.setDatabase("Driver=No Such Driver;Database=x");
    c.setPassword("never-shown");
    // An unknown ODBC driver must not connect.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    QCOMPARE(e->category(), ErrorCategory::Connection);
    QVERIFY(!e->message().contains("never-shown"));
}

QTEST_GUILESS_MAIN(tst_OdbcDriver)
#include "tst_odbcdriver.moc"
