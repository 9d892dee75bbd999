/*
 * Tests DataSet, which holds the rows of a Query in memory with a current row, local edits and
 * per-field settings. initTestCase() creates a table of five rows once; init() then gives each
 * test a fresh connection and a query with the parameter :linha, and cleanup() drops both. Most
 * tests set the parameter, open a DataSet over the query and check what it shows. A change on the
 * query or the server side is seen only after close() and open().
 */
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/Checks.h"
#include "support/TempDatabase.h"

#include <QtTest>

using namespace r120::db;

class tst_DataSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openFetchesEveryRowAndReopenReruns();
    void navigation();
    void fieldsByNameWithoutCase();
    void localEditsNeverReachTheServer();
    void flagsSurviveReopen();
    void persistentFieldType();
    void emptyResult();

private:
    TempDatabase m_db;
    // The query is built on the connection and must go first; cleanup() resets them in that order,
    // and the reverse order of member destruction does the same.
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_query;
};

void tst_DataSet::initTestCase()
{
    QStringList rows {"CREATE TABLE CAMARA (ID NUMBER(8,0), NOME VARCHAR2(40), LINHA NUMBER(8,0))"};
    // The first arg() fills both %1 marks, the second fills %2. i % 2 puts rows 1, 3 and 5 in
    // LINHA 1 and rows 2 and 4 in LINHA 0.
    for (int i = 1; i <= 5; ++i)
        rows << QString("INSERT INTO CAMARA VALUES (%1, 'Camara %1', %2)").arg(i).arg(i % 2);
    QVERIFY(m_db.addSchema("MAT", rows));
}

void tst_DataSet::init()
{
    m_connection = std::make_unique<Connection>();
    m_connection->setDatabase(m_db.setting());
    m_query = std::make_unique<Query>(*m_connection);
    m_query->setSql({"SELECT ID, NOME FROM MAT.CAMARA", " WHERE LINHA = :linha", " ORDER BY ID"});
}

void tst_DataSet::cleanup()
{
    m_query.reset();
    m_connection.reset();
}

void tst_DataSet::openFetchesEveryRowAndReopenReruns()
{
    // The data set works through a plain pointer to m_query. As a local it is gone before
    // cleanup() destroys the query.
    DataSet ds(m_query.get());
    m_query->paramByName("LINHA").setAsInteger(1);
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 1);

    // parameters change on the query; a re-open runs it again
    m_query->paramByName("linha").setAsInteger(0);
    // The parameter is already 0, but an open set does not run its query again, so the three rows
    // of LINHA 1 remain until close().
    ds.open(); // already open: nothing happens
    QCOMPARE(ds.recordCount(), 3);
    ds.close();
    ds.open();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 2);
}

void tst_DataSet::navigation()
{
    DataSet ds(m_query.get());
    m_query->paramByName("LINHA").setAsInteger(1);
    ds.open();
    QVERIFY(ds.bof());
    QVERIFY(!ds.eof());
    QList<int> seen;
    // next() on the last row sets eof() without moving, which ends the loop with record 3 still
    // current. prior() below therefore lands on record 2, whose ID is 3.
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldByName("ID").asInteger();
    QCOMPARE(seen, QList<int>({1, 3, 5}));
    QCOMPARE(ds.recNo(), 3); // stays on the last row
    ds.prior();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 3);
    ds.last();
    // last() sets eof() at once although a row is current, so a forward loop has to begin with
    // first().
    QVERIFY(ds.eof());
    // Record numbers count from 1. prior() on the first record stays there and sets bof().
    ds.setRecNo(1);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 1);
    ds.prior();
    QVERIFY(ds.bof());
    QCOMPARE(ds.recNo(), 1);
}

void tst_DataSet::fieldsByNameWithoutCase()
{
    DataSet ds(m_query.get());
    m_query->paramByName("LINHA").setAsInteger(1);
    ds.open();
    QCOMPARE(ds.fieldByName("nome").asString(), QString("Camara 1"));
    QCOMPARE(ds.fieldIndex("Nome"), 1);
    // findField() answers an unknown name with null, while fieldByName() throws; field indexes
    // count from 0, so NOME is 1.
    QVERIFY(ds.findField("NOPE") == nullptr);
    // An unknown field must raise.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { ds.fieldByName("NOPE"); });
    if (!e)
        return;
    QCOMPARE(e->message(), QString("Field 'NOPE' not found"));
}

void tst_DataSet::localEditsNeverReachTheServer()
{
    DataSet ds(m_query.get());
    m_query->paramByName("LINHA").setAsInteger(1);
    ds.open();
    ds.setRecNo(2);
    // A field can be written only between edit() and post() or cancel().
    QVERIFY_EXCEPTION_THROWN(ds.fieldByName("NOME").setAsString("no"), DatabaseError);
    ds.edit();
    ds.fieldByName("NOME").setAsString("marcada");
    QCOMPARE(ds.fieldByName("NOME").asString(), QString("marcada"));
    ds.post();
    ds.first();
    ds.setRecNo(2);
    QCOMPARE(ds.fieldByName("NOME").asString(), QString("marcada"));
    ds.edit();
    ds.fieldByName("NOME").setAsString("descartada");
    // cancel() goes back to the last posted value, marcada, not to the value first fetched.
    ds.cancel();
    QCOMPARE(ds.fieldByName("NOME").asString(), QString("marcada"));

    ds.close();
    ds.open();
    ds.setRecNo(2);
    // The re-open fetches again and the posted edit is gone. Record 2 of IDs 1, 3 and 5 is ID 3,
    // hence Camara 3.
    QCOMPARE(ds.fieldByName("NOME").asString(), QString("Camara 3"));
}

void tst_DataSet::flagsSurviveReopen()
{
    DataSet ds(m_query.get());
    m_query->paramByName("LINHA").setAsInteger(1);
    ds.open();
    Field &id = ds.fieldByName("ID");
    QCOMPARE(id.providerFlags(), ProviderFlags(pfInUpdate | pfInWhere));
    id.setProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    id.setRequired(true);
    ds.close();
    ds.open();
    // The field is looked up again after the re-open rather than read through id, which was taken
    // from the earlier opening.
    QCOMPARE(ds.fieldByName("ID").providerFlags(), ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    QVERIFY(ds.fieldByName("ID").required());
}

void tst_DataSet::persistentFieldType()
{
    // an expression over day numbers cannot be typed by the engine
    Query q(*m_connection);
    q.setSql("SELECT 45322 + 0.5 AS QUANDO FROM DUAL");
    DataSet ds(&q);
    ds.open();
    QCOMPARE(ds.fieldByName("QUANDO").value().type(), VarType::Double);
    ds.close();
    // Set while the data set is closed and applied at the next open(): the same 45322.5 then
    // arrives as a date-time instead of a double. The name matches in any case.
    ds.setFieldType("quando", DataType::DateTime);
    ds.open();
    QCOMPARE(ds.fieldByName("QUANDO").dataType(), DataType::DateTime);
    QCOMPARE(ds.fieldByName("QUANDO").value(), Value::fromDateTime(45322.5));
}

void tst_DataSet::emptyResult()
{
    DataSet ds(m_query.get());
    // No row has LINHA 9. An empty set is at both ends at once, has record number 0, reads its
    // fields as null and refuses edit().
    m_query->paramByName("LINHA").setAsInteger(9);
    ds.open();
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    QVERIFY(ds.fieldByName("ID").isNull());
    QVERIFY_EXCEPTION_THROWN(ds.edit(), DatabaseError);
    ds.next();
    QVERIFY(ds.eof());
}

QTEST_GUILESS_MAIN(tst_DataSet)
#include "tst_dataset.moc"
