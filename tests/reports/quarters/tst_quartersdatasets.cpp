#include "devdb/DevdbTestSupport.h"
#include "devdb/demo/DemoPlant.h"
#include "platform/db/DateTime.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "support/Checks.h"
#include "support/PlantFixture.h"

#include <QtTest>

using namespace r120;
using namespace r120::quarters;
using db::Value;
using F = PlantFixture;

namespace {

RunFilters run(qint16 procedencia = 0, qint16 tipoPeca = 0)
{
    RunFilters f;
    f.panel.linhaProducao = F::Line;
    f.panel.dataAbate = F::Day;
    f.panel.dataBase = F::Day + 2;
    f.filtrarProcedencia = procedencia;
    f.filtrarTipoPeca = tipoPeca;
    return f;
}

// Carcass rows of one chamber as "BANDA:SEQ:CODE:traseiro/pa/dianteiro".
QStringList carcassRows(QuartersDataSets &ds, int idCamara, const RunFilters &f)
{
    ds.openRelatorio(f);
    for (ds.cds_Relatorio.first(); !ds.cds_Relatorio.eof(); ds.cds_Relatorio.next()) {
        if (ds.cds_Relatorio.fieldByName("ID_CAMARA").asInteger() == idCamara)
            break;
    }
    if (ds.cds_Relatorio.eof())
        return {"no chamber row"};
    ds.openChamber(f);
    QStringList rows;
    db::DataSet &c = ds.cds_classificado;
    for (c.first(); !c.eof(); c.next()) {
        rows << QString("%1:%2:%3:%4/%5/%6")
                    .arg(c.fieldByName("BANDA").asString())
                    .arg(c.fieldByName("SEQUENCIA_ABATE").asInteger())
                    .arg(c.fieldByName("CLASSIFICACAO").asString())
                    .arg(c.fieldByName("QTDE_TRASEIRO").asInteger())
                    .arg(c.fieldByName("QTDE_PA").asInteger())
                    .arg(c.fieldByName("QTDE_DIANTEIRO").asInteger());
    }
    return rows;
}

// Every column name and value of every row of a data set, one text a row.
void dump(db::DataSet &ds, const QString &name, QStringList &out)
{
    QStringList header;
    for (int c = 0; c < ds.fieldCount(); ++c)
        header << ds.field(c).fieldName();
    out << name + ": " + header.join('|');
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList values;
        for (int c = 0; c < ds.fieldCount(); ++c)
            values << (ds.field(c).isNull() ? "<null>" : ds.field(c).asString());
        out << values.join('|');
    }
}

// What one whole report reads, in the order the report reads it: the
// chamber list, the lots and carcasses of each chamber, the summary.
QStringList wholeReport(const QString &folder, const RunFilters &f)
{
    QStringList out;
    try {
        db::Connection connection;
        connection.setDatabase("sqlite:" + folder);
        connection.setUserName("DEMO");
        connection.setPassword("demo-pw");
        QuartersDataSets ds(connection);
        ds.openRelatorio(f);
        dump(ds.cds_Relatorio, "chambers", out);
        for (ds.cds_Relatorio.first(); !ds.cds_Relatorio.eof(); ds.cds_Relatorio.next()) {
            ds.openChamber(f);
            dump(ds.cds_lotes, "lots", out);
            dump(ds.cds_classificado, "carcasses", out);
        }
        ds.openResumo(f);
        dump(ds.cds_Resumo, "summary", out);
    } catch (const db::DatabaseError &e) {
        out << "error: " + e.message();
    }
    return out;
}

QStringList column(db::DataSet &ds, const char *name)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(name).asString();
    return out;
}

} // namespace

class tst_QuartersDataSets : public QObject
{
    Q_OBJECT
private slots:
    void baseDateRule_data();
    void baseDateRule();
    void sidesWithoutBandSplit();
    void sidesWithBandSplit();
    void reversedQuartersAndRenderingTypingsDropped();
    void effectiveDestination_data();
    void effectiveDestination();
    void destinationAndPieceFilters();
    void chamberListAndItsHeaderText();
    void openingRecordsAndChambersThatEmptied();
    void summaryTotals();
    void aWordInAQuantityStopsTheRun();
    void tracedLots();
    void legendByPriorityOnce();
    void productionLines();
    void printOption();
    void badInputNeverShowsOtherRows();
    void sameRowsWithoutTheDayIndex_data();
    void sameRowsWithoutTheDayIndex();
    void chambersServedFromOneReadPerRun();
    void rowsOutOfOrderFailTheRun_data();
    void rowsOutOfOrderFailTheRun();
    void chamberListInAnotherOrderThanTheRows();
    void rowsOutOfOrderPastTheFirstBatchFailTheRun();
    void rowsOutOfOrderAfterTheLastChamberFailTheRun();
    void connectionLostBetweenChambers();
};

void tst_QuartersDataSets::baseDateRule_data()
{
    QTest::addColumn<QVariant>("exit");
    QTest::addColumn<bool>("counted");
    const double base = F::Day + 2;
    QTest::newRow("no exit") << QVariant() << true;
    QTest::newRow("left before the base date") << QVariant(base - 0.5) << false;
    QTest::newRow("left at 23:59:59 of the base date") << QVariant(base + 86399.0 / 86400) << false;
    QTest::newRow("left at midnight after the base date") << QVariant(base + 1) << true;
}

void tst_QuartersDataSets::baseDateRule()
{
    QFETCH(QVariant, exit);
    QFETCH(bool, counted);
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(7).chamber(1).typing(1));
    F::Quarter q = F::Quarter(1, 1).banda(1);
    if (exit.isValid())
        q.saida(exit.toDouble());
    plant.add(q);
    QuartersDataSets ds(plant.connection());
    QCOMPARE(carcassRows(ds, 1, run()), counted ? QStringList {"A:7:MI:1/0/0"} : QStringList {});
    if (counted)
        QCOMPARE(ds.cds_classificado.fieldByName("TOTAL_CAMARA").asInteger(), 1);
}

void tst_QuartersDataSets::sidesWithoutBandSplit()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.typing(2);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1).typingB(2));
    plant.sixQuarters(1, 1);
    plant.anomaly(1, 1, "AB"); // counted: the side argument is "AB"
    plant.anomaly(2, 1, "A"); // not counted
    QuartersDataSets ds(plant.connection());
    // one carcass, quarters of sides 1 and 2: an "A" and a "B" row, both
    // from the side A half
    QCOMPARE(carcassRows(ds, 1, run()), QStringList({"A:1:MI:1/1/1", "B:1:MI:1/1/1"}));
    db::DataSet &c = ds.cds_classificado;
    for (c.first(); !c.eof(); c.next()) {
        QCOMPARE(c.fieldByName("QTDE_ANOMALIAS").asInteger(), 1);
        QCOMPARE(c.fieldByName("TOTAL_CAMARA").asInteger(), 2);
    }
}

void tst_QuartersDataSets::sidesWithBandSplit()
{
    F plant;
    plant.bandSplit(1, 1);
    plant.chamber(1, 101);
    for (int t = 1; t <= 6; ++t)
        plant.typing(t);
    // a quarter with no side, carcass typed on side B: counted under A and B
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1).typingB(2));
    plant.add(F::Quarter(1, 1));
    // no quarters, no side B typing: A only
    plant.add(F::Carcass(2).sequencia(2).chamber(1).typing(3));
    // no quarters, side B typed: A and B
    plant.add(F::Carcass(3).sequencia(3).chamber(1).typing(4).typingB(5));
    // quarters of sides 1 and 2 go to their own side
    plant.add(F::Carcass(4).sequencia(4).chamber(1).typing(6).typingB(6));
    plant.add(F::Quarter(41, 4).banda(1));
    plant.add(F::Quarter(42, 4).tipoPeca(3).banda(2));
    plant.anomaly(1, 4, "B");
    QuartersDataSets ds(plant.connection());
    QCOMPARE(carcassRows(ds, 1, run()),
             QStringList({"A:1:MI:1/0/0", "B:1:MI:1/0/0", "A:2:MI:0/0/0", "A:3:MI:0/0/0",
                          "B:3:MI:0/0/0", "A:4:MI:1/0/0", "B:4:MI:0/0/1"}));
    db::DataSet &c = ds.cds_classificado;
    c.last();
    QCOMPARE(c.fieldByName("QTDE_ANOMALIAS").asInteger(), 1); // side B's own anomaly
    c.prior();
    QCOMPARE(c.fieldByName("QTDE_ANOMALIAS").asInteger(), 0);
}

void tst_QuartersDataSets::reversedQuartersAndRenderingTypingsDropped()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.typing(2, 1); // rendering plant
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.add(F::Quarter(11, 1).banda(1).estornado());
    plant.add(F::Quarter(12, 1).tipoPeca(3).banda(1));
    plant.add(F::Carcass(2).sequencia(2).chamber(1).typing(1));
    plant.add(F::Quarter(21, 2).banda(1).estornado());
    plant.add(F::Carcass(3).sequencia(3).chamber(1).typing(2));
    plant.add(F::Quarter(31, 3).banda(1));
    QuartersDataSets ds(plant.connection());
    QCOMPARE(carcassRows(ds, 1, run()), QStringList({"A:1:MI:0/0/1"}));
}

void tst_QuartersDataSets::effectiveDestination_data()
{
    QTest::addColumn<int>("entryLot");
    QTest::addColumn<int>("finalOrigin");
    QTest::addColumn<QString>("code");
    // the lot's own destination is MI
    QTest::newRow("entry lot's origin first") << F::UE << F::CHINA << "UE";
    QTest::newRow("else the carcass's final origin") << 0 << F::CHINA << "CHINA";
    QTest::newRow("else the lot's destination") << 0 << 0 << "MI";
}

void tst_QuartersDataSets::effectiveDestination()
{
    QFETCH(int, entryLot);
    QFETCH(int, finalOrigin);
    QFETCH(QString, code);
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    F::Carcass c = F::Carcass(1).sequencia(1).chamber(1).typing(1);
    if (finalOrigin)
        c.procedenciaFinal(finalOrigin);
    plant.add(c);
    F::Quarter q = F::Quarter(1, 1).banda(1);
    if (entryLot)
        q.procedencia(entryLot);
    plant.add(q);
    QuartersDataSets ds(plant.connection());
    QCOMPARE(carcassRows(ds, 1, run()), QStringList {"A:1:" + code + ":1/0/0"});
}

void tst_QuartersDataSets::destinationAndPieceFilters()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.sixQuarters(1, 10);
    plant.add(
        F::Carcass(2).sequencia(2).chamber(1).typing(1).resultado("EX").procedenciaFinal(F::UE));
    plant.sixQuarters(2, 20);
    plant.filterKey(3, Value::fromString("UE"));
    plant.filterKey(6, Value::fromUInt8(1));
    plant.filterKey(6, Value::fromUInt8(3));
    QuartersDataSets ds(plant.connection());

    // keys written but flags off: nothing filtered
    QCOMPARE(carcassRows(ds, 1, run(0, 0)),
             QStringList({"A:1:MI:1/1/1", "B:1:MI:1/1/1", "A:2:UE:1/1/1", "B:2:UE:1/1/1"}));
    QCOMPARE(carcassRows(ds, 1, run(1, 0)), QStringList({"A:2:UE:1/1/1", "B:2:UE:1/1/1"}));
    QCOMPARE(carcassRows(ds, 1, run(0, 1)),
             QStringList({"A:1:MI:1/0/1", "B:1:MI:1/0/1", "A:2:UE:1/0/1", "B:2:UE:1/0/1"}));
    QCOMPARE(carcassRows(ds, 1, run(1, 1)), QStringList({"A:2:UE:1/0/1", "B:2:UE:1/0/1"}));

    ds.openResumo(run(1, 1));
    QCOMPARE(column(ds.cds_Resumo, "CLASSIFICACAO_RASTREABILIDADE"), QStringList({"UE", "UE"}));
    // per side: the hindquarter and the forequarter
    QCOMPARE(column(ds.cds_Resumo, "TOTAL_CAMARA"), QStringList({"2", "2"}));
}

void tst_QuartersDataSets::chamberListAndItsHeaderText()
{
    F plant;
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.chamber(3, 103, "C", 0); // inactive
    plant.chamber(4, 104, "E"); // not a carcass chamber
    plant.typing(1);
    for (int i = 1; i <= 4; ++i) {
        plant.add(F::Carcass(i).sequencia(i).chamber(i).typing(1));
        plant.add(F::Quarter(i, i).banda(1));
    }
    QuartersDataSets ds(plant.connection());
    ds.openRelatorio(run());
    QCOMPARE(column(ds.cds_Relatorio, "CAMARA"),
             QStringList({"101 - Câmara 101", "102 - Câmara 102"}));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DESCRICAOFILTROCAMARA").asString(), QString("<Todas>"));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DESCRICAO_LINHA").asString(),
             QString("10 - Abate Bovinos"));
    QCOMPARE(ds.cds_Relatorio.fieldByName("SIF").asString(),
             QString("Serviço de Inspeção Federal - 1234 - Cuiabá-MT"));
    QCOMPARE(ds.cds_Relatorio.fieldByName("USUARIO").asString(), QString("FIXTURE"));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DATA_BASE").value(), Value::fromDateTime(F::Day + 2));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DATA_ABATE").value(), Value::fromDateTime(F::Day));

    plant.filterKey(1, Value::fromInt32(102));
    ds.openRelatorio(run());
    QCOMPARE(column(ds.cds_Relatorio, "NUMERO_CAMARA"), QStringList({"102"}));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DESCRICAOFILTROCAMARA").asString(), QString("102"));

    // the summary covers every active carcass chamber whatever was chosen
    ds.openResumo(run());
    QCOMPARE(column(ds.cds_Resumo, "CAMARA"),
             QStringList({"101 - Câmara 101", "102 - Câmara 102"}));

    // the chosen codes are joined and cut to 160 characters
    for (int code = 200; code < 250; ++code)
        plant.filterKey(1, Value::fromInt32(code));
    ds.openRelatorio(run());
    const QString text = ds.cds_Relatorio.fieldByName("DESCRICAOFILTROCAMARA").asString();
    QCOMPARE(text.size(), 160);
    QVERIFY(text.contains("102"));
    QVERIFY(text.contains("200,201"));
}

void tst_QuartersDataSets::openingRecordsAndChambersThatEmptied()
{
    F plant;
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    plant.opening(1, 1, F::Day + 0.25, F::Day + 0.75, 1);
    plant.opening(2, 1, F::Day + 0.8, F::Day + 0.9, 0);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1).resultado("EX"));
    plant.add(F::Quarter(1, 1).banda(1));
    // every quarter of chamber 2 left before the base date
    plant.add(F::Carcass(2).sequencia(2).chamber(2).typing(1).resultado("EX"));
    plant.add(F::Quarter(2, 2).banda(1).saida(F::Day + 1));
    QuartersDataSets ds(plant.connection());
    ds.openRelatorio(run());
    // two opening records: two rows for chamber 1, by closing time
    QCOMPARE(column(ds.cds_Relatorio, "ID_HISTORICO_ABERTURA_CAMARA"), QStringList({"1", "2", ""}));
    QCOMPARE(column(ds.cds_Relatorio, "DESC_MATURACAO"),
             QStringList({"MATURAÇÃO", "SEM MATURAÇÃO", "SEM MATURAÇÃO"}));
    ds.cds_Relatorio.first();
    QCOMPARE(ds.cds_Relatorio.fieldByName("DATA_FECHAMENTO_CAMARA").value(),
             Value::fromDateTime(F::Day + 0.75));
    QCOMPARE(ds.cds_Relatorio.fieldByName("DATA_ABERTURA_CAMARA").dataType(),
             db::DataType::DateTime);
    // no opening record: no dates, and the chamber orders by the clock
    ds.cds_Relatorio.last();
    QVERIFY(ds.cds_Relatorio.fieldByName("DATA_FECHAMENTO_CAMARA").isNull());
    QVERIFY(!ds.cds_Relatorio.fieldByName("DATA").isNull());

    // chamber 2 keeps its row; its carcass list is empty, its traced lot stays
    ds.openChamber(run());
    QCOMPARE(ds.cds_classificado.recordCount(), 0);
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"1"}));
}

void tst_QuartersDataSets::summaryTotals()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.sixQuarters(1, 10);
    plant.add(F::Carcass(2).sequencia(2).chamber(1).typing(1));
    plant.sixQuarters(2, 20);
    plant.anomaly(1, 2, "AB");
    QuartersDataSets ds(plant.connection());
    ds.openResumo(run());
    int total = 0, disqualified = 0;
    for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next()) {
        total += ds.cds_Resumo.fieldByName("TOTAL_CAMARA").asInteger();
        disqualified += ds.cds_Resumo.fieldByName("DESCLASSIFICADOS").asInteger();
    }
    QCOMPARE(total, 12);
    QCOMPARE(disqualified, 6); // the pieces of the carcass with an anomaly
}

// The embedded database lets a text into a number column, as the server
// never would; such a quantity used to count as 0 and the totals came out
// short without a word.
void tst_QuartersDataSets::aWordInAQuantityStopsTheRun()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.sixQuarters(1, 10);
    plant.exec("UPDATE KORVA_PCP.LOTE_ENTRADA SET QUANTIDADE = 'dez' WHERE ID_LOTE_ENTRADA = "
               "(SELECT MIN(ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA)");
    QuartersDataSets ds(plant.connection());
    r120::test::expectThrow<db::DatabaseError>([&] { ds.openResumo(run()); }, "ORA-01722");
    QVERIFY(!plant.connection().inSnapshot());
    r120::test::expectThrow<db::DatabaseError>(
        [&] {
            ds.openRelatorio(run());
            ds.openChamber(run());
        },
        "ORA-01722");
}

void tst_QuartersDataSets::tracedLots()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    for (int lot = 2; lot <= 10; ++lot) {
        plant.lot(lot, lot, F::MI);
        plant.add(F::Carcass(lot).sequencia(lot).lot(lot).chamber(1).typing(1).resultado("EX"));
        plant.add(F::Quarter(lot, lot).banda(1));
    }
    plant.add(F::Carcass(11).sequencia(11).chamber(1).typing(1).resultado(
        "MI")); // lot 1: no 'EX' carcass
    plant.add(F::Quarter(11, 11).banda(1));
    QuartersDataSets ds(plant.connection());
    ds.openRelatorio(run());
    ds.openChamber(run());
    QCOMPARE(column(ds.cds_lotes, "LOTE"),
             QStringList({"2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

void tst_QuartersDataSets::legendByPriorityOnce()
{
    F plant;
    for (const char *code : {"MI", "UE", "MI", "CHINA"})
        plant.filterKey(5, Value::fromString(code));
    QuartersDataSets ds(plant.connection());
    ds.openLegenda();
    QCOMPARE(column(ds.cds_Legenda, "SIGLA"), QStringList({"UE", "CHINA", "MI"}));
    QCOMPARE(column(ds.cds_Legenda, "DESCRICAO").at(0), QString("União Europeia"));
}

void tst_QuartersDataSets::productionLines()
{
    F plant;
    plant.exec(
        "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
        "ATIVA, TIPO_PROCESSO) VALUES (30, 1, 'Inativa', 0, 'M')");
    plant.exec(
        "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
        "ATIVA, TIPO_PROCESSO) VALUES (40, 1, 'Desossa', 1, 'D')");
    QuartersDataSets ds(plant.connection());
    ds.openLinhaProducao();
    // the user may work only for company 1
    QCOMPARE(column(ds.cds_LinhaProducao, "ID_LINHA_PRODUCAO"), QStringList({"10"}));
    QCOMPARE(ds.cds_LinhaProducao.field(0).fieldName(), QString("ID_LINHA_PRODUCAO"));

    r120::devdb::Accounts::setUser(plant.path(), "FIXTURE", "fixture-pw", {1, 2});
    plant.connection().close();
    plant.setCompany(2);
    ds.openLinhaProducao();
    // the session company's lines first
    QCOMPARE(column(ds.cds_LinhaProducao, "ID_LINHA_PRODUCAO"), QStringList({"20", "10"}));
    QCOMPARE(column(ds.cds_LinhaProducao, "CAMPO_ORDEM"), QStringList({"1", "2"}));
}

void tst_QuartersDataSets::printOption()
{
    F plant;
    QuartersDataSets ds(plant.connection());
    QVERIFY(!ds.readPrintOption(1)); // no parameters row
    plant.exec("INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, DATA_EMISSAO_RELATORIO) "
               "VALUES (1, 1)");
    plant.exec("INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, DATA_EMISSAO_RELATORIO) "
               "VALUES (2, NULL)");
    QVERIFY(ds.readPrintOption(1));
    QVERIFY(!ds.readPrintOption(2));
}

void tst_QuartersDataSets::badInputNeverShowsOtherRows()
{
    F plant;
    plant.chamber(1, 101);
    plant.typing(1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.add(F::Quarter(1, 1).banda(1));
    QuartersDataSets ds(plant.connection());
    RunFilters f = run();
    f.panel.dataAbate.reset(); // an empty date box
    ds.openRelatorio(f);
    QCOMPARE(ds.cds_Relatorio.recordCount(), 0);
    f = run();
    f.panel.linhaProducao = 20; // another company's line
    ds.openRelatorio(f);
    QCOMPARE(ds.cds_Relatorio.recordCount(), 0);
    ds.openResumo(f);
    QCOMPARE(ds.cds_Resumo.recordCount(), 0);
    f = run();
    f.panel.dataBase.reset(); // no base date: only quarters that never left count
    ds.openRelatorio(run());
    ds.openChamber(f);
    QCOMPARE(ds.cds_classificado.recordCount(), 1);
}

namespace {

// Two chambers: chamber 1 holds lots 2 and 4, chamber 2 lot 3; in chamber 1
// the carcass of lot 4 is slaughtered first, on side A, and the one of lot 2
// on side B.
void twoChambers(F &plant)
{
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    for (int lot = 2; lot <= 4; ++lot)
        plant.lot(lot, lot, F::MI);
    plant.add(F::Carcass(1).sequencia(2).lot(2).chamber(1).typing(1).resultado("EX"));
    plant.add(F::Quarter(1, 1).banda(2));
    plant.add(F::Carcass(2).sequencia(1).lot(4).chamber(1).typing(1).resultado("EX"));
    plant.add(F::Quarter(2, 2).banda(1));
    plant.add(F::Carcass(3).sequencia(3).lot(3).chamber(2).typing(1).resultado("EX"));
    plant.add(F::Quarter(3, 3).banda(1));
}

// "BANDA:SEQ" of carcass rows as carcassRows() gives them.
QStringList sidesAndSequences(const QStringList &rows)
{
    QStringList out;
    for (const QString &row : rows)
        out << row.section(':', 0, 1);
    return out;
}

} // namespace

// Each chamber's lots and carcasses come from one read for the run: a
// chamber opened again (its header repeated on a new page) shows the same
// rows without asking the server, and the next run reads the plant again.
void tst_QuartersDataSets::chambersServedFromOneReadPerRun()
{
    F plant;
    twoChambers(plant);
    QuartersDataSets ds(plant.connection());
    int statements = 0;
    plant.connection().setStatementMonitor([&statements](const QString &) { ++statements; });
    QStringList rows;
    R120_CHECK(rows = carcassRows(ds, 1, run()));
    QCOMPARE(sidesAndSequences(rows), QStringList({"B:2", "A:1"}));
    QCOMPARE(ds.cds_classificado.fieldByName("TOTAL_CAMARA").asInteger(), 2);
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"2", "4"}));
    QCOMPARE(statements, 3); // chambers, lots, carcasses
    ds.cds_Relatorio.last();
    R120_CHECK(ds.openChamber(run()));
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"3"}));
    QCOMPARE(ds.cds_classificado.recordCount(), 1);
    QCOMPARE(ds.cds_classificado.fieldByName("TOTAL_CAMARA").asInteger(), 1);
    QCOMPARE(statements, 3);

    // Carcass 3 moves to chamber 1: the next run sees it there.
    plant.exec("UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = (SELECT "
               "ID_ENDERECO_ALMOXARIFADO FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
               "1) WHERE ID_REGISTRO_ABATE = 3");
    plant.connection().setStatementMonitor(nullptr);
    R120_CHECK(rows = carcassRows(ds, 1, run()));
    QCOMPARE(sidesAndSequences(rows), QStringList({"B:2", "A:3", "A:1"}));
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"2", "3", "4"}));
    QCOMPARE(ds.cds_Relatorio.recordCount(), 1);
}

void tst_QuartersDataSets::rowsOutOfOrderFailTheRun_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("order"); // the ORDER BY line as wrongly edited
    const QString carcasses = " ORDER BY X.ID_CAMARA, X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA";
    QTest::newRow("carcasses without ORDER BY") << carcasses << QString();
    QTest::newRow("carcasses by slaughter sequence")
        << carcasses << QString(" ORDER BY X.SEQUENCIA_ABATE");
    QTest::newRow("carcasses, chambers interleaved")
        << carcasses << QString(" ORDER BY X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA");
    QTest::newRow("lots, chambers interleaved")
        << QString(" ORDER BY ID_CAMARA, LOTE") << QString(" ORDER BY LOTE");
}

// A statement whose ORDER BY a wrong edit lost or changed gives rows the
// report cannot serve chamber by chamber: the run fails with a clear error
// rather than print a chamber twice, in part or out of order.
void tst_QuartersDataSets::rowsOutOfOrderFailTheRun()
{
    QFETCH(QString, statement);
    QFETCH(QString, order);
    F plant;
    twoChambers(plant);
    QuartersDataSets ds(plant.connection());
    const bool lots = !statement.contains("X.");
    db::Query &q = lots ? ds.Q_Lotes : ds.Q_Classificado;
    QStringList lines = q.sql();
    QVERIFY(lines.removeAll(statement) == 1);
    if (!order.isEmpty())
        lines << order;
    q.setSql(lines);
    R120_CHECK(ds.openRelatorio(run()));
    const auto e = r120::test::expectThrow<db::DatabaseError>([&] { ds.openChamber(run()); },
                                                              "fora de ordem");
    if (!e)
        return;
    QVERIFY2(e->message().contains(lots ? "Q_Lotes" : "Q_Classificado"), qPrintable(e->message()));
    QVERIFY(!plant.connection().inSnapshot());
}

namespace {

// Carcass ids of the chamber on the current chamber row, opened now.
QStringList openedCarcasses(QuartersDataSets &ds)
{
    ds.openChamber(run());
    return column(ds.cds_classificado, "SEQUENCIA_ABATE");
}

// `count` carcasses of one lot in one chamber, from `firstId` on, one
// quarter each.
void manyCarcasses(F &plant, int firstId, int count, int lot, int chamber)
{
    for (int id = firstId; id < firstId + count; ++id) {
        plant.add(F::Carcass(id).sequencia(id).lot(lot).chamber(chamber).typing(1).resultado("EX"));
        plant.add(F::Quarter(id, id).banda(1));
    }
}

// Two chambers whose carcasses, taken by lot, come as: one of chamber 1,
// 600 of chamber 2, one of chamber 1 again.
void chamberOneAroundChamberTwo(F &plant)
{
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    for (int lot = 2; lot <= 4; ++lot)
        plant.lot(lot, lot, F::MI);
    manyCarcasses(plant, 1, 1, 2, 1);
    manyCarcasses(plant, 2, 600, 3, 2);
    manyCarcasses(plant, 602, 1, 4, 1);
}

// The carcass statement with its ORDER BY wrongly edited to the lots only;
// false when the statement has no such line.
bool carcassesByLot(QuartersDataSets &ds)
{
    QStringList lines = ds.Q_Classificado.sql();
    if (lines.removeAll(" ORDER BY X.ID_CAMARA, X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA") != 1)
        return false;
    lines << " ORDER BY X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA";
    ds.Q_Classificado.setSql(lines);
    return true;
}

} // namespace

// The chamber list orders by the chambers' numbers, the lots and carcasses
// by their identities: a chamber listed before one whose rows come first
// still gets its rows, from the one read of the run, and a chamber opened
// again after another was served reads the run's rows again.
void tst_QuartersDataSets::chamberListInAnotherOrderThanTheRows()
{
    F plant;
    plant.chamber(1, 102);
    plant.chamber(2, 101);
    plant.typing(1);
    for (int lot = 2; lot <= 3; ++lot)
        plant.lot(lot, lot, F::MI);
    plant.add(F::Carcass(1).sequencia(1).lot(2).chamber(1).typing(1).resultado("EX"));
    plant.add(F::Quarter(1, 1).banda(1));
    plant.add(F::Carcass(2).sequencia(2).lot(2).chamber(1).typing(1).resultado("EX"));
    plant.add(F::Quarter(2, 2).banda(1));
    plant.add(F::Carcass(3).sequencia(3).lot(3).chamber(2).typing(1).resultado("EX"));
    plant.add(F::Quarter(3, 3).banda(1));
    QuartersDataSets ds(plant.connection());
    int statements = 0;
    plant.connection().setStatementMonitor([&statements](const QString &) { ++statements; });
    R120_CHECK(ds.beginRun());
    R120_CHECK(ds.openRelatorio(run()));
    QCOMPARE(column(ds.cds_Relatorio, "ID_CAMARA"), QStringList({"2", "1"}));
    QStringList rows;
    ds.cds_Relatorio.first();
    R120_CHECK(rows = openedCarcasses(ds));
    QCOMPARE(rows, QStringList({"3"}));
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"3"}));
    ds.cds_Relatorio.next();
    R120_CHECK(rows = openedCarcasses(ds));
    QCOMPARE(rows, QStringList({"1", "2"}));
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"2"}));
    const int oneRead = statements;
    // the first chamber again (its page printed again): read again
    ds.cds_Relatorio.first();
    R120_CHECK(rows = openedCarcasses(ds));
    QCOMPARE(rows, QStringList({"3"}));
    QCOMPARE(column(ds.cds_lotes, "LOTE"), QStringList({"3"}));
    QCOMPARE(statements, oneRead + 2);
    // and the second one after it, from that read
    ds.cds_Relatorio.next();
    R120_CHECK(rows = openedCarcasses(ds));
    QCOMPARE(rows, QStringList({"1", "2"}));
    QCOMPARE(statements, oneRead + 2);
    R120_CHECK(ds.openResumo(run()));
    R120_CHECK(ds.openLegenda());
    QVERIFY(!plant.connection().inSnapshot());
}

// Rows out of order that arrive only after the first chamber was served
// (past the first fetch) still fail the run before it ends.
void tst_QuartersDataSets::rowsOutOfOrderPastTheFirstBatchFailTheRun()
{
    F plant;
    chamberOneAroundChamberTwo(plant);
    QuartersDataSets ds(plant.connection());
    QVERIFY(carcassesByLot(ds));
    const auto e = r120::test::expectThrow<db::DatabaseError>(
        [&] {
            ds.beginRun();
            ds.openRelatorio(run());
            for (ds.cds_Relatorio.first(); !ds.cds_Relatorio.eof(); ds.cds_Relatorio.next())
                ds.openChamber(run());
            ds.openResumo(run());
            ds.openLegenda();
        },
        "fora de ordem");
    if (!e)
        return;
    QVERIFY2(e->message().contains("Q_Classificado"), qPrintable(e->message()));
    QVERIFY(!plant.connection().inSnapshot());
}

// Rows out of order past the last chamber the report asks for (a chamber's
// rows that come again after those of a chamber it did not open) fail the
// run at its end, before the report is done.
void tst_QuartersDataSets::rowsOutOfOrderAfterTheLastChamberFailTheRun()
{
    F plant;
    chamberOneAroundChamberTwo(plant);
    QuartersDataSets ds(plant.connection());
    QVERIFY(carcassesByLot(ds));
    R120_CHECK(ds.beginRun());
    R120_CHECK(ds.openRelatorio(run()));
    ds.cds_Relatorio.first();
    QCOMPARE(ds.cds_Relatorio.fieldByName("ID_CAMARA").asInteger(), 1);
    R120_CHECK(ds.openChamber(run())); // chamber 2 is never opened
    R120_CHECK(ds.openResumo(run()));
    const auto e
        = r120::test::expectThrow<db::DatabaseError>([&] { ds.openLegenda(); }, "fora de ordem");
    if (!e)
        return;
    QVERIFY2(e->message().contains("Q_Classificado"), qPrintable(e->message()));
    QVERIFY(!plant.connection().inSnapshot());
}

// The link to the server lost between two chambers, while the run's rows
// are still being read: one clear error, and the next run reads the plant
// again.
void tst_QuartersDataSets::connectionLostBetweenChambers()
{
    F plant;
    plant.chamber(1, 101);
    plant.chamber(2, 102);
    plant.typing(1);
    for (int lot = 2; lot <= 3; ++lot)
        plant.lot(lot, lot, F::MI);
    manyCarcasses(plant, 1, 1, 2, 1);
    manyCarcasses(plant, 2, 1200, 3, 2);
    QuartersDataSets ds(plant.connection());
    R120_CHECK(ds.beginRun());
    R120_CHECK(ds.openRelatorio(run()));
    ds.cds_Relatorio.first();
    QStringList rows;
    R120_CHECK(rows = openedCarcasses(ds));
    QCOMPARE(rows, QStringList({"1"}));
    plant.connection().close(); // what a lost link leaves
    ds.cds_Relatorio.next();
    const auto e = r120::test::expectThrow<db::DatabaseError>([&] { ds.openChamber(run()); });
    if (!e)
        return;
    QVERIFY2(e->category() == db::ErrorCategory::Connection, qPrintable(e->message()));
    QVERIFY(!plant.connection().inSnapshot());

    R120_CHECK(ds.beginRun());
    R120_CHECK(ds.openRelatorio(run()));
    ds.cds_Relatorio.last();
    R120_CHECK(ds.openChamber(run()));
    QCOMPARE(ds.cds_classificado.recordCount(), 1200);
    R120_CHECK(ds.openLegenda());
}

void tst_QuartersDataSets::sameRowsWithoutTheDayIndex_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("baseDays"); // base date, days after the slaughter
    QTest::newRow("sides classified apart") << 1 << 1;
    QTest::newRow("whole carcasses") << 4 << 2;
    QTest::newRow("base date on the slaughter day") << 1 << 0;
}

// A database written before a chamber's carcasses were indexed by day on
// either side's address (an older demo-db) gives the same rows, in the same
// order, by another plan.
void tst_QuartersDataSets::sameRowsWithoutTheDayIndex()
{
    QFETCH(int, line);
    QFETCH(int, baseDays);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    devdb::DemoPlantOptions options;
    options.headPerDay = 80;
    options.chambers = 3;
    options.days = 2;
    options.password = "demo-pw";
    options.rolePassword = "role-pw";
    const devdb::DemoPlantSummary summary = devdb::createDemoPlant(dir.path(), options);
    RunFilters f;
    f.panel.linhaProducao = line;
    f.panel.dataAbate = db::datetime::fromDate(summary.days.first().date);
    f.panel.dataBase = *f.panel.dataAbate + baseDays;

    const QStringList withIndexes = wholeReport(dir.path(), f);
    QVERIFY(withIndexes.size() > 20);
    QVERIFY(withIndexes.filter("error:").isEmpty());
    QVERIFY(devdbtest::execOnFile(dir.path(), "KORVA_PEC",
                                  "DROP INDEX REGISTRO_ABATE_ENDERECO;"
                                  "CREATE INDEX REGISTRO_ABATE_ENDERECO ON REGISTRO_ABATE "
                                  "(ID_ENDERECO_ALMOXARIFADO);"
                                  "DROP INDEX REGISTRO_ABATE_ENDERECO_B;"
                                  "CREATE INDEX REGISTRO_ABATE_ENDERECO_B ON REGISTRO_ABATE "
                                  "(ID_ENDERECO_ALMOXARIFADO_B);"));
    QCOMPARE(wholeReport(dir.path(), f), withIndexes);
}

QTEST_GUILESS_MAIN(tst_QuartersDataSets)
#include "tst_quartersdatasets.moc"
