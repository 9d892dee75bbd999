// One consistent read for a run of statements: every statement between
// beginSnapshot() and endSnapshot() reads one committed state, the session's
// own private key writes still work, and the next run reads the database
// anew. On a PostgreSQL cluster the test starts itself (the server path,
// through ODBC), another session moves quarters between chambers and commits
// between the run's statements; on the embedded database the snapshot's
// locks keep that commit out until the run ends.

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/Checks.h"
#include "support/PostgresCluster.h"
#include "support/TempDatabase.h"

#include <QtTest>
#include <map>
#include <set>

using namespace r120::db;

namespace {

// The first column of every row, as whole numbers.
std::vector<qint64> firstColumn(Connection &c, const QString &sql)
{
    Query q(c);
    q.setSql(sql);
    std::vector<qint64> out;
    for (const std::vector<Value> &row : q.fetchAll().rows)
        out.push_back(row.at(0).toInt64());
    return out;
}

qint64 single(Connection &c, const QString &sql)
{
    const std::vector<qint64> v = firstColumn(c, sql);
    return v.empty() ? -1 : v.front();
}

void execute(Connection &c, const QString &sql)
{
    Query q(c);
    q.setSql(sql);
    q.execute();
}

// What a report reads of the plant, in its order and one statement at a
// time: the chamber list, then each chamber's quarters, then the summary
// total; `between` runs after the chamber list (another session's commit).
struct ReportRead
{
    std::vector<qint64> chambers;
    std::map<qint64, std::vector<qint64>> quarters; // by chamber
    qint64 summary = 0;

    static ReportRead of(Connection &c, const std::function<void()> &between)
    {
        ReportRead r;
        r.chambers = firstColumn(c, "SELECT DISTINCT CAMARA FROM QUARTO ORDER BY CAMARA");
        between();
        for (const qint64 chamber : r.chambers) {
            r.quarters[chamber] = firstColumn(
                c,
                QStringLiteral("SELECT ID FROM QUARTO WHERE CAMARA = %1 ORDER BY ID").arg(chamber));
        }
        r.summary = single(c, "SELECT COUNT(1) FROM QUARTO");
        return r;
    }

    // Every quarter in exactly one chamber, and the summary the sum of the
    // chambers' totals.
    bool consistent(int quarters) const
    {
        std::set<qint64> seen;
        size_t listed = 0;
        for (const auto &[chamber, ids] : this->quarters) {
            listed += ids.size();
            seen.insert(ids.begin(), ids.end());
        }
        return listed == seen.size() && static_cast<qint64>(listed) == summary
            && summary == quarters;
    }
};

} // namespace

class tst_Snapshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void serverRunReadsOneCommittedState();
    void serverRunKeepsItsKeyWrites();
    void serverSnapshotEndsWithALostSession();

    void embeddedRunHoldsOffCommitsUntilItEnds();
    void embeddedKeyWritesInsideTheRun();

private:
    void needServer();
    // A session on the cluster with the plant: 60 quarters in chambers 1 to 3.
    bool plant(QString *why);

    PostgresCluster m_postgres;
    QString m_missing;
};

void tst_Snapshot::initTestCase()
{
    m_missing = PostgresCluster::unavailableReason();
    if (m_missing.isEmpty()) {
        QString why;
        QVERIFY2(m_postgres.start(&why), qPrintable(why));
    }
}

void tst_Snapshot::needServer()
{
    if (!m_missing.isEmpty())
        QSKIP(qPrintable(m_missing));
    if (!m_postgres.isRunning()) {
        QString why;
        QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    }
}

bool tst_Snapshot::plant(QString *why)
{
    return m_postgres.psql("DROP TABLE IF EXISTS QUARTO; "
                           "CREATE TABLE QUARTO (ID INTEGER PRIMARY KEY, CAMARA INTEGER NOT NULL); "
                           "INSERT INTO QUARTO SELECT G, 1 + G % 3 FROM GENERATE_SERIES(1, 60) G;",
                           why);
}

void tst_Snapshot::serverRunReadsOneCommittedState()
{
    needServer();
    QString why;
    QVERIFY2(plant(&why), qPrintable(why));
    Connection c;
    c.setDatabase(m_postgres.connectString());
    // Another session moves every quarter of chamber 1 to chamber 2 and
    // commits while the run reads chamber by chamber.
    auto move = [&] {
        QString failed;
        QVERIFY2(m_postgres.psql("UPDATE QUARTO SET CAMARA = 2 WHERE CAMARA = 1", &failed),
                 qPrintable(failed));
    };

    // Without a snapshot the run sees the move half way: chamber 1 listed
    // with no quarters, chamber 2 with 40, and the test can tell.
    const ReportRead loose = ReportRead::of(c, move);
    QCOMPARE(loose.chambers, std::vector<qint64>({1, 2, 3}));
    QVERIFY(loose.quarters.at(1).empty());
    QCOMPARE(loose.quarters.at(2).size(), size_t(40));

    QVERIFY2(plant(&why), qPrintable(why));
    R120_CHECK(c.beginSnapshot());
    QVERIFY(c.inSnapshot());
    // REPEATABLE READ: PostgreSQL's snapshot of the transaction's first
    // statement.
    Query level(c);
    level.setSql("SELECT CURRENT_SETTING('transaction_isolation') FROM (VALUES (1)) V");
    ResultSet r;
    R120_CHECK(r = level.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toString(), QString("repeatable read"));
    ReportRead run;
    R120_CHECK(run = ReportRead::of(c, move));
    QCOMPARE(run.chambers, std::vector<qint64>({1, 2, 3}));
    for (const qint64 chamber : run.chambers)
        QCOMPARE(run.quarters.at(chamber).size(), size_t(20));
    QVERIFY(run.consistent(60));
    R120_CHECK(c.endSnapshot());
    QVERIFY(!c.inSnapshot());

    // The next run reads the plant as it now stands.
    ReportRead next;
    R120_CHECK(next = ReportRead::of(c, [] {}));
    QCOMPARE(next.chambers, std::vector<qint64>({2, 3}));
    QCOMPARE(next.quarters.at(2).size(), size_t(40));
    QVERIFY(next.consistent(60));
}

void tst_Snapshot::serverRunKeepsItsKeyWrites()
{
    needServer();
    QString why;
    QVERIFY2(plant(&why), qPrintable(why));
    Connection c;
    c.setDatabase(m_postgres.connectString());
    // The filter-key table of the server is private to its session.
    R120_CHECK(execute(c, "CREATE TEMPORARY TABLE CLAUSULA_IN (CHAVE INTEGER, NUMERO INTEGER)"));
    R120_CHECK(c.beginSnapshot());
    R120_CHECK(execute(c, "DELETE FROM CLAUSULA_IN WHERE CHAVE = 1"));
    R120_CHECK(execute(c, "INSERT INTO CLAUSULA_IN VALUES (1, 3)"));
    QCOMPARE(single(c,
                    "SELECT COUNT(1) FROM QUARTO WHERE CAMARA IN (SELECT NUMERO FROM "
                    "CLAUSULA_IN WHERE CHAVE = 1)"),
             qint64(20));
    R120_CHECK(c.endSnapshot());
    // Committed with the run: the keys stay for the next statements.
    QCOMPARE(single(c, "SELECT COUNT(1) FROM CLAUSULA_IN WHERE CHAVE = 1"), qint64(1));
    // Automatic commit is back: another session sees a write at once.
    R120_CHECK(execute(c, "UPDATE QUARTO SET CAMARA = 3 WHERE ID = 1"));
    QByteArray out;
    QVERIFY2(m_postgres.psql("SELECT CAMARA FROM QUARTO WHERE ID = 1", &why, &out),
             qPrintable(why));
    QVERIFY2(out.contains(" 3"), out.constData());
}

void tst_Snapshot::serverSnapshotEndsWithALostSession()
{
    needServer();
    QString why;
    QVERIFY2(plant(&why), qPrintable(why));
    Connection c;
    c.setDatabase(m_postgres.connectString());
    R120_CHECK(c.beginSnapshot());
    QCOMPARE(single(c, "SELECT COUNT(1) FROM QUARTO"), qint64(60));
    m_postgres.stop();
    const auto e
        = r120::test::expectThrow<DatabaseError>([&] { single(c, "SELECT COUNT(1) FROM QUARTO"); });
    if (!e)
        return;
    QCOMPARE(e->category(), ErrorCategory::Connection);
    QVERIFY(!c.inSnapshot());
    R120_CHECK(c.endSnapshot()); // nothing left to end
    QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    // The next run connects again and takes its own snapshot.
    R120_CHECK(c.beginSnapshot());
    QCOMPARE(single(c, "SELECT COUNT(1) FROM QUARTO"), qint64(60));
    R120_CHECK(c.endSnapshot());
}

void tst_Snapshot::embeddedRunHoldsOffCommitsUntilItEnds()
{
    TempDatabase db;
    QVERIFY(db.addSchema("PLANTA",
                         {"CREATE TABLE QUARTO (ID INTEGER PRIMARY KEY, CAMARA INTEGER)",
                          "WITH RECURSIVE G(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM G WHERE "
                          "N < 60) INSERT INTO QUARTO SELECT N, 1 + N % 3 FROM G"}));
    QVERIFY(db.addSchema("OUTRA", {"CREATE TABLE T (X INTEGER)"}));
    Connection run;
    run.setDatabase(db.setting());
    R120_CHECK(run.beginSnapshot());
    // Another session's commit waits for the run (here: fails at once).
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open((db.path() + "/PLANTA.db").toUtf8().constData(), &other), SQLITE_OK);
    const int moved = sqlite3_exec(other, "UPDATE QUARTO SET CAMARA = 2 WHERE CAMARA = 1", nullptr,
                                   nullptr, nullptr);
    QCOMPARE(moved, SQLITE_BUSY);
    if (!sqlite3_get_autocommit(other))
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    ReportRead read;
    R120_CHECK(read = ReportRead::of(run, [] {}));
    QVERIFY(read.consistent(60));
    R120_CHECK(run.endSnapshot());
    QCOMPARE(sqlite3_exec(other, "UPDATE QUARTO SET CAMARA = 2 WHERE CAMARA = 1", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    // The next run reads the plant anew.
    QCOMPARE(firstColumn(run, "SELECT DISTINCT CAMARA FROM QUARTO ORDER BY CAMARA"),
             std::vector<qint64>({2, 3}));
}

void tst_Snapshot::embeddedKeyWritesInsideTheRun()
{
    TempDatabase db;
    QVERIFY(db.addSchema("PLANTA",
                         {"CREATE TABLE QUARTO (ID INTEGER PRIMARY KEY, CAMARA INTEGER)",
                          "INSERT INTO QUARTO VALUES (1, 1), (2, 2)"}));
    Connection run;
    run.setDatabase(db.setting());
    R120_CHECK(execute(run, "CREATE TEMP TABLE CLAUSULA_IN (CHAVE INTEGER, NUMERO INTEGER)"));
    R120_CHECK(run.beginSnapshot());
    R120_CHECK(execute(run, "INSERT INTO temp.CLAUSULA_IN VALUES (1, 2)"));
    QCOMPARE(single(run,
                    "SELECT ID FROM QUARTO WHERE CAMARA IN (SELECT NUMERO FROM "
                    "temp.CLAUSULA_IN WHERE CHAVE = 1)"),
             qint64(2));
    R120_CHECK(run.endSnapshot());
    QVERIFY(!run.inSnapshot());
    // Kept after the run; the session is back in automatic commit.
    QCOMPARE(single(run, "SELECT COUNT(1) FROM temp.CLAUSULA_IN"), qint64(1));
    R120_CHECK(run.endSnapshot()); // a second end does nothing
}

QTEST_GUILESS_MAIN(tst_Snapshot)
#include "tst_snapshot.moc"
