// The glue shared by the users of the SQLite C API: above all the guard
// around the functions and routines the engine calls through C, which no
// exception may cross.

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/EmbeddedServer.h"
#include "platform/db/sqlite/SqliteHelpers.h"
#include "support/Checks.h"
#include "support/TempDatabase.h"

#include <QtTest>
#include <stdexcept>

using namespace r120::db;

namespace {

// RAISE_KIND(kind): throws what `kind` names, through the shared guard, as
// every registered function and server routine runs.
void raiseKind(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The body runs inside the guard so that whatever it throws is caught before control returns
    // to SQLite's C code. The context goes along so that the failure can become the error of the
    // running statement.
    sqlite::runGuarded(ctx, [&] {
        const QString kind = sqlite::textArg(argv[0]);
        if (kind == QLatin1String("database"))
            throw DatabaseError(1476, DatabaseError::oracleText(1476, "divisor is equal to zero"));
        if (kind == QLatin1String("standard"))
            throw std::runtime_error("falhou a conversão");
        if (kind == QLatin1String("non-standard"))
            throw 42;
        // Any other kind ends here with 1, which the test uses after a failure to show that the
        // function still answers.
        sqlite3_result_int(ctx, 1);
    });
}

// A server with one schema whose sessions offer RAISE_KIND.
class RaisingServer : public sqlite::EmbeddedServer
{
public:
    QStringList schemas() const override { return {"ONE"}; }
    const sqlite::DialectContext &dialect() const override { return m_dialect; }
    // SQLite keeps registered functions per connection, so the routine has to be added whenever a
    // session starts. A failing QCOMPARE returns from this method only: it marks the test as
    // failed but does not stop the caller.
    void startSession(sqlite3 *db, const ConnectSettings &) override
    {
        QCOMPARE(sqlite3_create_function_v2(db, "RAISE_KIND", 1, SQLITE_UTF8, nullptr, raiseKind,
                                            nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }

private:
    sqlite::DialectContext m_dialect;
};

} // namespace

class tst_SqliteHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well, so a row never meets the server
    // of the row before.
    void init() { sqlite::installEmbeddedServer(std::make_shared<RaisingServer>()); }
    void cleanup() { sqlite::installEmbeddedServer(nullptr); }
    void thrownBecomesTheStatementsError_data();
    void thrownBecomesTheStatementsError();
    void textArgKeepsUtf8AndNull();
};

void tst_SqliteHelpers::thrownBecomesTheStatementsError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The prefix comes from oracleText, which pads 1476 to the five digits of an ORA code.
    QTest::newRow("database error") << "database"
                                    << "ORA-01476: divisor is equal to zero";
    QTest::newRow("standard exception") << "standard"
                                        << "falhou a conversão";
    // Not derived from std::exception: once a guard let it through and the
    // process ended.
    QTest::newRow("non-standard exception") << "non-standard"
                                            << "[R120][SQLite] unexpected failure in a routine";
}

void tst_SqliteHelpers::thrownBecomesTheStatementsError()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TempDatabase db;
    QVERIFY(db.addSchema("ONE", {"CREATE TABLE T (A NUMBER(8,0))"}));
    Connection c;
    c.setDatabase(db.setting());
    Query q(c);
    q.setSql("SELECT RAISE_KIND(:kind) FROM DUAL");
    q.paramByName("kind").setValue(Value::fromString(kind));
    // Without the expected error the second half would prove nothing, so the test ends here.
    if (!r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); }, message))
        return;
    // The session goes on.
    q.paramByName("kind").setValue(Value::fromString("none"));
    // The same query and connection run again after the error. DUAL gives one row, so a single row
    // holding 1 must come back.
    ResultSet rows;
    R120_CHECK(rows = q.fetchAll());
    QCOMPARE(rows.rows.size(), size_t(1));
    QCOMPARE(rows.rows.front().front().toInt(), 1);
}

void tst_SqliteHelpers::textArgKeepsUtf8AndNull()
{
    // A bare in-memory connection is enough: textArg needs an argument handed over by SQLite, not
    // the embedded server.
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const sqlite::DbHandle db(raw);
    QStringList seen;
    // SQLite takes a plain function pointer, and only a lambda without captures converts to one.
    // The list is therefore reached through the user data pointer, set to &seen at registration.
    auto record = [](sqlite3_context *ctx, int, sqlite3_value **argv) {
        // A null QString compares equal to an empty one, so null is recorded as a visible marker;
        // otherwise the final comparison could not tell them apart.
        const QString text = sqlite::textArg(argv[0]);
        static_cast<QStringList *>(sqlite3_user_data(ctx))
            ->append(text.isNull() ? QStringLiteral("<null>") : text);
        sqlite3_result_null(ctx);
    };
    QCOMPARE(sqlite3_create_function_v2(db.get(), "RECORD", 1, SQLITE_UTF8, &seen, record, nullptr,
                                        nullptr, nullptr),
             SQLITE_OK);
    // The calls cover text with a two-byte UTF-8 letter, SQL NULL, and an integer that must arrive
    // as the text "12".
    QCOMPARE(sqlite3_exec(db.get(), "SELECT RECORD('Câmara'), RECORD(NULL), RECORD(12)", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    QCOMPARE(
        seen,
        QStringList({QStringLiteral("Câmara"), QStringLiteral("<null>"), QStringLiteral("12")}));
}

QTEST_GUILESS_MAIN(tst_SqliteHelpers)
#include "tst_sqlitehelpers.moc"
