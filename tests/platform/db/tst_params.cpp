/*
 * Checks which placeholder names are read out of SQL text, and how a ParamList built from that
 * text keeps values and finds its parameters. The name rules run as a table of SQL texts with the
 * names expected from each. The list tests call parseFrom first, because the parameters they look
 * up come from the parsed text; no database is opened.
 */
#include "platform/db/DatabaseError.h"
#include "platform/db/Params.h"
#include "support/Checks.h"

#include <QtTest>

using namespace r120::db;

class tst_Params : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void valuesSurviveNewText();
    void lookupIgnoresCase();
};

void tst_Params::names_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain") << "SELECT * FROM T WHERE A = :a AND B = :b" << QStringList {"a", "b"};
    // one parameter however often the name occurs, whatever its case
    QTest::newRow("repeat, other case")
        << "WHERE (:filtrarProcedencia = 1 AND X IN (1)) OR :FILTRARPROCEDENCIA = 0"
        << QStringList {"filtrarProcedencia"};
    QTest::newRow("in string literal") << "SELECT ':x' FROM DUAL WHERE A = :y" << QStringList {"y"};
    // The two quotes stand for one quote inside the text, so :x is still within the literal.
    QTest::newRow("doubled quote in literal")
        << "SELECT 'it''s :x' FROM DUAL WHERE A = :y" << QStringList {"y"};
    QTest::newRow("quoted identifier") << "SELECT \":x\" FROM T WHERE A = :y" << QStringList {"y"};
    QTest::newRow("line comment") << "SELECT 1 -- :x\nFROM T WHERE A = :y" << QStringList {"y"};
    QTest::newRow("block comment") << "SELECT /* :x */ 1 FROM T WHERE A = :y" << QStringList {"y"};
    // The colon of := is followed by no name, so it yields no parameter.
    QTest::newRow("pl/sql assignment")
        << "BEGIN x := 1; P(:empresa); END;" << QStringList {"empresa"};
    QTest::newRow("no space before") << "WHERE A=:a||:b" << QStringList {"a", "b"};
    QTest::newRow("unterminated literal hides the rest") << "SELECT ':x FROM T" << QStringList {};
}

void tst_Params::names()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    // The comparison covers order and spelling too: a repeated name keeps the spelling of its
    // first occurrence.
    QCOMPARE(parameterNames(sql), expected);
}

void tst_Params::valuesSurviveNewText()
{
    ParamList params;
    params.parseFrom("WHERE A = :a AND B = :b");
    params.byName("a").setAsInteger(7);
    params.byName("b").setAsString("x");
    // The second text keeps b with its value although it is now written :B, drops a, and adds c as
    // null.
    params.parseFrom("WHERE B = :B AND C = :c");
    QCOMPARE(params.size(), 2);
    QCOMPARE(params.byName("b").value(), Value::fromString("x"));
    QVERIFY(params.byName("c").value().isNull());
    QVERIFY(params.find("a") == nullptr);
}

void tst_Params::lookupIgnoresCase()
{
    ParamList params;
    params.parseFrom("WHERE T = :filtrar_tipo_peca");
    params.byName("FILTRAR_TIPO_PECA").setAsInteger(1);
    QCOMPARE(params.at(0).value().toInt(), 1);
    // An unknown parameter must raise.
    const auto e = r120::test::expectThrow<DatabaseError>([&] { params.byName("nope"); });
    if (!e)
        return;
    QVERIFY(e->message().contains("nope"));
}

QTEST_GUILESS_MAIN(tst_Params)
#include "tst_params.moc"
