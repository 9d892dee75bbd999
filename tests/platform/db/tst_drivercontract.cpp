// The driver contract, one table over every driver: the embedded SQLite
// engine, SQLite through ODBC (libsqliteodbc) and a PostgreSQL server of the
// test's own through ODBC (odbc-postgresql). Each test's rows are the
// drivers; a driver whose packages are missing skips with the reason.

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "support/Checks.h"
#include "support/PostgresCluster.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

using namespace r120::db;

namespace {

// Each data row carries one of these. connect() turns it into a database setting, and tests branch
// on it where a driver behaves differently.
enum class Engine { Embedded, SqliteOdbc, PostgresOdbc };

// The one table every test uses, in each engine's own declarations.
const char *const oracleTable = "CREATE TABLE CONTRATO (ID NUMBER(8,0), QTD NUMBER(8,0), "
                                "PECAS NUMBER(2,0), CAIXAS NUMBER(4,0), PESO NUMBER(12,3), "
                                "DATA DATE, NOME VARCHAR2(60), FOTO BLOB)";
// Column names, precisions and scales are the same in all three declarations, so each test can use
// one SQL text and the type rules see the same numbers.
const char *const sqliteOdbcTable = "CREATE TABLE CONTRATO (ID NUMERIC(8,0), QTD NUMERIC(8,0), "
                                    "PECAS NUMERIC(2,0), CAIXAS NUMERIC(4,0), "
                                    "PESO NUMERIC(12,3), DATA TIMESTAMP, NOME VARCHAR(60), "
                                    "FOTO BLOB)";
// PostgreSQL has no BLOB type, so FOTO is BYTEA here. TIMESTAMP(3) keeps milliseconds.
const char *const postgresTable = "CREATE TABLE CONTRATO (ID NUMERIC(8,0), QTD NUMERIC(8,0), "
                                  "PECAS NUMERIC(2,0), CAIXAS NUMERIC(4,0), PESO NUMERIC(12,3), "
                                  "DATA TIMESTAMP(3), NOME VARCHAR(60), FOTO BYTEA)";

// A table with a key, for a set that breaks it.
const char *const oracleKeyed
    = "CREATE TABLE UNICO (ID NUMBER(8,0) PRIMARY KEY, NOME VARCHAR2(60))";
// The primary key is what makes a repeated ID fail in the array execution tests.
const char *const sqlKeyed = "CREATE TABLE UNICO (ID NUMERIC(8,0) PRIMARY KEY, NOME VARCHAR(60))";

// Finds a column by name whatever its case, since PostgreSQL folds unquoted names to lower case
// and QTD may come back as qtd. Returns -1 when there is none, so check the result before using it
// as an index.
int columnIndex(const ResultSet &r, const QString &name)
{
    for (size_t i = 0; i < r.columns.size(); ++i)
        if (r.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Both enums are used as test columns, which needs them known to Qt's meta-type system.
Q_DECLARE_METATYPE(Engine)
Q_DECLARE_METATYPE(r120::db::ErrorCategory)

class tst_DriverContract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each data row, not just once per test.
    void init();

    void parametersBindByName_data() { addDrivers(); }
    void parametersBindByName();
    void parameterScanSkipsLiteralsCommentsAndQuotedNames_data() { addDrivers(); }
    void parameterScanSkipsLiteralsCommentsAndQuotedNames();
    void nullsAndTheEmptyText_data() { addDrivers(); }
    void nullsAndTheEmptyText();
    void dateTimesAsDayNumbers_data();
    void dateTimesAsDayNumbers();
    void numbersFeedTheTypeMap_data() { addDrivers(); }
    void numbersFeedTheTypeMap();
    void blobs_data() { addDrivers(); }
    void blobs();
    void unicodeText_data() { addDrivers(); }
    void unicodeText();
    void textsLongerThanDeclaredReadWhole_data() { addDrivers(); }
    void textsLongerThanDeclaredReadWhole();
    void errorsCarryTheDiagnostics_data();
    void errorsCarryTheDiagnostics();
    void automaticConnect_data() { addDrivers(); }
    void automaticConnect();
    void reconnectAfterLostConnection_data() { addDrivers(); }
    void reconnectAfterLostConnection();
    void arrayExecutionSendsEverySet_data() { addDrivers(); }
    void arrayExecutionSendsEverySet();
    void arrayExecutionNamesTheFailingSet_data() { addDrivers(); }
    void arrayExecutionNamesTheFailingSet();
    void arrayExecutionInsideASnapshot_data() { addDrivers(); }
    void arrayExecutionInsideASnapshot();
    void cursorHandsOutTheRowsFetchAllGives_data() { addDrivers(); }
    void cursorHandsOutTheRowsFetchAllGives();
    void cursorEndsWhenItsStatementRunsAgain_data() { addDrivers(); }
    void cursorEndsWhenItsStatementRunsAgain();
    void cursorEndsWithItsSession_data() { addDrivers(); }
    void cursorEndsWithItsSession();

private:
    void addDrivers();
    // Skips the row when its driver cannot run here; else a fresh, empty
    // table on a new connection.
    std::unique_ptr<Connection> connect(Engine engine);
    void insert(Connection &c, int id, const QString &nome);
    // Rows 1..n of CONTRATO in one array execution; every tenth name null.
    void insertMany(Connection &c, int n);

    // The two SQLite drivers get separate databases, so rows written through one are not seen
    // through the other.
    TempDatabase m_embedded;
    TempDatabase m_sqliteFiles;
    // The reason to skip the driver's rows; empty means that the driver can run. m_postgresMissing
    // works the same way.
    QString m_sqliteOdbcMissing;
    PostgresCluster m_postgres;
    QString m_postgresMissing;
};

// Declares the engine column and one row per driver. It has to run from a _data slot, because the
// test table exists only there; the tests with further columns build their own.
void tst_DriverContract::addDrivers()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::Embedded;
    QTest::newRow("sqlite-odbc") << Engine::SqliteOdbc;
    QTest::newRow("postgresql-odbc") << Engine::PostgresOdbc;
}

// Prepares what all tests share: the tables in each database and the reasons for skipping. A
// missing driver only fills in its reason, but a failed check here stops the whole class, as Qt
// Test runs no test after a failed initTestCase().
void tst_DriverContract::initTestCase()
{
    QVERIFY(m_embedded.addSchema("APP", {oracleTable, oracleKeyed}));
    QVERIFY(m_sqliteFiles.addSchema("APP", {sqliteOdbcTable, sqlKeyed}));
    QFile ini("/etc/odbcinst.ini");
    // An ini file that cannot be opened counts as no driver: the || then skips readAll(), and the
    // reason is set all the same.
    if (!ini.open(QIODevice::ReadOnly) || !ini.readAll().contains("[SQLite3]"))
        m_sqliteOdbcMissing = "the SQLite3 ODBC driver (libsqliteodbc) is not installed";

    m_postgresMissing = PostgresCluster::unavailableReason();
    // The server is started, and its tables made, only where it can run. From here on an empty
    // reason also means that the cluster exists, which init() and connect() rely on.
    if (m_postgresMissing.isEmpty()) {
        QString why;
        QVERIFY2(m_postgres.start(&why), qPrintable(why));
        QVERIFY2(m_postgres.psql(postgresTable, &why), qPrintable(why));
        QVERIFY2(m_postgres.psql(sqlKeyed, &why), qPrintable(why));
    }
}

void tst_DriverContract::init()
{
    // A test that stopped the server leaves it running for the next one.
    if (m_postgresMissing.isEmpty() && !m_postgres.isRunning()) {
        // A test that ended between stop() and restart() would otherwise fail every later
        // PostgreSQL row.
        QString why;
        QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    }
}

// Gives each test its own connection with CONTRATO emptied, or null when the driver's packages are
// missing. Null is kept for that case alone; a driver that is present but fails lets its exception
// through, so that a real error is not taken for a reason to skip.
std::unique_ptr<Connection> tst_DriverContract::connect(Engine engine)
{
    auto c = std::make_unique<Connection>();
    c->setConnectionName("contract");
    switch (engine) {
    case Engine::Embedded:
        c->setDatabase(m_embedded.setting());
        break;
    case Engine::SqliteOdbc:
        if (!m_sqliteOdbcMissing.isEmpty())
            return nullptr;
        // ODBC opens the schema's file directly. addSchema("APP") in initTestCase() made the
        // schema this APP.db belongs to, so the names need no schema prefix.
        c->setDatabase("Driver=SQLite3;Database=" + m_sqliteFiles.path() + "/APP.db");
        break;
    case Engine::PostgresOdbc:
        if (!m_postgresMissing.isEmpty())
            return nullptr;
        c->setDatabase(m_postgres.connectString());
        break;
    }
    // The tables outlive each test, so the rows of the one before are removed here. This first
    // statement also opens the connection, which is why tests counting connects call close()
    // first. UNICO is not touched: tests that use it empty it themselves.
    Query clear(*c);
    clear.setSql("DELETE FROM CONTRATO");
    clear.execute();
    return c;
}

// A macro and not a function, because QSKIP returns from the function it stands in and has to
// leave the test itself. The owner variable keeps the connection alive to the end of the test, and
// the reference is bound only after the null check. It expands to several statements, so it cannot
// be the body of an if without braces.
#define CONNECT_OR_SKIP(name, engine)                                                              \
    std::unique_ptr<Connection> name##Owner;                                                       \
    R120_CHECK(name##Owner = connect(engine));                                                     \
    if (!name##Owner)                                                                              \
        QSKIP(qPrintable(engine == Engine::SqliteOdbc ? m_sqliteOdbcMissing : m_postgresMissing)); \
    Connection &name = *name##Owner

// Adds one row with QTD ten times the ID, a relation that parametersBindByName() uses in its
// condition. execute() returns the number of rows written, here 1.
void tst_DriverContract::insert(Connection &c, int id, const QString &nome)
{
    Query q(c);
    q.setSql("INSERT INTO CONTRATO (ID, QTD, NOME) VALUES (:id, :qtd, :nome)");
    q.paramByName("id").setAsInteger(id);
    q.paramByName("qtd").setAsInteger(id * 10);
    q.paramByName("nome").setAsString(nome);
    QCOMPARE(q.execute(), 1LL);
}

void tst_DriverContract::parametersBindByName()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    // IDs 1 to 4 get QTD 10, 20, 30 and 40.
    for (int id = 1; id <= 4; ++id)
        R120_CHECK(insert(c, id, QString("Câmara %1").arg(id)));
    Query q(c);
    // one parameter for both spellings, bound at each occurrence
    q.setSql({"SELECT ID, NOME FROM CONTRATO", " WHERE ID = :id OR QTD = :ID * 10 OR ID > :Limite",
              " ORDER BY ID"});
    // :id and :ID are one parameter, listed once under the spelling that came first.
    QCOMPARE(q.params().names(), QStringList({"id", "Limite"}));
    // With id 2 and Limite 3, row 2 matches both ID = 2 and QTD = 2 * 10, and row 4 matches ID >
    // 3. Row 3 fails all three conditions, so two rows come back.
    q.paramByName("id").setAsInteger(2);
    q.paramByName("LIMITE").setAsInteger(3);
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 2);
    QCOMPARE(r.rows.at(1).at(0).toInt(), 4);
    QCOMPARE(r.rows.at(1).at(1).toString(), QString("Câmara 4"));
}

void tst_DriverContract::parameterScanSkipsLiteralsCommentsAndQuotedNames()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    R120_CHECK(insert(c, 7, "sete"));
    Query q(c);
    // Five places hold a colon that starts no parameter: a literal, a quoted name, a block
    // comment, a line comment and the literal a:b. The lines must be joined with line breaks, or
    // the -- comment would swallow the WHERE and :id with it.
    q.setSql({"SELECT ':nao' \"Texto:x\", ID /* :bloco */", "  FROM CONTRATO -- :linha",
              " WHERE ID = :id AND NOME <> 'a:b'"});
    QCOMPARE(q.params().names(), QStringList({"id"}));
    q.paramByName("id").setAsInteger(7);
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.columns.at(0).name, QString("Texto:x")); // a quoted name keeps its case
    QCOMPARE(r.rows.at(0).at(0).toString(), QString(":nao"));
}

void tst_DriverContract::nullsAndTheEmptyText()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, QTD, PESO, DATA, NOME, FOTO) "
               "VALUES (:id, :qtd, :peso, :data, :nome, :foto)");
    // Only id and nome are given values; qtd, peso, data and foto stay unset and have to arrive as
    // null.
    ins.paramByName("id").setAsInteger(1);
    // an empty text is stored as null, as the plant's server does
    ins.paramByName("nome").setAsString(QString(""));
    R120_CHECK(ins.execute());
    Query q(c);
    q.setSql("SELECT QTD, PESO, DATA, NOME, FOTO FROM CONTRATO WHERE ID = 1");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    // The column name goes with the check, so a failure says which of the five types did not keep
    // its null.
    for (size_t i = 0; i < r.columns.size(); ++i)
        QVERIFY2(r.rows.at(0).at(i).isNull(), qPrintable(r.columns.at(i).name));
    // null never equals a bound null
    q.setSql("SELECT ID FROM CONTRATO WHERE NOME = :nome");
    // clear() binds a null. In SQL, NOME = NULL is unknown rather than true, so row 1 is not found
    // although its name is null.
    q.paramByName("nome").clear();
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(0));
}

// Crosses the three drivers with three moments, nine rows in all, each named after both.
void tst_DriverContract::dateTimesAsDayNumbers_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDateTime>("moment");
    const struct
    {
        const char *name;
        QDateTime moment;
    } moments[] = {
        {"midnight", QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
        {"end of a day", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {"day zero", QDateTime(QDate(1899, 12, 30), QTime(12, 0))},
    };
    const struct
    {
        const char *name;
        Engine engine;
    } drivers[] = {{"sqlite", Engine::Embedded},
                   {"sqlite-odbc", Engine::SqliteOdbc},
                   {"postgresql-odbc", Engine::PostgresOdbc}};
    // The end-of-day row is one second short of midnight on a leap day, where careless rounding
    // would give the next day. Noon on day zero is the day number 0.5, a fraction with no whole
    // days.
    for (const auto &d : drivers)
        for (const auto &m : moments)
            QTest::addRow("%s, %s", d.name, m.name) << d.engine << m.moment;
}

void tst_DriverContract::dateTimesAsDayNumbers()
{
    QFETCH(Engine, engine);
    QFETCH(QDateTime, moment);
    CONNECT_OR_SKIP(c, engine);
    // Set before any fetch, since it decides the type checked below: DATA arrives as DateTimeStamp
    // with the rules.
    c.setTypeMap(r120::db::plantTypeMap());
    const double day = datetime::fromDateTime(moment);
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, DATA) VALUES (1, :data)");
    ins.paramByName("data").setAsDateTime(day);
    R120_CHECK(ins.execute());
    Query q(c);
    q.setSql("SELECT DATA FROM CONTRATO WHERE DATA = :data");
    // The same day number is written and then searched for, so a row comes back only if the driver
    // stores and compares the bound moment exactly.
    q.paramByName("data").setAsDateTime(day);
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.columns.at(0).type, DataType::DateTimeStamp);
    const Value v = r.rows.at(0).at(0);
    QCOMPARE(v.type(), VarType::DateTime);
    // The full circle: QDateTime to day number, through the driver, and back to an equal
    // QDateTime.
    QCOMPARE(datetime::toDateTime(v.toDouble()), moment);
}

void tst_DriverContract::numbersFeedTheTypeMap()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    c.setTypeMap(r120::db::plantTypeMap());
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, QTD, PECAS, CAIXAS, PESO) "
               "VALUES (1, :qtd, :pecas, :caixas, :peso)");
    // Each number uses all the digits of its column: eight for QTD, two for PECAS, four for
    // CAIXAS. The integer chosen from the declared precision must hold it, as 8 bits hold 99.
    ins.paramByName("qtd").setAsInteger(-12345678);
    ins.paramByName("pecas").setAsInteger(99);
    ins.paramByName("caixas").setAsInteger(1234);
    ins.paramByName("peso").setAsFloat(1234.567);
    R120_CHECK(ins.execute());
    Query q(c);
    q.setSql("SELECT QTD, PECAS, CAIXAS, PESO FROM CONTRATO");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    // The declared precision and scale choose the delivered type. The SQLite
    // ODBC driver reports every NUMERIC column as a double, so no rule
    // applies there and doubles arrive.
    const bool decimals = engine != Engine::SqliteOdbc;
    // One line per column: the type in the column description, the tag of the value itself and the
    // number. PESO is a double either way, by the rule for decimals or straight from the driver.
    const struct
    {
        const char *column;
        DataType type;
        VarType tag;
        double value;
    } expected[] = {
        {"QTD", decimals ? DataType::Int32 : DataType::Double,
         decimals ? VarType::Int32 : VarType::Double, -12345678},
        {"PECAS", decimals ? DataType::SByte : DataType::Double,
         decimals ? VarType::Int8 : VarType::Double, 99},
        {"CAIXAS", decimals ? DataType::Int16 : DataType::Double,
         decimals ? VarType::Int16 : VarType::Double, 1234},
        {"PESO", DataType::Double, VarType::Double, 1234.567},
    };
    for (const auto &e : expected) {
        const int i = columnIndex(r, e.column);
        // Has to come before the cast to size_t, which would turn -1 into a huge index.
        QVERIFY2(i >= 0, e.column);
        const ColumnInfo &info = r.columns.at(size_t(i));
        QVERIFY2(info.type == e.type,
                 qPrintable(QString("%1 delivered as %2 (precision %3, scale %4)")
                                .arg(e.column, dataTypeName(info.type))
                                .arg(info.precision)
                                .arg(info.scale)));
        QCOMPARE(r.rows.at(0).at(size_t(i)).type(), e.tag);
        QCOMPARE(r.rows.at(0).at(size_t(i)).toDouble(), e.value);
    }
}

void tst_DriverContract::blobs()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    // 204800 bytes, left uninitialised because the loop below writes each of them.
    QByteArray large(200 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(14);
    for (char &b : large)
        b = static_cast<char>(random.bounded(256));
    // The length is needed because the data holds zero bytes; without it the array would end after
    // BM. The last byte is a zero as well, which shows that the driver does not trim the end.
    const QByteArray small("BM\x00\x01\xff\x00", 6);
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, FOTO) VALUES (:id, :foto)");
    ins.paramByName("id").setAsInteger(1);
    ins.paramByName("foto").setValue(Value::fromBytes(small));
    R120_CHECK(ins.execute());
    // The same Query runs again with new values; its text and parameters stay as they are.
    ins.paramByName("id").setAsInteger(2);
    ins.paramByName("foto").setValue(Value::fromBytes(large)); // read back in many chunks
    R120_CHECK(ins.execute());
    Query q(c);
    q.setSql("SELECT ID, FOTO FROM CONTRATO ORDER BY ID");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.columns.at(1).type, DataType::Blob);
    QCOMPARE(r.rows.at(0).at(1).toBytes(), small);
    QVERIFY(r.rows.at(1).at(1).toBytes() == large);
}

void tst_DriverContract::unicodeText()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    // Mixes accented letters, Chinese characters and an emoji. The emoji lies outside the 16-bit
    // range and takes two QChar units, so a driver working in single units could split it.
    const QString text = QString::fromUtf8("Ação — Câmara º1 · 冷库 😀");
    R120_CHECK(insert(c, 1, text));
    R120_CHECK(insert(c, 2, "plain"));
    Query q(c);
    q.setSql("SELECT ID, NOME FROM CONTRATO WHERE NOME = :nome");
    // The text travels both ways: as a bound value it has to equal the stored one, and the name
    // read back has to be the same. The second row shows that the condition really selects.
    q.paramByName("nome").setAsString(text);
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 1);
    QCOMPARE(r.rows.at(0).at(1).toString(), text);
}

void tst_DriverContract::textsLongerThanDeclaredReadWhole()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    for (int id = 1; id <= 3; ++id)
        R120_CHECK(insert(c, id, "x"));
    // An unsized VARCHAR is declared 255 characters long by psqlODBC; the
    // rows are fetched in blocks and the longer value read again whole.
    QString text;
    // Builds 3790 characters: each of the 300 pieces has 10 besides its number, and the numbers
    // add 790 digits. That is far above 255.
    for (int i = 0; i < 300; ++i)
        text += QString::fromUtf8("Câmara %1 · ").arg(i);
    Query q(c);
    // The bound text comes back on each of the three rows, so a long value is read in the middle
    // of a block as well as at its end.
    q.setSql("SELECT ID, CAST(:texto AS VARCHAR) \"TEXTO\" FROM CONTRATO ORDER BY ID");
    q.paramByName("texto").setAsString(text);
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(3));
    for (const std::vector<Value> &row : r.rows)
        QCOMPARE(row.at(1).toString(), text);
}

void tst_DriverContract::errorsCarryTheDiagnostics_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<ErrorCategory>("category");
    // The text that the message must contain, in any case. The syntax rows leave it empty, and as
    // every string contains the empty one, that check then passes for any message.
    QTest::addColumn<QString>("names");
    const struct
    {
        const char *name;
        Engine engine;
    } drivers[] = {{"sqlite", Engine::Embedded},
                   {"sqlite-odbc", Engine::SqliteOdbc},
                   {"postgresql-odbc", Engine::PostgresOdbc}};
    for (const auto &d : drivers) {
        QTest::addRow("%s, unknown table", d.name)
            << d.engine << "SELECT ID FROM NAO_EXISTE" << ErrorCategory::NotFound << "NAO_EXISTE";
        QTest::addRow("%s, unknown column", d.name)
            << d.engine << "SELECT SUMIU FROM CONTRATO" << ErrorCategory::NotFound << "SUMIU";
        QTest::addRow("%s, syntax", d.name)
            << d.engine << "SELECT ID FROM CONTRATO WHERE = 1" << ErrorCategory::Syntax << "";
    }
}

void tst_DriverContract::errorsCarryTheDiagnostics()
{
    QFETCH(Engine, engine);
    QFETCH(QString, sql);
    QFETCH(ErrorCategory, category);
    QFETCH(QString, names);
    CONNECT_OR_SKIP(c, engine);
    Query q(c);
    q.setSql(sql);
    // The statement is refused during fetchAll(); setSql() is outside the lambda, so an exception
    // from it would not count as the expected one.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    QVERIFY2(e->message().startsWith("[R120]"), qPrintable(e->message()));
    QVERIFY2(e->message().contains(names, Qt::CaseInsensitive), qPrintable(e->message()));
    if (engine != Engine::Embedded) {
        // the driver's SQLSTATE and native code travel with the message
        QVERIFY2(e->sqlState().size() == 5, qPrintable(e->message()));
        QVERIFY2(e->message().contains(e->sqlState()), qPrintable(e->message()));
    }
    // the driver's own native code, or the server's ORA- number
    QVERIFY2(e->code() != 0, qPrintable(e->message()));
    // The category is checked for these two drivers only. For SQLite through ODBC the test asks
    // for the message, the SQLSTATE and a code, but not for a category.
    if (engine == Engine::PostgresOdbc || engine == Engine::Embedded)
        QVERIFY2(e->category() == category, qPrintable(e->message()));
    // the session stays usable after a refused statement
    q.setSql("SELECT COUNT(*) FROM CONTRATO");
    R120_CHECK(q.fetchAll());
    QVERIFY(c.isOpen());
}

void tst_DriverContract::automaticConnect()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    int connects = 0;
    c.setAfterConnect([&connects](Connection &) { ++connects; });
    // connect() has already opened the session with its DELETE, before the callback was set.
    // Closing here makes the next statement open it again, so the count begins with that one.
    c.close();
    Query q(c);
    q.setSql("SELECT COUNT(*) FROM CONTRATO");
    R120_CHECK(q.fetchAll());
    QVERIFY(c.isOpen());
    R120_CHECK(q.fetchAll());
    // Two statements but one connect: the second finds the session open.
    QCOMPARE(connects, 1);
    // a changed parameter closes it; the next statement opens it again
    c.setParam("Application", "R120");
    QVERIFY(!c.isOpen());
    R120_CHECK(q.fetchAll());
    QCOMPARE(connects, 2);
    // With automatic opening off and the session closed, the next statement has to fail as a
    // connection error instead of opening it quietly.
    c.setAutoConnect(false);
    c.close();
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    QCOMPARE(e->category(), ErrorCategory::Connection);
}

void tst_DriverContract::reconnectAfterLostConnection()
{
    QFETCH(Engine, engine);
    if (engine != Engine::PostgresOdbc)
        QSKIP("an embedded database file has no link to a server that could be lost");
    CONNECT_OR_SKIP(c, engine);
    int connects = 0;
    c.setAfterConnect([&connects](Connection &) { ++connects; });
    // Closed so that the insert below makes the first counted connect; the callback was not yet
    // set when connect() opened the session.
    c.close();
    R120_CHECK(insert(c, 1, "um"));
    QCOMPARE(connects, 1);
    // Stopping the server ends its sessions, and by the time of the next statement a new server is
    // running. The failure below therefore comes from the dead session, not from an unreachable
    // server.
    m_postgres.stop();
    QString why;
    QVERIFY2(m_postgres.restart(&why), qPrintable(why));
    Query q(c);
    q.setSql("SELECT NOME FROM CONTRATO");
    // The session died with the server: the statement says so and the
    // connection closes; the next one connects again.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { q.fetchAll(); });
    if (!e)
        return;
    QVERIFY2(e->category() == ErrorCategory::Connection, qPrintable(e->message()));
    QVERIFY(!c.isOpen());
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    // The second connect is made by the repeated fetch, with no call to open(). The row written
    // before the stop is still there, as it had been committed.
    QCOMPARE(connects, 2);
    QCOMPARE(r.rows.at(0).at(0).toString(), QString("um"));
}

// One statement, a thousand parameter sets of every kind of value, in one
// call: every set arrives as a row, and the monitor sees one statement.
void tst_DriverContract::arrayExecutionSendsEverySet()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    c.setTypeMap(r120::db::plantTypeMap());
    const int n = 1000;
    // One vector per parameter, all in step: the set for ID i is at index i - 1 in each of them.
    std::vector<Value> ids, pesos, datas, nomes;
    const double day = datetime::fromDate(QDate(2024, 3, 15));
    for (int i = 1; i <= n; ++i) {
        ids.push_back(Value::fromInt32(i));
        // i / 8.0 needs at most three decimals, as in 1 / 8 = 0.125, so a column of scale 3 stores
        // it without rounding. Every hundredth set is null, to mix nulls with values in one
        // column.
        pesos.push_back(i % 100 == 0 ? Value::null() : Value::fromDouble(i / 8.0));
        // Noon on one of seven successive days beginning 15 March 2024.
        datas.push_back(Value::fromDateTime(day + i % 7 + 0.5));
        // texts of every length up to 40, the empty text (stored as null)
        // and characters outside ASCII
        nomes.push_back(Value::fromString(
            i % 50 == 0 ? QString()
                        : QString("Ação %1 ").arg(i).leftJustified(i % 40, QLatin1Char('x'))));
    }
    ParamArray sets;
    R120_CHECK(sets.setColumn("id", ids));
    R120_CHECK(sets.setColumn("peso", pesos));
    // Named DATA while the statement says :data; array columns match their parameters in any case.
    R120_CHECK(sets.setColumn("DATA", datas));
    R120_CHECK(sets.setColumn("nome", nomes));
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, QTD, PESO, DATA, NOME) "
               "VALUES (:id, :qtd, :peso, :data, :nome)");
    ins.paramByName("qtd").setAsInteger(7); // the same in every set
    // Opened before the count is taken, so that statements sent while opening cannot be mistaken
    // for the array's own.
    R120_CHECK(c.open());
    const quint64 before = c.statementCount();
    R120_CHECK(ins.executeArray(sets));
    // A thousand sets but one statement: sending the sets one at a time would raise the count by
    // 1000.
    QCOMPARE(c.statementCount() - before, quint64(1));

    Query q(c);
    q.setSql("SELECT ID, QTD, PESO, DATA, NOME FROM CONTRATO ORDER BY ID");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(n));
    for (int i = 1; i <= n; ++i) {
        // ORDER BY ID puts ID i at index i - 1, the same place as in the vectors it is compared
        // with.
        const std::vector<Value> &row = r.rows[size_t(i - 1)];
        const QString where = QString("row %1").arg(i);
        QVERIFY2(row[0].toInt() == i, qPrintable(where));
        QVERIFY2(row[1].toInt() == 7, qPrintable(where));
        if (pesos[size_t(i - 1)].isNull())
            QVERIFY2(row[2].isNull(), qPrintable(where));
        else
            QVERIFY2(qFuzzyCompare(row[2].toDouble(), i / 8.0), qPrintable(where));
        // The tolerance is a millionth of a day, just under a tenth of a second, and allows for a
        // date-time rounded on its way through the driver.
        QVERIFY2(qAbs(row[3].toDouble() - (day + i % 7 + 0.5)) < 1e-6, qPrintable(where));
        const QString nome = nomes[size_t(i - 1)].toString();
        if (nome.isEmpty())
            QVERIFY2(row[4].isNull(), qPrintable(where));
        else
            QCOMPARE(row[4].toString(), nome);
    }

    // The statement stays prepared and runs once more as a single command.
    ins.paramByName("id").setAsInteger(n + 1);
    // Single values are set for this run. qtd still holds the 7 given before the array, so the
    // count below finds 1000 + 1 rows.
    ins.paramByName("peso").clear();
    ins.paramByName("data").clear();
    ins.paramByName("nome").setAsString("só um");
    R120_CHECK(ins.execute());
    q.setSql("SELECT COUNT(*) FROM CONTRATO WHERE QTD = 7");
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.at(0).at(0).toInt(), n + 1);

    // no set: nothing sent
    const quint64 sentBefore = c.statementCount();
    // An empty array returns without an error and without a statement, so callers need not test
    // for it first.
    R120_CHECK(ins.executeArray(ParamArray()));
    QCOMPARE(c.statementCount(), sentBefore);
}

// A set that breaks the key fails the call with the server's error and the
// set's number; outside a transaction none of the sets stays, and the
// session goes on.
void tst_DriverContract::arrayExecutionNamesTheFailingSet()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    Query q(c);
    // connect() empties only CONTRATO; IDs left in UNICO by another test would break the key at
    // the wrong set.
    q.setSql("DELETE FROM UNICO");
    R120_CHECK(q.execute());
    Query ins(c);
    ins.setSql("INSERT INTO UNICO (ID, NOME) VALUES (:id, :nome)");
    // Takes ID 3 in advance, so that the third of the sets 1, 2, 3 and 4 is the one that collides.
    ins.paramByName("id").setAsInteger(3);
    ins.paramByName("nome").setAsString("antes");
    R120_CHECK(ins.execute());

    ParamArray sets;
    sets.setColumn(
        "id", {Value::fromInt32(1), Value::fromInt32(2), Value::fromInt32(3), Value::fromInt32(4)});
    // nome is not in the array, so its single value serves for all four sets.
    ins.paramByName("nome").setAsString("lote");
    // the set the driver marks failed: the SQLite ODBC driver marks its
    // status one set early
    const auto e = r120::test::expectThrow<DatabaseError>(
        [&] { ins.executeArray(sets); },
        engine == Engine::SqliteOdbc ? "parameter set 2 of 4" : "parameter set 3 of 4");
    if (!e)
        return;
    // As in errorsCarryTheDiagnostics(), the category is not asked of SQLite through ODBC.
    if (engine != Engine::SqliteOdbc)
        QVERIFY2(e->category() == ErrorCategory::Constraint, qPrintable(e->message()));
    QVERIFY(c.isOpen());
    q.setSql("SELECT ID FROM UNICO ORDER BY ID");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    // Only the row written before the call remains. Sets 1 and 2 broke no rule, yet they are taken
    // back with the failing one.
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 3);

    // Setting the column again replaces its four values with two. The same statement and array
    // then work after the failure, and IDs 3, 5 and 6 make three rows.
    sets.setColumn("id", {Value::fromInt32(5), Value::fromInt32(6)});
    R120_CHECK(ins.executeArray(sets));
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(3));
}

// Inside a snapshot a failing set fails the call, and what the transaction
// keeps is the server's rule: the embedded engine (a savepoint) and
// PostgreSQL through psqlODBC (its statement-level rollback) take back the
// call's sets and keep the transaction's earlier writes.
void tst_DriverContract::arrayExecutionInsideASnapshot()
{
    QFETCH(Engine, engine);
    if (engine == Engine::SqliteOdbc)
        QSKIP("SQLite through ODBC keeps no snapshot of another file's writers to test here");
    CONNECT_OR_SKIP(c, engine);
    Query q(c);
    // Emptied before the snapshot begins, so that the delete is not part of the transaction under
    // test.
    q.setSql("DELETE FROM UNICO");
    R120_CHECK(q.execute());
    R120_CHECK(c.beginSnapshot());
    Query ins(c);
    ins.setSql("INSERT INTO UNICO (ID, NOME) VALUES (:id, :nome)");
    // The earlier write that has to survive. It also takes ID 1, with which the second set
    // collides after the first, ID 2, has been accepted.
    ins.paramByName("id").setAsInteger(1);
    R120_CHECK(ins.execute());
    ParamArray sets;
    sets.setColumn("id", {Value::fromInt32(2), Value::fromInt32(1)});
    const auto e = r120::test::expectThrow<DatabaseError>([&] { ins.executeArray(sets); },
                                                          "parameter set 2 of 2");
    if (!e)
        return;
    // Ending the snapshot after the failure keeps the transaction's work: ID 1 is read below with
    // the snapshot closed, while ID 2 went back with the failed call.
    R120_CHECK(c.endSnapshot());
    QVERIFY(!c.inSnapshot());
    q.setSql("SELECT ID FROM UNICO ORDER BY ID");
    ResultSet r;
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 1);
}

// Fills CONTRATO for the cursor tests with IDs running from 1 without a gap, so a row's position
// tells its ID. QTD is twice the ID, and PESO a quarter of it, which fits three decimals exactly.
// The four columns have the same length, one value for each set.
void tst_DriverContract::insertMany(Connection &c, int n)
{
    std::vector<Value> ids, qtds, pesos, nomes;
    for (int i = 1; i <= n; ++i) {
        ids.push_back(Value::fromInt32(i));
        qtds.push_back(Value::fromInt32(i * 2));
        pesos.push_back(Value::fromDouble(i / 4.0));
        nomes.push_back(i % 10 == 0 ? Value::null() : Value::fromString(QString("Lote %1").arg(i)));
    }
    ParamArray sets;
    R120_CHECK(sets.setColumn("id", ids));
    R120_CHECK(sets.setColumn("qtd", qtds));
    R120_CHECK(sets.setColumn("peso", pesos));
    R120_CHECK(sets.setColumn("nome", nomes));
    Query ins(c);
    ins.setSql("INSERT INTO CONTRATO (ID, QTD, PESO, NOME) VALUES (:id, :qtd, :peso, :nome)");
    R120_CHECK(ins.executeArray(sets));
}

// A cursor hands out, batch by batch, the columns and rows fetchAll() gives,
// while the session's other statements (a read of another table, a write of
// the session's own) run between its batches; it is one statement for the
// monitor.
void tst_DriverContract::cursorHandsOutTheRowsFetchAllGives()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    c.setTypeMap(r120::db::plantTypeMap());
    const int n = 1500; // several blocks and batches
    insertMany(c, n);
    // The loop below writes IDs into UNICO starting from 0, so rows left there would break the
    // key.
    Query del(c);
    del.setSql("DELETE FROM UNICO");
    R120_CHECK(del.execute());
    Query q(c);
    q.setSql("SELECT ID, QTD, PESO, NOME FROM CONTRATO WHERE ID > :desde ORDER BY ID");
    q.paramByName("desde").setAsInteger(0);
    // The yardstick: the cursor has to give these columns and rows in the same order. ORDER BY ID
    // makes the two runs comparable.
    ResultSet whole;
    R120_CHECK(whole = q.fetchAll());
    QCOMPARE(whole.rows.size(), size_t(n));

    const quint64 before = c.statementCount();
    std::unique_ptr<RowCursor> cursor;
    R120_CHECK(cursor = q.openCursor());
    // Opening the cursor is the counted statement; the count is read before the other statements
    // start.
    QCOMPARE(c.statementCount() - before, quint64(1));
    QCOMPARE(cursor->columns().size(), whole.columns.size());
    for (size_t i = 0; i < whole.columns.size(); ++i) {
        QCOMPARE(cursor->columns()[i].name, whole.columns[i].name);
        QCOMPARE(cursor->columns()[i].type, whole.columns[i].type);
    }
    Query other(c);
    other.setSql("SELECT COUNT(*) FROM CONTRATO");
    Query ins(c);
    ins.setSql("INSERT INTO UNICO (ID, NOME) VALUES (:id, :nome)");
    std::vector<std::vector<Value>> rows;
    for (int batch = 0;; ++batch) {
        std::vector<std::vector<Value>> got;
        // Asks for 300 and 7 rows in turn, so that batch borders fall at uneven places in the
        // driver's blocks. Full batches would take 307 rows a pair: four pairs give 1228, and a
        // ninth batch brings the last 272.
        R120_CHECK(got = cursor->fetchNext(batch % 2 ? 7 : 300));
        // A batch may hold fewer rows than asked for, so only an empty one means the end.
        if (got.empty())
            break;
        QVERIFY(got.size() <= size_t(batch % 2 ? 7 : 300));
        rows.insert(rows.end(), got.begin(), got.end());
        ResultSet count;
        R120_CHECK(count = other.fetchAll());
        // Stays at 1500, since the writes between the batches go to UNICO.
        QCOMPARE(count.rows.at(0).at(0).toInt(), n);
        ins.paramByName("id").setAsInteger(batch);
        ins.paramByName("nome").setAsString("entre lotes");
        R120_CHECK(ins.execute());
    }
    QVERIFY(cursor->atEnd());
    // Fetching past the end gives another empty batch and does not throw.
    QVERIFY(cursor->fetchNext(10).empty());
    QCOMPARE(rows.size(), whole.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t col = 0; col < rows[i].size(); ++col) {
            const Value &a = rows[i][col];
            const Value &b = whole.rows[i][col];
            // Nulls are compared apart from the text, because a null and an empty text could both
            // read as an empty string.
            QVERIFY2(a.isNull() == b.isNull() && a.toString() == b.toString(),
                     qPrintable(QString("row %1, column %2: %3 against %4")
                                    .arg(i + 1)
                                    .arg(col + 1)
                                    .arg(a.toString(), b.toString())));
        }
    }
    // The statement runs again as usual once its cursor is done.
    q.paramByName("desde").setAsInteger(n - 2);
    ResultSet tail;
    R120_CHECK(tail = q.fetchAll());
    QCOMPARE(tail.rows.size(), size_t(2));
}

// The statement run again (or its text changed) ends a cursor still open on
// it: its next fetch fails clearly instead of handing out the new run's rows,
// and the new run reads from its start.
void tst_DriverContract::cursorEndsWhenItsStatementRunsAgain()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    insertMany(c, 1200);
    Query q(c);
    q.setSql("SELECT ID, NOME FROM CONTRATO ORDER BY ID");
    std::unique_ptr<RowCursor> first;
    R120_CHECK(first = q.openCursor());
    std::vector<std::vector<Value>> got;
    // Stops half way through the 1200 rows, so the first cursor still has rows to give when the
    // statement runs again.
    R120_CHECK(got = first->fetchNext(600));
    QCOMPARE(got.size(), size_t(600));
    QCOMPARE(got.back().at(0).toInt(), 600);

    std::unique_ptr<RowCursor> second;
    // A second cursor on the same Query counts as running it again. It opens without error, and it
    // is the first cursor that fails at its next fetch.
    R120_CHECK(second = q.openCursor());
    const auto e
        = r120::test::expectThrow<DatabaseError>([&] { first->fetchNext(600); }, "ran again");
    if (!e)
        return;
    R120_CHECK(got = second->fetchNext(5));
    QCOMPARE(got.size(), size_t(5));
    // The second run starts at ID 1, not at 601 where the first cursor had stopped.
    QCOMPARE(got.front().at(0).toInt(), 1);
    first.reset(); // lets go of nothing the second run holds
    R120_CHECK(got = second->fetchNext(2000));
    // 1200 rows less the 5 already read. Asking for more than remain gives the rest in one batch,
    // ending with ID 1200.
    QCOMPARE(got.size(), size_t(1195));
    QCOMPARE(got.back().at(0).toInt(), 1200);
    second.reset();

    // Abandoned half way, then the statement reads whole again.
    R120_CHECK(first = q.openCursor());
    R120_CHECK(first->fetchNext(3));
    ResultSet whole;
    // fetchAll() reads all 1200 rows although a cursor on the same statement is still open after
    // three of them. Destroying that cursor afterwards must not disturb the next run either.
    R120_CHECK(whole = q.fetchAll());
    QCOMPARE(whole.rows.size(), size_t(1200));
    first.reset();
    R120_CHECK(whole = q.fetchAll());
    QCOMPARE(whole.rows.size(), size_t(1200));
}

// A session that closes under an open cursor (the link lost, the connection
// closed) makes its next fetch fail as a lost connection would; the
// connection's next statement connects again.
void tst_DriverContract::cursorEndsWithItsSession()
{
    QFETCH(Engine, engine);
    CONNECT_OR_SKIP(c, engine);
    insertMany(c, 800);
    Query q(c);
    q.setSql("SELECT ID, NOME FROM CONTRATO ORDER BY ID");
    std::unique_ptr<RowCursor> cursor;
    R120_CHECK(cursor = q.openCursor());
    // Fetches a few rows first, so that the cursor is in use when its session closes.
    R120_CHECK(cursor->fetchNext(10));
    c.close();
    const auto e = r120::test::expectThrow<DatabaseError>([&] {
        // Fetches in a loop because rows already read ahead may still be handed out before the
        // failure shows. An empty batch would end the loop without an exception, and the test
        // would then fail for lack of one.
        while (!cursor->fetchNext(500).empty()) { }
    });
    if (!e)
        return;
    QVERIFY2(e->category() == ErrorCategory::Connection, qPrintable(e->message()));
    // Destroyed after its session has closed and before the statement runs again; letting go of it
    // then must do no harm.
    cursor.reset();
    ResultSet r;
    // Automatic connection is still on, so this fetch opens a new session and reads all 800 rows
    // from the start.
    R120_CHECK(r = q.fetchAll());
    QCOMPARE(r.rows.size(), size_t(800));
}

QTEST_GUILESS_MAIN(tst_DriverContract)
#include "tst_drivercontract.moc"
