// The run's snapshot ends with its generation, however the generation ends:
// a preview closed after the first chamber lets the window's later
// statements (pickers, filter keys) read the plant as it then stands. And
// the legend's filter key goes to the server in one array execution, a row
// per summary row.

#include "BusiestDayPanel.h"
#include "forms/U_Preview7.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Generator.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersRun.h"
#include "support/Checks.h"
#include "support/PlantFixture.h"

#include <QApplication>
#include <QtTest>
#include <memory>

using namespace r120;
using namespace r120::quarters;
using F = PlantFixture;

namespace {

// Three chambers, each on its own page, each with a carcass in stock; the
// summary has a row per chamber and destination (two of them MI).
void threeChambers(F &plant)
{
    plant.typing(1);
    for (int c = 1; c <= 3; ++c) {
        plant.chamber(c, 100 + c);
        plant.opening(c, c, F::Day + 0.25, F::Day + 0.75, 1);
        auto carcass = F::Carcass(c).sequencia(c).chamber(c).typing(1);
        if (c == 2)
            carcass.procedenciaFinal(F::CHINA);
        plant.add(carcass);
        plant.sixQuarters(c, 10 * c);
    }
}

// A change another session commits: chamber 3's description.
void renameElsewhere(F &plant, const QString &name)
{
    db::Connection other;
    other.setDatabase(plant.setting());
    other.setUserName(plant.account().user);
    other.setPassword(plant.account().password);
    db::Query q(other);
    q.setSql("UPDATE KORVA_MAT.CAMARA SET DESCRICAO = :d WHERE ID_CAMARA = 3");
    q.paramByName("d").setAsString(name);
    q.execute();
}

// What a picker on the window's connection reads of chamber 3.
QString descriptionSeen(F &plant)
{
    db::Query q(plant.connection());
    q.setSql("SELECT DESCRICAO FROM KORVA_MAT.CAMARA WHERE ID_CAMARA = 3");
    return q.fetchAll().rows.at(0).at(0).toString();
}

} // namespace

class tst_RunSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void previewClosedAfterTheFirstChamber();
    void generationDroppedAfterTheFirstChamber();
    void legendInOneArrayExecution();
};

void tst_RunSnapshot::previewClosedAfterTheFirstChamber()
{
    F plant;
    threeChambers(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    QVERIFY(plant.connection().inSnapshot());

    forms::TCF_Preview7 preview;
    int chambers = 0;
    run.report().setChamberOpened([&] {
        if (++chambers == 1)
            preview.close();
    });
    R120_CHECK(preview.Execute(run.report().ppRel()));
    QVERIFY(preview.executed());
    // the page being made is finished (the next chamber's header may be
    // prepared for it); the last chamber and the summary are never read
    QVERIFY2(chambers < 3, qPrintable(QString::number(chambers)));
    QVERIFY(!ds.cds_Resumo.isOpen());
    QVERIFY(!plant.connection().inSnapshot());

    R120_CHECK(renameElsewhere(plant, "Câmara Nova"));
    QString seen;
    R120_CHECK(seen = descriptionSeen(plant));
    QCOMPARE(seen, QString("Câmara Nova"));
}

// A generation given up without a viewer (its generator let go): the same.
void tst_RunSnapshot::generationDroppedAfterTheFirstChamber()
{
    F plant;
    threeChambers(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    int chambers = 0;
    run.report().setChamberOpened([&] { ++chambers; });
    {
        std::unique_ptr<report::Generator> generator = run.generator();
        while (chambers == 0) {
            bool more = false;
            R120_CHECK(more = generator->step());
            QVERIFY(more);
        }
        QVERIFY(plant.connection().inSnapshot());
    }
    QVERIFY(!plant.connection().inSnapshot());
    R120_CHECK(renameElsewhere(plant, "Câmara Três"));
    QString seen;
    R120_CHECK(seen = descriptionSeen(plant));
    QCOMPARE(seen, QString("Câmara Três"));

    // the next run reads from its own snapshot again, to the legend
    R120_CHECK(run.prepare(busiestDayPanel()));
    QVERIFY(plant.connection().inSnapshot());
    R120_CHECK(run.generate());
    QVERIFY(!plant.connection().inSnapshot());
}

void tst_RunSnapshot::legendInOneArrayExecution()
{
    F plant;
    threeChambers(plant);
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(busiestDayPanel()));
    R120_CHECK(run.generate());
    QStringList sent;
    plant.connection().setStatementMonitor([&sent](const QString &sql) { sent << sql; });
    R120_CHECK(run.report().CarregarLegenda());
    plant.connection().setStatementMonitor(nullptr);
    // the key's delete and one insert for every summary row
    QCOMPARE(sent.size(), 2);
    QVERIFY2(sent.at(0).startsWith("DELETE KORVA.CLAUSULA_IN"), qPrintable(sent.at(0)));
    QVERIFY2(sent.at(1).startsWith("INSERT INTO KORVA.CLAUSULA_IN"), qPrintable(sent.at(1)));

    QStringList expected;
    for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next())
        expected << ds.cds_Resumo.fieldByName("CLASSIFICACAO_RASTREABILIDADE").asString();
    expected.sort();
    QVERIFY(expected.size() >= 3);
    QVERIFY(expected.count("MI") >= 2); // a code used again: a row again
    db::Query q(plant.connection());
    q.setSql("SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 5 ORDER BY 1");
    QStringList written;
    R120_CHECK([&] {
        for (const auto &row : q.fetchAll().rows)
            written << row.front().toString();
    }());
    QCOMPARE(written, expected);
}

QTEST_MAIN(tst_RunSnapshot)
#include "tst_runsnapshot.moc"
