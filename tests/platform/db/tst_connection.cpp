/*
 * Tests how Connection keeps its parameters, opens and closes its session, runs its callbacks and
 * applies type rules, against a temporary database. initTestCase() creates table T with a single
 * row, and the later tests only read it, each through a Connection of its own. Most of them let a
 * Query open the connection on demand and then watch the result through isOpen(), a counter or a
 * list of events.
 */
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/Checks.h"
#include "support/TempDatabase.h"

#include <QtTest>

using namespace r120::db;

// Qt's meta-type system has to know DataType before it can be a test column for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(r120::db::DataType)

class tst_Connection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parameterLines();
    void autoConnectRunsCallbacksInOrder();
    void autoConnectOff();
    void settingAParameterWhileOpenCloses();
    void afterConnectFailureLeavesItOpen();
    void typeMap_data();
    void typeMap();
    void emptyDatabaseRefused();

private:
    TempDatabase m_db;
};

void tst_Connection::initTestCase()
{
    // The whole numbers fill their declared digits, 12 for two and 1234 for four. The date is
    // given as a day number: 45322.5 is noon on 31 January 2024, counting from 30 December 1899.
    QVERIFY(m_db.addSchema(
        "APP",
        {"CREATE TABLE T (N2 NUMBER(2,0), N4 NUMBER(4,0), N8 NUMBER(8,0), N12 NUMBER(12,0), "
         "D12 NUMBER(12,2), D DATE, S VARCHAR2(20))",
         "INSERT INTO T VALUES (12, 1234, 12345678, 123456789012, 1234.56, 45322.5, 'x')"}));
}

void tst_Connection::parameterLines()
{
    Connection c;
    c.setParam("Database", "one");
    // The later call also decides the spelling of the name, so the line reads DATABASE=two.
    c.setParam("DATABASE", "two"); // same line, whatever the case
    c.setParam("DEFAULT COMPANY", "12");
    c.setParam("Extra", "a=b=c");
    QCOMPARE(c.params(), QStringList({"DATABASE=two", "DEFAULT COMPANY=12", "Extra=a=b=c"}));
    QCOMPARE(c.database(), QString("two"));
    QCOMPARE(c.param("extra"), QString("a=b=c"));
    // param() gives an empty string for an absent line; hasParam() is what shows that the line is
    // gone.
    c.setParam("default company", QString()); // an empty value removes the line
    QVERIFY(!c.hasParam("DEFAULT COMPANY"));
    QCOMPARE(c.param("DEFAULT COMPANY"), QString());
}

void tst_Connection::autoConnectRunsCallbacksInOrder()
{
    Connection c;
    QStringList events;
    c.setDatabase(m_db.setting());
    // The callbacks hold events by reference and run inside fetchAll() below, not here. A failing
    // QVERIFY in this lambda leaves only the lambda, not the test.
    c.setBeforeConnect([&](Connection &conn) {
        events << "before";
        QVERIFY(!conn.isOpen());
    });
    c.setAfterConnect([&](Connection &conn) {
        events << "after";
        // the session is usable from inside the after-connect step
        Query q(conn);
        // This nested query must find the session already open. If it started another connect, a
        // second "before" would show up in events.
        q.setSql("SELECT COUNT(*) AS N FROM APP.T");
        events << q.fetchAll().rows.at(0).at(0).toString();
    });
    Query q(c);
    q.setSql("SELECT S FROM APP.T");
    QVERIFY(!c.isOpen());
    const ResultSet r = q.fetchAll();
    QVERIFY(c.isOpen());
    QCOMPARE(r.rows.at(0).at(0).toString(), QString("x"));
    QCOMPARE(events, QStringList({"before", "after", "1"}));
    q.fetchAll(); // already open: no callback again
    // Three events after two fetches: before, after and the count of 1, all from the first fetch.
    QCOMPARE(events.size(), 3);
}

void tst_Connection::autoConnectOff()
{
    Connection c;
    c.setDatabase(m_db.setting());
    c.setAutoConnect(false);
    Query q(c);
    q.setSql("SELECT 1 FROM DUAL");
    // With automatic connection off, a statement on a closed connection throws instead of opening
    // it. The same Query works once open() has been called.
    QVERIFY_EXCEPTION_THROWN(q.fetchAll(), DatabaseError);
    c.open();
    QCOMPARE(q.fetchAll().rows.size(), size_t(1));
}

void tst_Connection::settingAParameterWhileOpenCloses()
{
    Connection c;
    int opened = 0;
    c.setAfterConnect([&](Connection &) { ++opened; });
    c.setDatabase(m_db.setting());
    c.open();
    QVERIFY(c.isOpen());
    c.setParam("DEFAULT COMPANY", "3");
    QVERIFY(!c.isOpen());
    Query q(c);
    q.setSql("SELECT 1 FROM DUAL");
    q.fetchAll();
    QVERIFY(c.isOpen());
    // One opening comes from open(), the other from fetchAll() after setParam() had closed the
    // session.
    QCOMPARE(opened, 2);
}

void tst_Connection::afterConnectFailureLeavesItOpen()
{
    Connection c;
    c.setDatabase(m_db.setting());
    c.setAfterConnect([](Connection &conn) {
        Query q(conn);
        q.setSql("SELECT * FROM NO_SUCH_TABLE");
        q.fetchAll();
    });
    // The after-connect failure must reach the caller.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    // Without an exception there is nothing to read below, so the test stops before e is used.
    if (!e)
        return;
    QCOMPARE(e->code(), 942);
    // open() has thrown, yet the session is up: the callback runs after the connection is made,
    // and its failure does not undo that. A caller that wants it closed must close it.
    QVERIFY(c.isOpen());
}

void tst_Connection::typeMap_data()
{
    QTest::addColumn<bool>("withRules");
    QTest::addColumn<QString>("column");
    QTest::addColumn<DataType>("type");
    QTest::addColumn<int>("tag");

    // the session's rules: decimals to double, whole numbers of up to 2, 4
    // and 8 digits to 8-, 16- and 32-bit integers, dates to date-time stamps
    QTest::newRow("NUMBER(2,0)") << true << "N2" << DataType::SByte << 16;
    QTest::newRow("NUMBER(4,0)") << true << "N4" << DataType::Int16 << 2;
    QTest::newRow("NUMBER(8,0)") << true << "N8" << DataType::Int32 << 3;
    // Twelve digits exceed the eight that the widest integer rule takes, so the column arrives as
    // it does without rules: BCD, tag 20.
    QTest::newRow("NUMBER(12,0) unchanged") << true << "N12" << DataType::BCD << 20;
    QTest::newRow("NUMBER(12,2)") << true << "D12" << DataType::Double << 5;
    QTest::newRow("DATE") << true << "D" << DataType::DateTimeStamp << 7;
    QTest::newRow("VARCHAR2 unchanged") << true << "S" << DataType::AnsiString << 256;
    QTest::newRow("no rules: NUMBER(2,0)") << false << "N2" << DataType::BCD << 20;
    // The tag is 5 here and with rules alike; only the column type, FmtBCD against Double, shows
    // whether a rule was applied.
    QTest::newRow("no rules: NUMBER(12,2)") << false << "D12" << DataType::FmtBCD << 5;
    QTest::newRow("no rules: DATE") << false << "D" << DataType::DateTime << 7;
}

void tst_Connection::typeMap()
{
    QFETCH(bool, withRules);
    QFETCH(QString, column);
    QFETCH(DataType, type);
    QFETCH(int, tag);

    Connection c;
    c.setDatabase(m_db.setting());
    if (withRules) {
        c.setTypeMap(plantTypeMap());
    }
    Query q(c);
    q.setSql(QString("SELECT %1 FROM APP.T").arg(column));
    const ResultSet r = q.fetchAll();
    QCOMPARE(r.columns.at(0).type, type);
    // The column description and the value are checked apart, since a rule has to change both: N2
    // turns from BCD with tag 20 into SByte with tag 16.
    QCOMPARE(static_cast<int>(r.rows.at(0).at(0).type()), tag);
}

void tst_Connection::emptyDatabaseRefused()
{
    Connection c;
    // A user name alone is not enough to connect: open() throws, and the connection stays closed.
    c.setUserName("DEMO");
    // An empty database must not connect.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    QCOMPARE(e->code(), 12154);
    QCOMPARE(e->category(), ErrorCategory::Connection);
    QVERIFY(!c.isOpen());
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_connection.moc"
