/*
 * Builds a small plant in a throw-away database and lets a test add rows to it through one open
 * connection. The constructor logs in, selects company 1 and inserts the fixed rows that later
 * ones refer to; the test then adds chambers and typings, carcasses that name them, and quarters
 * that name the carcasses. Carcass and Quarter only collect values, and nothing reaches the
 * database until add() reads them. The inserts all go through exec(), which reports a failed
 * statement with its SQL and throws again, so a test does not go on with half a plant.
 */
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/DevDatabase.h"

#include <QTest>
#include <memory>
#include <optional>
#include <utility>

// The named setters of a row: each sets one field and returns the row.
template<typename Row> class NamedSetters
{
protected:
    // The value may have another type than the field, so an int can fill a std::optional<int>.
    template<typename T, typename V> Row &set(T &field, const V &value)
    {
        field = value;
        // Valid because Row itself derives from NamedSetters<Row>; returning Row keeps the row's
        // own setters available along the chain. On a temporary the reference lasts until the end
        // of the full expression, so a chain belongs directly inside the add() call.
        return static_cast<Row &>(*this);
    }
};

// The third layer of the test databases: a small plant on a DevDatabase,
// built row by row so that each test shows the rule it is about with the
// fewest rows:
//  - company 1 (the session's) and company 2, each with a slaughter line
//    (10 and 20) and a warehouse;
//  - destinations UE (priority 1), CHINA (2), MI (3), HILTON (4);
//  - chambers are added with chamber(); each gets a storage address whose id
//    is the chamber's id;
//  - a purchase order 1 of line 10 and lot 1 (sequence 1, destination MI).
// Ids of carcasses, quarters and entry lots are chosen by the test; rows are
// described with named setters:
//     plant.add(F::Carcass(3).sequencia(3).chamber(2).typing(1).resultado("EX"));
class PlantFixture : public DevDatabase
{
public:
    // The other dates are offsets from this one: the purchase order is at Day - 2 = 45998, a
    // quarter's entry at Day + 0.5 = 46000.5 and a reversal at Day + 1 = 46001.
    static constexpr double Day = 46000; // the slaughter date
    // The constructor's SQL writes this id as a literal 10, so the two must change together.
    static constexpr int Line = 10;
    // These must match the ids in the constructor's `destinations` table.
    static constexpr int UE = 1, CHINA = 2, MI = 3, HILTON = 4;

    // Static, because it is called to build the argument of the base constructor, before this
    // object's own members exist. The user is given company 1 only, although the plant has two.
    static Account fixtureAccount()
    {
        Account a;
        a.user = QStringLiteral("FIXTURE");
        a.password = QStringLiteral("fixture-pw");
        a.companies = {1};
        a.rolePassword = QStringLiteral("rolepw");
        return a;
    }

    PlantFixture()
        : DevDatabase(fixtureAccount())
    {
        // The base constructor has already created the schema and the user, so the account can log
        // in.
        m_connection = std::make_unique<r120::db::Connection>();
        m_connection->setDatabase(setting());
        m_connection->setUserName(account().user);
        m_connection->setPassword(account().password);
        // A throw-away database: no need to wait for the disk on every row.
        for (const QString &schema : r120::devdb::Schema::names())
            exec(QString("PRAGMA \"%1\".synchronous = OFF").arg(schema));
        // Run on the connection that connection() hands out, so the tests' own queries work under
        // company 1 too.
        setCompany(1);

        exec("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
             "VALUES (1, 'Frigorífico Um', 'Cuiabá', 'MT', '1234')");
        exec("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
             "VALUES (2, 'Frigorífico Dois', 'Goiânia', 'GO', '5678')");
        exec("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
             "ATIVA, TIPO_PROCESSO, SIF, LOCAL_PRODUCAO) VALUES (10, 1, 'Abate Bovinos', 1, 'M', "
             "NULL, NULL)");
        exec("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
             "ATIVA, TIPO_PROCESSO) VALUES (20, 2, 'Abate Filial', 1, 'M')");
        exec("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) "
             "VALUES (1, 1, 'Câmaras')");
        const char *destinations[][3] = {{"1", "UE", "União Europeia"},
                                         {"2", "CHINA", "China"},
                                         {"3", "MI", "Mercado Interno"},
                                         {"4", "HILTON", "Cota Hilton"}};
        // %1 appears twice in the text, so the id is also the priority: HILTON gets 4 for both.
        // The three-argument arg() fills the places in one pass.
        for (const auto &d : destinations)
            exec(QString("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, "
                         "PRIORIDADE, ATIVO, TIPO_DESTINO) VALUES (%1, '%2', '%3', %1, 1, 'P')")
                     .arg(d[0], d[1], d[2]));
        exec(QString(
                 "INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
                 "ID_LINHA_PRODUCAO, NUMERO_ORDEM, DATA_COMPRA) VALUES (1, 1, 10, 1, %1)")
                 .arg(Day - 2));
        // The lot a Carcass belongs to unless the test sets another.
        lot(1, 1, MI);
    }

    r120::db::Connection &connection() { return *m_connection; }

    // Parameter names are given without the colon. With no parameters the text runs as it stands,
    // which is how the helpers that build their SQL with arg() use it.
    void exec(const QString &sql,
              std::initializer_list<std::pair<const char *, r120::db::Value>> params = {})
    {
        r120::db::Query q(*m_connection);
        q.setSql(sql);
        for (const auto &p : params)
            q.paramByName(QLatin1String(p.first)).setValue(p.second);
        try {
            q.execute();
        } catch (const r120::db::DatabaseError &e) {
            // qFail() records the failure but does not leave the function; the rethrow stops the
            // caller. The location recorded is this line, so the SQL in the message is what tells
            // which row failed.
            QTest::qFail(qPrintable("fixture: " + e.message() + "\n  " + sql), __FILE__, __LINE__);
            throw;
        }
    }

    void setCompany(int company)
    {
        // A PL/SQL block with the company bound as a number, run like any other statement.
        exec("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;",
             {{"e", r120::db::Value::fromDouble(company)}});
    }

    void bandSplit(int company, int flag)
    {
        // OR REPLACE is SQLite syntax: a row that clashes on a unique key is replaced instead of
        // raising an error. The fixture can use it because it talks only to the development
        // database.
        exec(QString("INSERT OR REPLACE INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, "
                     "UTILIZA_DESCLASSIFICACAO_BANDA, DATA_EMISSAO_RELATORIO) VALUES (%1, %2, 0)")
                 .arg(company)
                 .arg(flag));
    }

    // A chamber with its storage address (id = idCamara); `code` is what the
    // user types, `numero` what the report orders by.
    void chamber(int idCamara, int code, const QString &tipo = "C", int ativo = 1)
    {
        // %2 is used three times: chamber(7, 3) stores id 7, code 3, number 3 and the description
        // 'Câmara 3'. `tipo` goes between quotes as it is, so it must not hold a quote.
        exec(QString("INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, NUMERO_CAMARA, "
                     "DESCRICAO, TIPO_CAMARA, ATIVO) VALUES (%1, %2, %2, 'Câmara %2', '%3', %4)")
                 .arg(idCamara)
                 .arg(code)
                 .arg(tipo)
                 .arg(ativo));
        // Repeating the chamber's id as the address id lets a carcass name its chamber directly
        // where the table wants an address. Warehouse 1 is the one the constructor made.
        exec(QString("INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
                     "CODIGO_ALMOXARIFADO, ID_CAMARA, DESCRICAO) VALUES (%1, 1, %1, 'Trilho')")
                 .arg(idCamara));
    }

    void opening(int id, int idCamara, double opened, std::optional<double> closed, int maturacao)
    {
        // The slaughter date is fixed at Day; only the opening and closing times vary. An empty
        // `closed` is stored as NULL, a chamber with no closing time.
        exec(
            "INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, "
            "ID_CAMARA, DATA_ABATE, DATA_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, MATURACAO) "
            "VALUES (:id, :camara, :dia, :aberta, :fechada, :mat)",
            {{"id", r120::db::Value::fromInt32(id)},
             {"camara", r120::db::Value::fromInt32(idCamara)},
             {"dia", r120::db::Value::fromDateTime(Day)},
             {"aberta", r120::db::Value::fromDateTime(opened)},
             {"fechada", closed ? r120::db::Value::fromDateTime(*closed) : r120::db::Value::null()},
             {"mat", r120::db::Value::fromInt32(maturacao)}});
    }

    void lot(int id, int sequencia, int destino)
    {
        // Each lot hangs on purchase order 1, with 20 head, on Day. Id 1 is taken by the
        // constructor's lot, so further lots need other ids.
        exec(QString("INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, "
                     "SEQUENCIA, DATA, ID_DESTINO_ABATE, QUANTIDADE_CABECAS) VALUES (%1, 1, %2, "
                     "%3, %4, 20)")
                 .arg(id)
                 .arg(sequencia)
                 .arg(Day)
                 .arg(destino));
    }

    // A typing; graxaria 1 sends it to the rendering plant.
    void typing(int id, int graxaria = 0)
    {
        // Only the id and GRAXARIA vary; SEXO, MATURIDADE and ACABAMENTO are the same for each
        // typing.
        exec(QString(
                 "INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, SEXO, MATURIDADE, "
                 "ACABAMENTO, GRAXARIA) VALUES (%1, 'M', 2, 3, %2)")
                 .arg(id)
                 .arg(graxaria));
    }

    // A carcass: side A in `chamber` (a storage address = chamber id) with
    // `typing`; side B in the same chamber with no typing unless set.
    class Carcass : public NamedSetters<Carcass>
    {
    public:
        explicit Carcass(int id) { m_id = id; }
        Carcass &sequencia(int v) { return set(m_sequencia, v); }
        Carcass &lot(int v) { return set(m_lot, v); }
        Carcass &chamber(int v) { return set(m_chamber, v); }
        Carcass &chamberB(int v) { return set(m_chamberB, v); }
        Carcass &typing(int v) { return set(m_typing, v); }
        Carcass &typingB(int v) { return set(m_typingB, v); }
        Carcass &resultado(const QString &v) { return set(m_resultado, v); }
        Carcass &procedenciaFinal(int v) { return set(m_procedenciaFinal, v); }
        Carcass &brinco(const QString &v) { return set(m_brinco, v); }

    private:
        friend class PlantFixture;
        int m_id = 0;
        int m_sequencia = 0;
        // The lot made by the constructor, so a test with one lot need not set it.
        int m_lot = 1;
        // Unset is stored as the number 0, not as NULL, unlike the optional fields. A carcass
        // meant to hang in a chamber must be given an id passed to PlantFixture::chamber().
        int m_chamber = 0;
        std::optional<int> m_chamberB;
        int m_typing = 0; // made with typing()
        std::optional<int> m_typingB;
        // A text of its own: putting the carcass in a lot with another destination does not change
        // it.
        QString m_resultado = QStringLiteral("MI");
        std::optional<int> m_procedenciaFinal;
        QString m_brinco = QStringLiteral("BR0001");
    };

    void add(const Carcass &c)
    {
        using r120::db::Value;
        // Turns an unset field into a database NULL, so that "not given" stays distinct from 0.
        auto optional
            = [](const std::optional<int> &v) { return v ? Value::fromInt32(*v) : Value::null(); };
        // Company 1 and the date Day are fixed here. Values are bound by name, so the list need
        // not follow the column order.
        exec("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, "
             "ID_LOTE_ABATE, SEQUENCIA_ABATE, DATA_ABATE, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, "
             "ID_TIPIFICACAO_B, NUMERO_BRINCO, ID_ENDERECO_ALMOXARIFADO, "
             "ID_ENDERECO_ALMOXARIFADO_B, PROCEDENCIA_FINAL) VALUES (:id, 1, :lot, :seq, :dia, "
             ":res, :ta, :tb, :brinco, :ea, :eb, :pf)",
             {{"id", Value::fromInt32(c.m_id)},
              {"lot", Value::fromInt32(c.m_lot)},
              {"seq", Value::fromInt32(c.m_sequencia)},
              {"dia", Value::fromDateTime(Day)},
              {"res", Value::fromString(c.m_resultado)},
              {"ta", Value::fromInt32(c.m_typing)},
              {"tb", optional(c.m_typingB)},
              {"brinco", Value::fromString(c.m_brinco)},
              {"ea", Value::fromInt32(c.m_chamber)},
              {"eb", optional(c.m_chamberB)},
              {"pf", optional(c.m_procedenciaFinal)}});
    }

    // A quarter of a carcass, in stock unless it has an exit time or was
    // reversed; its entry lot has the quarter's id.
    class Quarter : public NamedSetters<Quarter>
    {
    public:
        Quarter(int id, int carcass)
        {
            m_id = id;
            m_carcass = carcass;
        }
        Quarter &tipoPeca(int v) { return set(m_tipoPeca, v); }
        Quarter &banda(int v) { return set(m_banda, v); } // 1 or 2
        Quarter &saida(double v) { return set(m_saida, v); } // exit time
        Quarter &procedencia(int v) { return set(m_procedencia, v); } // entry lot's destination
        Quarter &quantidade(double v) { return set(m_quantidade, v); }
        // Takes no value: a quarter is in stock by default, and this can only mark it reversed.
        Quarter &estornado() { return set(m_estornado, true); }

    private:
        friend class PlantFixture;
        int m_id = 0;
        int m_carcass = 0;
        int m_tipoPeca = 1;
        std::optional<int> m_banda; // none when not recorded
        // Unset means no exit time, which leaves the entry lot in stock.
        std::optional<double> m_saida;
        std::optional<int> m_procedencia;
        double m_quantidade = 1;
        bool m_estornado = false;
    };

    void add(const Quarter &q)
    {
        using r120::db::Value;
        // The entry lot is inserted before the quarter that refers to it. Quarter 12 gives lot 12
        // with box "ETQ12".
        exec("INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, NUMERO_CAIXA, "
             "QUANTIDADE, PROCEDENCIA, DATA_MOVIMENTACAO_ENTRADA, DATA_MOVIMENTACAO_SAIDA) VALUES "
             "(:id, 1, :caixa, :qt, :proc, :entrada, :saida)",
             {{"id", Value::fromInt32(q.m_id)},
              {"caixa", Value::fromString(QString("ETQ%1").arg(q.m_id))},
              {"qt", Value::fromDouble(q.m_quantidade)},
              {"proc", q.m_procedencia ? Value::fromInt32(*q.m_procedencia) : Value::null()},
              {"entrada", Value::fromDateTime(Day + 0.5)},
              {"saida", q.m_saida ? Value::fromDateTime(*q.m_saida) : Value::null()}});
        // :id stands in two places, so the one bound value is both the quarter's id and its entry
        // lot's id. The reversed flag becomes a date here: Day + 1 when set, NULL otherwise.
        exec("INSERT INTO KORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, TIPO_PECA, BANDA, "
             "ID_LOTE_ENTRADA, DATA_CADASTRO, DATA_ESTORNO) VALUES (:id, :reg, :tipo, :banda, :id, "
             ":dia, :estorno)",
             {{"id", Value::fromInt32(q.m_id)},
              {"reg", Value::fromInt32(q.m_carcass)},
              {"tipo", Value::fromInt32(q.m_tipoPeca)},
              {"banda", q.m_banda ? Value::fromInt32(*q.m_banda) : Value::null()},
              {"dia", Value::fromDateTime(Day)},
              {"estorno", q.m_estornado ? Value::fromDateTime(Day + 1) : Value::null()}});
    }

    // The six quarters of a carcass (ids firstId .. firstId + 5), all in stock.
    void sixQuarters(int carcassId, int firstId)
    {
        // Ids run through the three piece types of band 1, then those of band 2. With firstId 10,
        // band 1 gets 10 to 12 and band 2 gets 13 to 15, so band 2, type 1 is 13. The caller must
        // keep all six ids free, for entry lots as well as quarters.
        int id = firstId;
        for (int banda = 1; banda <= 2; ++banda)
            for (int tipo = 1; tipo <= 3; ++tipo)
                add(Quarter(id++, carcassId).tipoPeca(tipo).banda(banda));
    }

    void anomaly(int id, int carcassId, const QString &banda)
    {
        // The band is a text here, while Quarter::banda() takes a number. The anomaly id is always
        // 1 and the date always Day.
        exec(QString("INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, "
                     "ID_REGISTRO_ABATE, BANDA, ID_ANOMALIA, DATA_REGISTRO) VALUES (%1, %2, '%3', "
                     "1, %4)")
                 .arg(id)
                 .arg(carcassId)
                 .arg(banda)
                 .arg(Day));
    }

    void filterKey(int key, const r120::db::Value &value)
    {
        // A text value goes to CARACTER and any other to NUMERO; the column not chosen is left out
        // of the insert. A column name cannot be a bound parameter, so it is put into the SQL
        // text, while the value stays bound. Each call adds one row, so a list of values takes one
        // call per value under the same key.
        const char *column = value.isString() ? "CARACTER" : "NUMERO";
        exec(QString("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, %1) VALUES (:k, :v)").arg(column),
             {{"k", r120::db::Value::fromInt32(key)}, {"v", value}});
    }

private:
    // Members are destroyed before base classes, so the connection is gone before the temporary
    // database beneath it is torn down.
    std::unique_ptr<r120::db::Connection> m_connection;
};
