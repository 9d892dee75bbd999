/*
 * Runs the embedded SQLite database through Connection, Query and DataSet: opening a folder of
 * schema files, reporting errors, binding values and reusing prepared statements. Each test that
 * opens a database builds its own folder with TempDatabase and passes its setting to a Connection.
 * Two tests also install a FakeServer, which is shared by the whole process, so it goes in before
 * the connection opens and is taken out again after every test.
 */
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/EmbeddedServer.h"
#include "support/Checks.h"
#include "support/TempDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

using namespace r120::db;

// Lets an ErrorCategory be a column of the test data table. The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(r120::db::ErrorCategory)

namespace {

// A server that expects two schemas and refuses one user.
class FakeServer : public sqlite::EmbeddedServer
{
public:
    // Only ever counts up, so a test takes the value before its own statements and compares
    // differences.
    int statementsEnded = 0;
    void statementEnded(sqlite3 *) override { ++statementsEnded; }
    // Opening a connection needs a file for each of these names, and other files in the folder
    // stay unattached.
    QStringList schemas() const override { return {"ONE", "TWO"}; }
    const sqlite::DialectContext &dialect() const override { return m_dialect; }
    // Throwing here makes the open fail with this very error; any other user name gets in.
    void startSession(sqlite3 *, const ConnectSettings &settings) override
    {
        if (settings.userName == QLatin1String("INTRUSO"))
            throw DatabaseError(ErrorCategory::Authentication, 1017,
                                DatabaseError::oracleText(1017,
                                                          "invalid username/password; "
                                                          "logon denied"));
    }

private:
    sqlite::DialectContext m_dialect;
};

// A digest of the file's content, taken before and after an open to show that not a byte changed.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class tst_SqliteDriver : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, also after one that failed or returned early,
    // so a fake server never reaches the next test.
    void cleanup() { sqlite::installEmbeddedServer(nullptr); }
    void badDatabaseSetting_data();
    void badDatabaseSetting();
    void corruptFileIsReportedAndLeftAlone();
    void serverSchemasAndRefusal();
    void statementErrorsSayWhere();
    void oneStatementAtATime();
    void bindingFollowsTheServer();
    void preparedStatementRunsAgain();
    void serverHearsEachStatementEnd();
};

void tst_SqliteDriver::badDatabaseSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<ErrorCategory>("category");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing folder") << "sqlite:/nonexistent/r120" << ErrorCategory::Connection
                                    << "'/nonexistent/r120' does not exist";
    // Relies on /etc/hostname being a plain file on the machine that runs the test.
    QTest::newRow("a file, not a folder")
        << "sqlite:/etc/hostname" << ErrorCategory::Connection << "is not a folder";
    QTest::newRow("unknown driver prefix") << "postgres:plant" << ErrorCategory::Connection
                                           << "Unknown database driver prefix 'postgres:'";
    QTest::newRow("empty") << "" << ErrorCategory::Connection << "ORA-12154";
}

void tst_SqliteDriver::badDatabaseSetting()
{
    QFETCH(QString, setting);
    QFETCH(ErrorCategory, category);
    QFETCH(QString, says);
    Connection c;
    c.setDatabase(setting);
    // The connect must fail.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    QCOMPARE(e->category(), category);
    QVERIFY2(e->message().contains(says), qPrintable(e->message()));
    // A failed open must not leave the connection half open.
    QVERIFY(!c.isOpen());
}

void tst_SqliteDriver::corruptFileIsReportedAndLeftAlone()
{
    TempDatabase db;
    QVERIFY(db.addSchema("GOOD", {"CREATE TABLE T (A NUMBER(8,0))"}));
    // A SQLite database starts with a fixed header text, which 4096 letters x do not have. The
    // sound GOOD schema beside it does not save the open: one bad file fails the whole connection.
    QVERIFY(db.writeFile("BAD.db", QByteArray(4096, 'x')));
    const QString bad = db.path() + "/BAD.db";
    const QByteArray before = fileHash(bad);
    Connection c;
    c.setDatabase(db.setting());
    // A corrupt schema file must be refused.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    QCOMPARE(e->category(), ErrorCategory::Connection);
    // The message has to give the full path, so that the user knows which of the schema files is
    // damaged.
    QVERIFY2(e->message().contains(bad), qPrintable(e->message()));
    QCOMPARE(fileHash(bad), before);
}

void tst_SqliteDriver::serverSchemasAndRefusal()
{
    // Installed before the first open, since the server decides which schemas that open looks for.
    // TWO is left out at first to provoke the refusal.
    sqlite::installEmbeddedServer(std::make_shared<FakeServer>());
    TempDatabase db;
    QVERIFY(db.addSchema("ONE", {"CREATE TABLE T (A NUMBER(8,0))", "INSERT INTO T VALUES (1)"}));
    QVERIFY(db.addSchema("EXTRA", {"CREATE TABLE X (A NUMBER(8,0))"}));
    Connection c;
    c.setDatabase(db.setting());
    // A missing schema file must be refused.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    QVERIFY2(e->message().contains("TWO.db' is missing"), qPrintable(e->message()));
    QVERIFY(db.addSchema("TWO", {"CREATE TABLE U (B NUMBER(8,0))"}));
    // With TWO in place the same connection gets past the schema check and reaches startSession,
    // which turns this user away.
    c.setUserName("INTRUSO");
    // The server's refusal must reach the caller.
    const auto refusal = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!refusal)
        return;
    QCOMPARE(refusal->code(), 1017);
    QCOMPARE(refusal->category(), ErrorCategory::Authentication);
    QVERIFY(!c.isOpen());
    c.setUserName("DEMO");
    // The connection is still closed here; running the query opens it, now as a user the server
    // accepts. Two failed opens have not spoiled it.
    Query q(c);
    q.setSql("SELECT A FROM ONE.T");
    QCOMPARE(q.fetchAll().rows.size(), size_t(1));
    // only the server's schemas are attached
    q.setSql("SELECT A FROM EXTRA.X");
    QVERIFY_EXCEPTION_THROWN(q.fetchAll(), DatabaseError);
}

void tst_SqliteDriver::statementErrorsSayWhere()
{
    TempDatabase db;
    QVERIFY(db.addSchema("APP", {"CREATE TABLE T (A NUMBER(8,0))"}));
    Connection c;
    c.setDatabase(db.setting());
    Query q(c);
    q.setSql({"SELECT A", "  FROM APP.T", " WHERE A = = 1"});
    // A statement the engine cannot parse must raise.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    QCOMPARE(e->category(), ErrorCategory::Syntax);
    QVERIFY2(e->message().contains("line 3"), qPrintable(e->message()));
    q.setSql("SELECT NOPE FROM APP.T");
    // An unknown column must raise.
    const auto unknown = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!unknown)
        return;
    // 904 is Oracle's number for an invalid identifier, so callers can test the same code on the
    // embedded database.
    QCOMPARE(unknown->code(), 904);
    QVERIFY(unknown->message().contains("NOPE"));
    // A double-quoted name is an identifier, never a text: one that names
    // no column raises as on the server.
    q.setSql("SELECT A FROM APP.T ORDER BY \"NOPE\"");
    // SQLite by default may read an unknown double-quoted name as a text; the ORDER BY would then
    // sort by a constant and succeed quietly.
    QVERIFY_EXCEPTION_THROWN(q.fetchAll(), DatabaseError);
}

void tst_SqliteDriver::oneStatementAtATime()
{
    TempDatabase db;
    QVERIFY(db.addSchema("APP", {"CREATE TABLE T (A NUMBER(8,0))"}));
    Connection c;
    c.setDatabase(db.setting());
    Query q(c);
    // The text must be refused before its first statement runs. Had the INSERT run alone, the
    // count below would be 1.
    q.setSql("INSERT INTO APP.T VALUES (1); DELETE FROM APP.T");
    QVERIFY_EXCEPTION_THROWN(q.execute(), DatabaseError);
    q.setSql("SELECT COUNT(*) FROM APP.T");
    QCOMPARE(q.fetchAll().rows.at(0).at(0).toInt(), 0); // nothing of it ran
}

void tst_SqliteDriver::bindingFollowsTheServer()
{
    TempDatabase db;
    QVERIFY(db.addSchema("APP", {"CREATE TABLE T (S VARCHAR2(10), B BLOB, D DATE)"}));
    Connection c;
    c.setDatabase(db.setting());
    Query ins(c);
    ins.setSql("INSERT INTO APP.T (S, B, D) VALUES (:s, :b, :d)");
    ins.paramByName("s").setAsString(QString()); // the empty text is stored as null
    // The length is given because the bytes contain a zero; without it the array would end after
    // BM.
    const QByteArray bytes("BM\x00\x01\xff", 5);
    ins.paramByName("b").setValue(Value::fromBytes(bytes));
    // The fraction .75 is 18:00, so the check further down also shows that a DATE column keeps the
    // time of day.
    ins.paramByName("d").setAsDateTime(45322.75);
    QCOMPARE(ins.execute(), 1LL);
    Query q(c);
    q.setSql("SELECT S, B, D FROM APP.T");
    const ResultSet r = q.fetchAll();
    QVERIFY(r.rows.at(0).at(0).isNull());
    QCOMPARE(r.rows.at(0).at(1).toBytes(), bytes);
    QCOMPARE(r.rows.at(0).at(2), Value::fromDateTime(45322.75));
}

// A query keeps its statement prepared and runs it again with the values set
// since; between runs it holds no lock, and it is prepared again when its
// text changes or its session closed.
void tst_SqliteDriver::preparedStatementRunsAgain()
{
    TempDatabase db;
    QVERIFY(db.addSchema("APP",
                         {"CREATE TABLE T (A NUMBER(8,0) PRIMARY KEY, S VARCHAR2(10))",
                          "INSERT INTO T VALUES (1, 'um'), (2, 'dois'), (3, 'três')"}));
    Connection c;
    c.setDatabase(db.setting());
    Query q(c);
    q.setSql("SELECT S FROM APP.T WHERE A >= :a ORDER BY A");
    DataSet ds(&q);
    // Runs the one query again with a new value and joins the texts found. The data set is closed
    // before the value changes, so that open() starts a fresh run instead of showing the old rows.
    auto rows = [&](const Value &a) {
        ds.close();
        q.paramByName("a").setValue(a);
        ds.open();
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName("S").asString();
        return out.join(',');
    };
    QCOMPARE(rows(Value::fromInt32(2)), QString("dois,três"));
    // The same parameter now carries a double where the run before had an integer, and it still
    // compares as a number: only row 3 qualifies.
    QCOMPARE(rows(Value::fromDouble(3)), QString("três"));
    // A comparison with null is true for no row, so the result is empty; a leftover 3 would give
    // três.
    QCOMPARE(rows(Value::null()), QString()); // no value left bound from before
    QCOMPARE(rows(Value::fromInt32(1)), QString("um,dois,três"));

    // Another session writes between two runs: the kept statement holds no
    // lock and sees the new row.
    Connection other;
    // A second connection to the same folder, so its INSERT would fail if the first one still held
    // a read lock.
    other.setDatabase(db.setting());
    Query ins(other);
    ins.setSql("INSERT INTO APP.T VALUES (:a, :s)");
    ins.paramByName("a").setAsInteger(4);
    ins.paramByName("s").setAsString("quatro");
    QCOMPARE(ins.execute(), 1LL);
    QCOMPARE(rows(Value::fromInt32(3)), QString("três,quatro"));

    // A failed run leaves the statement ready for the next values.
    ins.paramByName("a").setAsInteger(1);
    QVERIFY_EXCEPTION_THROWN(ins.execute(), DatabaseError);
    ins.paramByName("a").setAsInteger(5);
    ins.paramByName("s").setAsString("cinco");
    QCOMPARE(ins.execute(), 1LL);

    // Closing the session ends the statement prepared in it. The next call connects again and
    // prepares the same text anew, with no help from the caller.
    c.close();
    QCOMPARE(rows(Value::fromInt32(5)), QString("cinco"));
    // A new text on the same Query replaces the statement and its parameters: :a is gone and :s
    // takes its place.
    q.setSql("SELECT A FROM APP.T WHERE S = :s");
    q.paramByName("s").setAsString("dois");
    QCOMPARE(q.fetchAll().rows.at(0).at(0).toInt(), 2);
}

// The server drops what its routines remembered when each statement run
// ends, whether it read every row or failed.
void tst_SqliteDriver::serverHearsEachStatementEnd()
{
    TempDatabase db;
    QVERIFY(db.addSchema("ONE", {"CREATE TABLE T (A NUMBER(8,0) PRIMARY KEY)"}));
    QVERIFY(db.addSchema("TWO", {"CREATE TABLE U (B NUMBER(8,0))"}));
    // The test keeps its own shared pointer, so it can read the counter while the driver uses the
    // same object.
    auto server = std::make_shared<FakeServer>();
    sqlite::installEmbeddedServer(server);
    Connection c;
    c.setDatabase(db.setting());
    // Opened explicitly before the count is taken, so that nothing done while connecting can enter
    // the differences below.
    c.open();
    Query ins(c);
    ins.setSql("INSERT INTO ONE.T VALUES (:a)");
    ins.paramByName("a").setAsInteger(1);
    const int before = server->statementsEnded;
    ins.execute();
    QCOMPARE(server->statementsEnded, before + 1);
    QVERIFY_EXCEPTION_THROWN(ins.execute(), DatabaseError); // the same key again
    QCOMPARE(server->statementsEnded, before + 2);
    Query q(c);
    q.setSql("SELECT A FROM ONE.T");
    q.fetchAll();
    q.fetchAll();
    // The insert, the failed insert and the two complete reads make four ends; running the same
    // Query twice counts twice.
    QCOMPARE(server->statementsEnded, before + 4);
}

QTEST_GUILESS_MAIN(tst_SqliteDriver)
#include "tst_sqlitedriver.moc"
