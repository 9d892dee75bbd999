/*
 * Checks the eight global lists that map data set columns to JSON keys and field types: their
 * sizes, chosen entries, blank keys and lifetime. The lists are built before each test function
 * and released after it, so a test may release or rebuild them without affecting the next. Tests
 * reach them by number, from 1 to 8, and the object count shows whether a build or release leaves
 * mappings behind.
 */
#include "integration/MapeamentoJSON.h"

#include <QtTest>

using namespace r120::integration;

class tst_MapeamentoJSON : public QObject
{
    Q_OBJECT

private:
    // Takes n from 1 to 8 without a range check; list(1) is lists[0]. The array is filled again on
    // each call, so it reads the globals as they are now, null after a release and new after a
    // rebuild.
    static TListaDeDadosParaJSON *list(int n)
    {
        TListaDeDadosParaJSON *lists[]
            = {MapeamentoLoteAbate,      MapeamentoNotaProdutor, MapeamentoTipificacao,
               MapeamentoPesagemLote,    MapeamentoPesagem,      MapeamentoCarcacaLote,
               MapeamentoLoteFornecedor, MapeamentoLadoCarcaca};
        return lists[n - 1];
    }

private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of a
    // data-driven one.
    void init() { CriarMapeamentos(); }
    void cleanup() { LiberarMapeamentos(); }

    void counts_data()
    {
        // The counts of the rows add up to the total tested below: 36 + 3 + 23 + 5 + 4 + 4 + 8 + 4
        // = 87.
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("count");
        QTest::newRow("1 MapeamentoLoteAbate") << 1 << 36;
        QTest::newRow("2 MapeamentoNotaProdutor") << 2 << 3;
        QTest::newRow("3 MapeamentoTipificacao") << 3 << 23;
        QTest::newRow("4 MapeamentoPesagemLote") << 4 << 5;
        QTest::newRow("5 MapeamentoPesagem") << 5 << 4;
        QTest::newRow("6 MapeamentoCarcacaLote") << 6 << 4;
        QTest::newRow("7 MapeamentoLoteFornecedor") << 7 << 8;
        QTest::newRow("8 MapeamentoLadoCarcaca") << 8 << 4;
    }
    void counts()
    {
        QFETCH(int, list);
        QFETCH(int, count);
        // The class name is needed because QFETCH declares a local variable called list, which
        // hides the function. The null check comes before Count is called on the pointer.
        QVERIFY(tst_MapeamentoJSON::list(list));
        QCOMPARE(tst_MapeamentoJSON::list(list)->Count(), count);
    }

    void eightySevenMappingsInAll()
    {
        int total = 0;
        for (int n = 1; n <= 8; ++n)
            total += list(n)->Count();
        QCOMPARE(total, 87);
        // The number of living objects equals the sum over the lists, so no mapping exists outside
        // them or sits in two of them.
        QCOMPARE(TDeDadosParaJSON::liveCount(), 87);
    }

    void keyIsTheDataSetColumn()
    {
        for (int n = 1; n <= 8; ++n) {
            // The key is stored apart from the mapping's own column name, so the two could drift
            // apart; blank keys are compared as well.
            for (int i = 0; i < list(n)->Count(); ++i)
                QCOMPARE(list(n)->Keys(i), list(n)->Objects(i)->NomeColunaDataSet());
        }
    }

    void blankKeysOfList1()
    {
        const TListaDeDadosParaJSON *l = MapeamentoLoteAbate;
        QList<int> blanks;
        QStringList apiKeys;
        for (int i = 0; i < l->Count(); ++i) {
            // Five entries share a key of one space, so that key cannot tell them apart. They have
            // to be kept as separate entries and reached by position.
            if (l->Keys(i) == QLatin1String(" ")) {
                // Positions are kept from 1, as in the row names of the entries test, while Keys
                // and Objects count from 0.
                blanks << i + 1;
                apiKeys << l->Objects(i)->NomeColunaAPI();
            }
        }
        QCOMPARE(blanks, (QList<int> {7, 8, 9, 11, 35}));
        QCOMPARE(apiKeys,
                 (QStringList {
                     QStringLiteral("faz_num_lar_lau"), QStringLiteral("faz_num_licenca_ambiental"),
                     QStringLiteral("faz_num_licenca_operacao"), QStringLiteral("faz_num_sisbov"),
                     QStringLiteral("dt_alteracao_escala")}));
        // Index 34 is position 35, the last blank entry.
        QCOMPARE(l->Objects(34)->TipoDoCampoJSON(), tpDate);
    }

    void entries_data()
    {
        // A row named 3.10 means list 3, position 10. The field type travels as an int, so the
        // enumeration needs no registration with Qt's meta-type system.
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<int>("type");
        QTest::newRow("1.1") << 1 << 1 << "NUMERO_ORDEM_PRODUCAO"
                             << "nr_op" << int(tpString);
        QTest::newRow("1.2") << 1 << 2 << "DATA_ABATE"
                             << "dt_abate" << int(tpDate);
        QTest::newRow("1.21") << 1 << 21 << "QUANTIDADE"
                              << "qtde" << int(tpInteger);
        QTest::newRow("1.29") << 1 << 29 << "DATA_NASCIMENTO_FORNECEDOR"
                              << "prod_dt_nascimento" << int(tpDate);
        QTest::newRow("1.36") << 1 << 36 << "NUMERO_MONITORAMENTO_TAC"
                              << "id_monitoramento" << int(tpString);
        QTest::newRow("2.2") << 2 << 2 << "NUMERO_NOTA_FISCAL_PRODUTOR"
                             << "numero" << int(tpString);
        QTest::newRow("3.3") << 3 << 3 << "id_contusao"
                             << "in_flag_contusao" << int(tpInteger);
        QTest::newRow("3.6") << 3 << 6 << "id_destino_mercado"
                             << "in_id_destino_mercado" << int(tpNumeric);
        QTest::newRow("3.10") << 3 << 10 << "id_empresa_abate"
                              << "in_id_empresa_abate" << int(tpString);
        QTest::newRow("3.23") << 3 << 23 << "cod_barra_ind"
                              << "in_cod_barra_ind" << int(tpString);
        // The same column maps to another key in another list.
        QTest::newRow("4.1") << 4 << 1 << "DATA_ABATE"
                             << "in_dt_abate" << int(tpDate);
        QTest::newRow("4.5") << 4 << 5 << "ID_LOTE_ECOTRACE"
                             << "in_nr_lote_abate" << int(tpString);
        QTest::newRow("5.4") << 5 << 4 << "PESO"
                             << "in_peso" << int(tpNumeric);
        QTest::newRow("6.1") << 6 << 1 << "DATA_ABATE"
                             << "in_dt_abate" << int(tpDate);
        QTest::newRow("6.3") << 6 << 3 << "CARCACA"
                             << "in_nr_banda" << int(tpInteger);
        QTest::newRow("7.4") << 7 << 4 << "forn_nfs"
                             << "v_forn_nfes" << int(tpString);
        QTest::newRow("7.8") << 7 << 8 << "id_escala_abate"
                             << "v_nr_escala_abate" << int(tpInteger);
        QTest::newRow("8.4") << 8 << 4 << "nr_lado"
                             << "in_nr_lado" << int(tpInteger);
    }
    void entries()
    {
        QFETCH(int, list);
        QFETCH(int, position);
        QFETCH(QString, column);
        QFETCH(QString, apiKey);
        QFETCH(int, type);
        // Rows count from 1 and Objects from 0, so row 1.36 reads index 35, the last of the 36
        // entries.
        const TDeDadosParaJSON *m = tst_MapeamentoJSON::list(list)->Objects(position - 1);
        QCOMPARE(m->NomeColunaDataSet(), column);
        QCOMPARE(m->NomeColunaAPI(), apiKey);
        QCOMPARE(int(m->TipoDoCampoJSON()), type);
    }

    void typeEnumeration()
    {
        // Pins the size and the numeric values, so reordering the enumerators or inserting one in
        // the middle shows up here.
        QCOMPARE(sizeof(TJSONTipoCampo), size_t(1));
        QCOMPARE(int(tpString), 0);
        QCOMPARE(int(tpNumeric), 1);
        QCOMPARE(int(tpInteger), 2);
        QCOMPARE(int(tpBoolean), 3);
        QCOMPARE(int(tpDate), 4);
        QCOMPARE(int(tpDateTime), 5);
        QCOMPARE(int(tpMoney), 6);
    }

    void settersStoreUnchanged()
    {
        TDeDadosParaJSON m(QStringLiteral("A"), QStringLiteral("b"), tpMoney);
        // The blanks around x must survive, which rules out trimming in the setter; the
        // single-space keys above depend on blanks being kept too.
        m.SetNomeColunaDataSet(QStringLiteral(" x "));
        m.SetNomeColunaAPI(QString());
        m.SetTipoDoCampoJSON(tpBoolean);
        QCOMPARE(m.NomeColunaDataSet(), QStringLiteral(" x "));
        // Qt treats a null and an empty QString as equal, so this proves that the name is empty,
        // not that it is null.
        QCOMPARE(m.NomeColunaAPI(), QString());
        QCOMPARE(m.TipoDoCampoJSON(), tpBoolean);
    }

    void releaseLeavesNothing()
    {
        // The pointers must be null afterwards, not just the objects gone, since a second release
        // relies on that. The cleanup slot then releases once more.
        LiberarMapeamentos();
        for (int n = 1; n <= 8; ++n)
            QVERIFY(!list(n));
        QCOMPARE(TDeDadosParaJSON::liveCount(), 0);
        LiberarMapeamentos(); // again: nothing to do
        QCOMPARE(TDeDadosParaJSON::liveCount(), 0);
    }

    void buildingAgainReplaces()
    {
        // The init slot has already built the lists, so this second build comes without a release
        // in between. The count must stay at 87; keeping the old objects would give 174.
        CriarMapeamentos();
        QCOMPARE(TDeDadosParaJSON::liveCount(), 87);
        QCOMPARE(MapeamentoLoteAbate->Count(), 36);
    }
};

// No application object is created; these tests use neither windows nor an event loop.
QTEST_APPLESS_MAIN(tst_MapeamentoJSON)
#include "tst_mapeamentojson.moc"
