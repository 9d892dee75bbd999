// Faults on the way to a real server through ODBC, against a PostgreSQL
// cluster the test starts itself: each ends in a DatabaseError naming the
// cause, within the time-outs the driver sets, and the next statement after
// the server is back connects again. Tests that need an Oracle server run
// when R120_ORACLE_DSN names one (an ODBC connect string or data source).

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/Checks.h"
#include "support/PostgresCluster.h"

#include <QElapsedTimer>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace r120::db;

Q_DECLARE_METATYPE(r120::db::ErrorCategory)

namespace {

// A loopback port that accepts connections and never says a word.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_socket, 8) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                m_clients.push_back(client);
            }
        });
    }
    ~SilentListener()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
        for (int c : m_clients)
            ::close(c);
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<int> m_clients;
};

// Stops the cluster from another thread once `delay` has passed, while the
// test's thread waits inside the driver.
class StopLater
{
public:
    StopLater(PostgresCluster &cluster, std::chrono::milliseconds delay)
        : m_thread([&cluster, delay] {
            std::this_thread::sleep_for(delay);
            cluster.stop();
        })
    {
    }
    ~StopLater() { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace

class tst_OdbcFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void serverStopsWhileAStatementRuns_data();
    void serverStopsWhileAStatementRuns();
    void statementRejectedKeepsTheSession();
    void arrayExecutionAfterTheServerWentAway();
    void arrayExecutionStoppedMidway();
    void refusedLogins_data();
    void refusedLogins();

    void oracleSessionSetUp();
    void oracleTypeMap();

private:
    void needServer();
    bool connectToOracle(Connection &c);
    void reconnectsAfterRestart(Connection &c);

    PostgresCluster m_postgres;
    QString m_missing;
};

void tst_OdbcFaults::initTestCase()
{
    m_missing = PostgresCluster::unavailableReason();
    if (m_missing.isEmpty()) {
        QString why;
        QVERIFY2(m_postgres.start(&why), qPrintable(why));
    }
}

void tst_OdbcFaults::init()
{
    if (m_missing.isEmpty() && !m_postgres.isRunning()) {
        QString why;
        QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    }
}

void tst_OdbcFaults::needServer()
{
    if (!m_missing.isEmpty())
        QSKIP(qPrintable(m_missing));
}

void tst_OdbcFaults::reconnectsAfterRestart(Connection &c)
{
    QVERIFY(!c.isOpen());
    QString why;
    QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    Query q(c);
    q.setSql("SELECT 42 FROM (VALUES (1)) V");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toInt(), 42);
}

void tst_OdbcFaults::serverStopsWhileAStatementRuns_data()
{
    QTest::addColumn<QString>("connectOptions");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("stopAfterMs");
    QTest::addColumn<QString>("step");
    // The driver fetches 100 rows per round trip, one row a millisecond on
    // the server: the stop comes while rows are still arriving.
    QTest::newRow("mid-fetch") << ";UseDeclareFetch=1;Fetch=100"
                               << "SELECT G, PG_SLEEP(0.001) FROM GENERATE_SERIES(1, 100000) G"
                               << 700 << "fetch";
    // The server is still working on the statement; nothing has arrived.
    QTest::newRow("mid-query") << ""
                               << "SELECT PG_SLEEP(60) FROM (VALUES (1)) V" << 500 << "";
}

// The server stops while the statement runs: one Connection error that
// names the lost connection (and the step, where it matters), and the next
// statement connects again.
void tst_OdbcFaults::serverStopsWhileAStatementRuns()
{
    QFETCH(QString, connectOptions);
    QFETCH(QString, sql);
    QFETCH(int, stopAfterMs);
    QFETCH(QString, step);
    needServer();
    Connection c;
    c.setDatabase(m_postgres.connectString() + connectOptions);
    Query q(c);
    q.setSql(sql);
    R120_CHECK(c.open());
    QElapsedTimer clock;
    clock.start();
    std::optional<DatabaseError> e;
    {
        StopLater stop(m_postgres, std::chrono::milliseconds(stopAfterMs));
        e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    }
    qInfo("the statement ended after %lld ms", clock.elapsed());
    if (!e)
        return;
    QVERIFY2(e->category() == ErrorCategory::Connection, qPrintable(e->message()));
    QVERIFY2(e->message().contains(step), qPrintable(e->message()));
    QVERIFY2(e->message().contains("connection to the server was lost"), qPrintable(e->message()));
    reconnectsAfterRestart(c);
}

void tst_OdbcFaults::statementRejectedKeepsTheSession()
{
    needServer();
    Connection c;
    int connects = 0;
    c.setAfterConnect([&connects](Connection &) { ++connects; });
    c.setDatabase(m_postgres.connectString());
    Query q(c);
    q.setSql("SELECT 1 / 0 FROM (VALUES (1)) V");
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    QCOMPARE(e->sqlState(), QString("22012"));
    QVERIFY2(e->message().contains("division by zero"), qPrintable(e->message()));
    QVERIFY(c.isOpen());
    q.setSql("SELECT 2 FROM (VALUES (1)) V");
    R120_CHECK(q.fetchAll());
    QCOMPARE(connects, 1);
}

// The server restarted since the session opened: the array execution
// fails as one statement does, the connection closes, and the same query's
// next array execution connects again and sends every set.
void tst_OdbcFaults::arrayExecutionAfterTheServerWentAway()
{
    needServer();
    Connection c;
    c.setDatabase(m_postgres.connectString());
    Query setUp(c);
    setUp.setSql("CREATE TEMPORARY TABLE CHAVES (CHAVE INTEGER, CARACTER VARCHAR(20))");
    R120_CHECK(setUp.execute());
    Query ins(c);
    ins.setSql("INSERT INTO CHAVES (CHAVE, CARACTER) VALUES (:CHAVE, :DADOS)");
    ins.paramByName("CHAVE").setAsInteger(5);
    ParamArray sets;
    sets.setColumn("DADOS", {Value::fromString("UE"), Value::fromString("MI")});
    m_postgres.stop();
    QString why;
    QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    const auto e = r120::test::expectThrow<DatabaseError>([&] { ins.executeArray(sets); });
    if (!e)
        return;
    QVERIFY2(e->category() == ErrorCategory::Connection, qPrintable(e->message()));
    QVERIFY(!c.isOpen());
    // the temporary table went with the session
    R120_CHECK(setUp.execute());
    R120_CHECK(ins.executeArray(sets));
    Query q(c);
    q.setSql("SELECT COUNT(*) FROM CHAVES WHERE CHAVE = 5");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toInt(), 2);
}

// The server stops while an array execution of many slow sets runs: one
// Connection error, no set kept, and the next statement connects again.
void tst_OdbcFaults::arrayExecutionStoppedMidway()
{
    needServer();
    Connection c;
    c.setDatabase(m_postgres.connectString());
    Query setUp(c);
    setUp.setSql("CREATE TABLE IF NOT EXISTS LENTO (N INTEGER)");
    R120_CHECK(setUp.execute());
    setUp.setSql("DELETE FROM LENTO");
    R120_CHECK(setUp.execute());
    Query ins(c);
    ins.setSql("INSERT INTO LENTO (N) SELECT :N FROM (SELECT PG_SLEEP(0.01)) S");
    std::vector<Value> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(Value::fromInt32(i));
    ParamArray sets;
    sets.setColumn("N", values);
    std::optional<DatabaseError> e;
    {
        StopLater stop(m_postgres, std::chrono::milliseconds(700));
        e = r120::test::expectThrow<DatabaseError>([&] { ins.executeArray(sets); });
    }
    if (!e)
        return;
    QVERIFY2(e->category() == ErrorCategory::Connection, qPrintable(e->message()));
    QVERIFY(!c.isOpen());
    reconnectsAfterRestart(c);
    Query q(c);
    q.setSql("SELECT COUNT(*) FROM LENTO");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toInt(), 0);
}

void tst_OdbcFaults::refusedLogins_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("loginTimeout");
    QTest::addColumn<ErrorCategory>("category");
    QTest::addColumn<QString>("cause");
    // psqlODBC reports a refused login as 08001 (Oracle's ORA-01017 is an
    // Authentication error); the server's own words name the cause
    QTest::newRow("wrong password")
        << "PG"
        << "" << ErrorCategory::Connection << "password authentication failed";
    QTest::newRow("connection refused") << "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port="
            + QString::number(PostgresCluster::freePort()) + ";Database=postgres;UID=r120"
                                        << "" << ErrorCategory::Connection << "refused";
    // A port that accepts and never answers: the login time-out ends the wait.
    QTest::newRow("silent port") << "SILENT"
                                 << "2" << ErrorCategory::Connection << "timeout";
    // an Oracle connect identifier with no such data source
    QTest::newRow("unknown data source") << "R120_NO_SUCH_DSN"
                                         << "" << ErrorCategory::Connection << "IM002";
    QTest::newRow("driver not installed")
        << "Driver={Oracle in R120 Missing};DBQ=srv:1521/ORCL"
        << "" << ErrorCategory::Connection << "Oracle in R120 Missing";
}

// Each refusal is a DatabaseError of its category naming the cause, never
// the password; the connection stays closed.
void tst_OdbcFaults::refusedLogins()
{
    QFETCH(QString, database);
    QFETCH(QString, loginTimeout);
    QFETCH(ErrorCategory, category);
    QFETCH(QString, cause);
    const QString password = "Segredo-1234";
    std::optional<SilentListener> silent;
    if (database == "PG") {
        needServer();
        database = m_postgres.connectString(password);
    } else if (database == "SILENT") {
        if (!m_missing.isEmpty())
            QSKIP(qPrintable(m_missing));
        silent.emplace();
        QVERIFY(silent->port() > 0);
        database = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port="
            + QString::number(silent->port()) + ";Database=postgres";
    } else if (database.contains("PostgreSQL") && !m_missing.isEmpty()) {
        QSKIP(qPrintable(m_missing));
    }
    Connection c;
    c.setDatabase(database);
    c.setUserName("r120");
    c.setPassword(password);
    if (!loginTimeout.isEmpty())
        c.setParam(Connection::LoginTimeoutParam, loginTimeout);
    QElapsedTimer clock;
    clock.start();
    const auto e = r120::test::expectThrow<DatabaseError>([&] { c.open(); });
    if (!e)
        return;
    qInfo("the login gave up after %lld ms", clock.elapsed());
    QVERIFY2(e->category() == category, qPrintable(e->message()));
    QVERIFY2(e->message().contains(cause, Qt::CaseInsensitive), qPrintable(e->message()));
    QVERIFY2(!e->message().contains(password), qPrintable(e->message()));
    QVERIFY(!c.isOpen());
}

// Against the plant's own server: R120_ORACLE_DSN holds an ODBC connect
// string or data source name, R120_ORACLE_USER and R120_ORACLE_PASSWORD the
// login. False, the test skipped, when no server is named.
bool tst_OdbcFaults::connectToOracle(Connection &c)
{
    const QString dsn = qEnvironmentVariable("R120_ORACLE_DSN");
    if (dsn.isEmpty()) {
        QTest::qSkip("no Oracle server here: set R120_ORACLE_DSN (and R120_ORACLE_USER, "
                     "R120_ORACLE_PASSWORD) to run it",
                     __FILE__, __LINE__);
        return false;
    }
    c.setDatabase(dsn);
    c.setUserName(qEnvironmentVariable("R120_ORACLE_USER"));
    c.setPassword(qEnvironmentVariable("R120_ORACLE_PASSWORD"));
    return true;
}

// The session set-up's role and procedures must exist there.
void tst_OdbcFaults::oracleSessionSetUp()
{
    Connection c;
    if (!connectToOracle(c))
        return;
    Query q(c);
    q.setSql("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    R120_CHECK(q.execute());
    q.setSql("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
    q.paramByName("empresa").setAsFloat(1);
    R120_CHECK(q.execute());
    q.setSql("SELECT KORVA.PKG_KORVA.GET_EMPRESA \"Empresa\", SYSDATE \"Data\" FROM DUAL");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toInt(), 1);
}

void tst_OdbcFaults::oracleTypeMap()
{
    Connection c;
    if (!connectToOracle(c))
        return;
    Query q(c);
    q.setSql("SELECT CAST(12 AS NUMBER(2,0)) \"P2\", CAST(1234 AS NUMBER(4,0)) \"P4\", "
             "CAST(12345678 AS NUMBER(8,0)) \"P8\", CAST(1.5 AS NUMBER(12,3)) \"D\", "
             "TRUNC(SYSDATE) \"Dia\" FROM DUAL");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.columns.at(0).type, DataType::BCD);
    QCOMPARE(r.columns.at(0).precision, 2);
    QCOMPARE(r.columns.at(1).precision, 4);
    QCOMPARE(r.columns.at(2).precision, 8);
    QCOMPARE(r.columns.at(3).type, DataType::FmtBCD);
    QCOMPARE(r.columns.at(3).scale, 3);
    QCOMPARE(r.columns.at(4).type, DataType::DateTime);
}

QTEST_GUILESS_MAIN(tst_OdbcFaults)
#include "tst_odbcfaults.moc"
