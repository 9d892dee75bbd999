/*
 * Generates reports from real query results and checks the printed texts, above all when a data
 * set is closed and opened again while the engine is running. The fixture creates one schema for
 * the whole run and fresh connection, query and data set objects for each test. In the chamber
 * reports, the group header's callback reads the current chamber, sets it as the carcass query's
 * parameter and re-opens the carcass data set, which the sub-report in the detail band then
 * prints. The remaining tests cover a data set that is closed at the start and a database error
 * raised within a callback.
 */
#include "ReportTestSupport.h"
#include "support/TempDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/DataText.h"
#include "platform/report/Generator.h"
#include "platform/report/Report.h"
#include "platform/report/SubReport.h"

#include <QDate>
#include <QtTest>
#include <functional>
#include <memory>

using namespace r120::report;
using namespace r120::report::test;
using r120::db::Connection;
using r120::db::DataSet;
using r120::db::Query;

// The engine over data sets of the data-access layer, as the R120 report
// uses it: the chamber header's callback re-opens the carcass data set for
// the chamber row the engine is on.
class tst_DataSetPipeline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reopenedInACallback();
    void columnsMovedByAReopen();
    void opensAClosedDataSet();
    void databaseErrorStopsGeneration();

private:
    // The report as R120 builds it: a group per chamber row, whose header
    // (showing the chamber's name when asked) calls `beforeHeader` with the
    // chamber's id, and the chamber's carcasses (sequence, slaughter date)
    // in a sub-report.
    std::shared_ptr<Document> generateByChamber(bool showName,
                                                const std::function<void(int)> &beforeHeader);
    void reopenCarcasses(int chamber);

    TempDatabase m_db;
    // The data sets point to the queries and the queries use the connection, so the members are
    // declared in that order and torn down in reverse.
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_chamberQuery;
    std::unique_ptr<Query> m_carcassQuery;
    std::unique_ptr<DataSet> m_chambers;
    std::unique_ptr<DataSet> m_carcasses;
};

void tst_DataSetPipeline::initTestCase()
{
    // Dates are stored as day numbers counted from 30/12/1899: 05/03/2024 becomes 45356, and the
    // carcasses of chamber 2 get the day after.
    const int day = static_cast<int>(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5)));
    QStringList sql {"CREATE TABLE CAMARA (ID NUMBER(8,0), NOME VARCHAR2(40))",
                     "CREATE TABLE CARCACA (CAMARA NUMBER(8,0), SEQ NUMBER(8,0), ABATE DATE)",
                     "INSERT INTO CAMARA VALUES (1, 'Câmara 1')",
                     "INSERT INTO CAMARA VALUES (2, 'Câmara 2')",
                     "INSERT INTO CAMARA VALUES (3, 'Câmara 3')"};
    // Chamber 1 gets sequences 1 to 4 and chamber 2 gets 11 and 12, so a printed number tells its
    // chamber. Chamber 3 has none, which covers an empty result.
    for (int seq = 1; seq <= 4; ++seq)
        sql << QStringLiteral("INSERT INTO CARCACA VALUES (1, %1, %2)").arg(seq).arg(day);
    for (int seq = 1; seq <= 2; ++seq)
        sql << QStringLiteral("INSERT INTO CARCACA VALUES (2, %1, %2)").arg(10 + seq).arg(day + 1);
    QVERIFY(m_db.addSchema("MAT", sql));
}

void tst_DataSetPipeline::init()
{
    m_connection = std::make_unique<Connection>();
    m_connection->setDatabase(m_db.setting());
    m_chamberQuery = std::make_unique<Query>(*m_connection);
    m_chamberQuery->setSql("SELECT ID, NOME FROM MAT.CAMARA ORDER BY ID");
    m_carcassQuery = std::make_unique<Query>(*m_connection);
    m_carcassQuery->setSql(
        {"SELECT SEQ, ABATE FROM MAT.CARCACA", " WHERE CAMARA = :camara", " ORDER BY SEQ"});
    m_chambers = std::make_unique<DataSet>(m_chamberQuery.get());
    m_carcasses = std::make_unique<DataSet>(m_carcassQuery.get());
}

// Users go before what they use: data sets, then queries, then the connection.
void tst_DataSetPipeline::cleanup()
{
    m_carcasses.reset();
    m_chambers.reset();
    m_carcassQuery.reset();
    m_chamberQuery.reset();
    m_connection.reset();
}

std::shared_ptr<Document>
tst_DataSetPipeline::generateByChamber(bool showName, const std::function<void(int)> &beforeHeader)
{
    // Only the chambers are opened here. The carcass data set stays closed until the first header
    // callback opens it.
    m_chambers->open();
    DataSetPipeline chamberPipe(m_chambers.get(), "ppBDEPipeline1");
    DataSetPipeline carcassPipe(m_carcasses.get(), "ppBDEPipeline2");
    Report report;
    report.setPipeline(&chamberPipe);
    // The group breaks when ID changes; the IDs are unique, so each chamber row gets its own
    // header.
    auto &group = report.addGroup("ppGroup2", "ID");
    group.header().setHeight(6);
    if (showName)
        group.header().add<DataText>("name", "NOME").setGeometry(0, 0, 40, 6);
    // The header comes before the detail, so the carcasses are already those of this chamber when
    // the sub-report reads them. Capturing by reference is fine because generation ends before
    // this method returns.
    group.header().setBeforePrint([&](Band &) {
        // The data set's cursor is on the row the header prints.
        beforeHeader(m_chambers->fieldByName("ID").asInteger());
    });
    auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
    // The band must stretch: four carcass rows of 4 mm need 16 mm, and it starts with 5.
    detail.setGrows(true);
    auto &sub = detail.add<SubReport>("ppSubReport4");
    sub.setGeometry(0, 0, 100, 5);
    sub.report().setPipeline(&carcassPipe);
    auto &row = sub.report().addBand(Band::Type::Detail, "row", 4);
    row.add<DataText>("seq", "SEQ").setGeometry(0, 0, 20, 4);
    row.add<DataText>("abate", "ABATE").setGeometry(30, 0, 30, 4);
    // The report and both pipelines are locals and end with this call; the callers work with the
    // returned document alone.
    return Generator::generate(report);
}

// The parameter is set between close and open because the query has to run again to pick it up.
// The name is matched without regard to case: the statement says :camara.
void tst_DataSetPipeline::reopenCarcasses(int chamber)
{
    m_carcasses->close();
    m_carcassQuery->paramByName("CAMARA").setAsInteger(chamber);
    m_carcasses->open();
}

void tst_DataSetPipeline::reopenedInACallback()
{
    QList<int> reopenedFor;
    const auto doc = generateByChamber(true, [&](int chamber) {
        reopenedFor << chamber;
        reopenCarcasses(chamber);
    });
    // The callback runs once per chamber and in row order, also for chamber 3, which then prints
    // its name and no carcasses.
    QCOMPARE(reopenedFor, (QList<int> {1, 2, 3}));
    QCOMPARE(allTexts(*doc),
             (QStringList {QStringLiteral("Câmara 1"), "1", "05/03/2024", "2", "05/03/2024", "3",
                           "05/03/2024", "4", "05/03/2024", QStringLiteral("Câmara 2"), "11",
                           "06/03/2024", "12", "06/03/2024", QStringLiteral("Câmara 3")}));
    QVERIFY(doc->problems().empty());
}

// A data set re-opened on a statement with its columns in another order:
// each text still prints the column it names.
void tst_DataSetPipeline::columnsMovedByAReopen()
{
    // For chamber 2, SEQ moves from the first column to the third and ABATE from the second to the
    // first. A column position remembered from chamber 1 would print the date in place of the
    // sequence.
    const auto doc = generateByChamber(false, [&](int chamber) {
        m_carcassQuery->setSql({chamber == 2 ? "SELECT ABATE, CAMARA, SEQ FROM MAT.CARCACA"
                                             : "SELECT SEQ, ABATE FROM MAT.CARCACA",
                                " WHERE CAMARA = :camara", " ORDER BY SEQ"});
        reopenCarcasses(chamber);
    });
    QCOMPARE(allTexts(*doc),
             (QStringList {"1", "05/03/2024", "2", "05/03/2024", "3", "05/03/2024", "4",
                           "05/03/2024", "11", "06/03/2024", "12", "06/03/2024"}));
    QVERIFY(doc->problems().empty());
}

void tst_DataSetPipeline::opensAClosedDataSet()
{
    QVERIFY(!m_chambers->isOpen());
    DataSetPipeline pipe(m_chambers.get());
    // Asking a closed data set for its row count gives 0 and does not open it; generating the
    // report does.
    QCOMPARE(pipe.rowCount(), 0);
    Report report;
    report.setPipeline(&pipe);
    // The field is named in lower case while the column is NOME, so the lookup must ignore case.
    report.addBand(Band::Type::Detail, "detail", 5)
        .add<DataText>("name", "nome")
        .setGeometry(0, 0, 40, 5);
    const auto doc = Generator::generate(report);
    QVERIFY(m_chambers->isOpen());
    QCOMPARE(allTexts(*doc),
             (QStringList {QStringLiteral("Câmara 1"), QStringLiteral("Câmara 2"),
                           QStringLiteral("Câmara 3")}));
    // The engine leaves the data set on the last row it printed.
    QCOMPARE(m_chambers->recNo(), 3);
}

void tst_DataSetPipeline::databaseErrorStopsGeneration()
{
    m_chambers->open();
    DataSetPipeline chamberPipe(m_chambers.get());
    Report report;
    report.setPipeline(&chamberPipe);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
    // The callback replaces the statement with one that cannot run, so the open fails in the
    // middle of printing the first row.
    detail.setBeforePrint([&](Band &) {
        m_carcassQuery->setSql("SELECT NO_SUCH_COLUMN FROM MAT.CARCACA");
        m_carcasses->close();
        m_carcasses->open();
    });
    // The generator is stepped by hand, since after Generator::generate has thrown there would be
    // no object left to ask for its state.
    Generator gen(report);
    QVERIFY_EXCEPTION_THROWN(gen.step(), r120::db::DatabaseError);
    // After the error the generator counts as finished, so a loop that steps until then comes to
    // an end.
    QVERIFY(gen.isFinished());
}

// The test needs an event loop object but no display, so it runs under QCoreApplication.
QTEST_GUILESS_MAIN(tst_DataSetPipeline)
#include "tst_datasetpipeline.moc"
