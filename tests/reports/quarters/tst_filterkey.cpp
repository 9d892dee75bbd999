// The filter table's keys: the numbers the report's statements read are
// those the run and the report write, and those the table has always held
// (the suite's other reports share the table).

#include "BusiestDayPanel.h"
#include "platform/db/Query.h"
#include "reports/quarters/run/FilterKey.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersRun.h"
#include "reports/quarters/run/QuartersSql.h"
#include "support/Checks.h"
#include "support/PlantFixture.h"

#include <QtTest>

using namespace r120;
using namespace r120::quarters;
using F = PlantFixture;

Q_DECLARE_METATYPE(r120::quarters::FilterKey)

namespace {

// Every key's rows in the filter table, as "NUMERO" or 'CARACTER', sorted.
QStringList storedValues(F &plant, int number)
{
    db::Query q(plant.connection());
    q.setSql("SELECT NUMERO, CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = :k");
    q.paramByName("k").setAsInteger(number);
    QStringList values;
    for (const auto &row : q.fetchAll().rows)
        values << (row.at(1).isNull() ? QString::number(row.at(0).toInt())
                                      : "'" + row.at(1).toString() + "'");
    values.sort();
    return values;
}

} // namespace

class tst_FilterKey : public QObject
{
    Q_OBJECT
private slots:
    void statementsRead_data();
    void statementsRead();
    void runWrites_data();
    void runWrites();
};

void tst_FilterKey::statementsRead_data()
{
    QTest::addColumn<FilterKey>("key");
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<QString>("condition"); // with the number the table holds
    QTest::newRow("chambers of the list")
        << FilterKey::Camaras << sql::relatorio() << "CI.CHAVE = 1";
    QTest::newRow("chambers in the heading")
        << FilterKey::Camaras << sql::relatorio() << "CF.CHAVE = 1";
    QTest::newRow("chambers of the carcasses")
        << FilterKey::Camaras << sql::classificado() << "CK.CHAVE = 1";
    QTest::newRow("chambers the picker leaves out")
        << FilterKey::Camaras << sql::camaraPicker() << "CI.CHAVE = 1";
    QTest::newRow("destinations of the carcasses")
        << FilterKey::Destinos << sql::classificado() << "CP.CHAVE = 3";
    QTest::newRow("destinations the picker leaves out")
        << FilterKey::Destinos << sql::destinoPicker() << "ci.chave = 3";
    QTest::newRow("codes of the legend") << FilterKey::Legenda << sql::legenda() << "CL.CHAVE = 5";
    QTest::newRow("piece types of the carcasses")
        << FilterKey::TipoPeca << sql::classificado() << "CT.CHAVE = 6";
    QTest::newRow("piece types of the summary")
        << FilterKey::TipoPeca << sql::resumo() << "CT.CHAVE = 6";
}

void tst_FilterKey::statementsRead()
{
    QFETCH(FilterKey, key);
    QFETCH(QStringList, statement);
    QFETCH(QString, condition);
    const QString text = statement.join('\n');
    QVERIFY2(text.contains(condition), qPrintable(text));
    QVERIFY(condition.endsWith(" = " + QString::number(keyNumber(key))));
}

void tst_FilterKey::runWrites_data()
{
    QTest::addColumn<FilterKey>("key");
    QTest::addColumn<int>("number"); // as the table has always held it
    QTest::addColumn<QStringList>("values");
    QTest::newRow("chamber typed") << FilterKey::Camaras << 1 << QStringList {"101"};
    QTest::newRow("destination typed") << FilterKey::Destinos << 3 << QStringList {"'MI'"};
    // a row per summary row, repeated codes included (the chamber's two sides)
    QTest::newRow("legend of the summary")
        << FilterKey::Legenda << 5 << QStringList {"'MI'", "'MI'"};
    QTest::newRow("hindquarter and forequarter")
        << FilterKey::TipoPeca << 6 << QStringList {"1", "3"};
}

// A run on one chamber, one destination and two piece types writes each key
// under its number; the report writes the legend's when it reaches the
// summary.
void tst_FilterKey::runWrites()
{
    QFETCH(FilterKey, key);
    QFETCH(int, number);
    QFETCH(QStringList, values);
    QCOMPARE(keyNumber(key), number);

    F plant;
    plant.typing(1);
    plant.chamber(1, 101);
    plant.opening(1, 1, F::Day + 0.25, F::Day + 0.75, 1);
    plant.add(F::Carcass(1).sequencia(1).chamber(1).typing(1));
    plant.sixQuarters(1, 10);

    FilterPanel panel = busiestDayPanel();
    panel.camaras = QStringList {"101"};
    panel.destinos = QStringList {"MI"};
    panel.filtrarTipoPeca = true;
    panel.traseiro = true;
    panel.dianteiro = true;
    QuartersDataSets ds(plant.connection());
    QuartersRun run(ds);
    R120_CHECK(run.prepare(panel));
    R120_CHECK(run.generate());
    QStringList stored;
    R120_CHECK(stored = storedValues(plant, number));
    QCOMPARE(stored, values);
}

QTEST_MAIN(tst_FilterKey)
#include "tst_filterkey.moc"
