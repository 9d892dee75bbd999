#pragma once

#include "devdb/Accounts.h"
#include "devdb/KorvaServer.h"
#include "devdb/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <utility>

// A small plant on an empty development database, built row by row so that
// each test shows the rule it is about with the fewest rows:
//  - company 1 (the session's) and company 2, each with a slaughter line
//    (10 and 20) and a warehouse;
//  - destinations UE (priority 1), CHINA (2), MI (3), HILTON (4);
//  - chambers are added with chamber(); each gets a storage address whose id
//    is the chamber's id;
//  - a purchase order 1 of line 10 and lot 1 (sequence 1, destination MI).
// Ids of carcasses, quarters and entry lots are chosen by the test.
class PlantFixture
{
public:
    static constexpr double Day = 46000; // the slaughter date
    static constexpr int Line = 10;
    static constexpr int UE = 1, CHINA = 2, MI = 3, HILTON = 4;

    PlantFixture()
    {
        r120::devdb::KorvaServer::install();
        r120::devdb::Schema::createEmpty(m_dir.path());
        r120::devdb::Accounts::setUser(m_dir.path(), "FIXTURE", "fixture-pw", {1});
        r120::devdb::Accounts::setRolePassword(m_dir.path(), "KORVA_USER", "rolepw");
        m_connection = std::make_unique<r120::db::Connection>();
        m_connection->setDatabase(setting());
        m_connection->setUserName("FIXTURE");
        m_connection->setPassword("fixture-pw");
        // A throw-away database: no need to wait for the disk on every row.
        for (const QString &schema : r120::devdb::Schema::names())
            exec(QString("PRAGMA \"%1\".synchronous = OFF").arg(schema));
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
        for (const auto &d : destinations)
            exec(QString("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, "
                         "PRIORIDADE, ATIVO, TIPO_DESTINO) VALUES (%1, '%2', '%3', %1, 1, 'P')")
                     .arg(d[0], d[1], d[2]));
        exec(QString(
                 "INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
                 "ID_LINHA_PRODUCAO, NUMERO_ORDEM, DATA_COMPRA) VALUES (1, 1, 10, 1, %1)")
                 .arg(Day - 2));
        lot(1, 1, MI);
    }

    QString setting() const { return QStringLiteral("sqlite:") + m_dir.path(); }
    QString folder() const { return m_dir.path(); }
    r120::db::Connection &connection() { return *m_connection; }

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
            QTest::qFail(qPrintable("fixture: " + e.message() + "\n  " + sql), __FILE__, __LINE__);
            throw;
        }
    }

    void setCompany(int company)
    {
        exec("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;",
             {{"e", r120::db::Value::fromDouble(company)}});
    }

    void bandSplit(int company, int flag)
    {
        exec(QString("INSERT OR REPLACE INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, "
                     "UTILIZA_DESCLASSIFICACAO_BANDA, DATA_EMISSAO_RELATORIO) VALUES (%1, %2, 0)")
                 .arg(company)
                 .arg(flag));
    }

    // A chamber with its storage address (id = idCamara); `code` is what the
    // user types, `numero` what the report orders by.
    void chamber(int idCamara, int code, const QString &tipo = "C", int ativo = 1)
    {
        exec(QString("INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, NUMERO_CAMARA, "
                     "DESCRICAO, TIPO_CAMARA, ATIVO) VALUES (%1, %2, %2, 'Câmara %2', '%3', %4)")
                 .arg(idCamara)
                 .arg(code)
                 .arg(tipo)
                 .arg(ativo));
        exec(QString("INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
                     "CODIGO_ALMOXARIFADO, ID_CAMARA, DESCRICAO) VALUES (%1, 1, %1, 'Trilho')")
                 .arg(idCamara));
    }

    void opening(int id, int idCamara, double opened, std::optional<double> closed, int maturacao)
    {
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
        exec(QString(
                 "INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, SEXO, MATURIDADE, "
                 "ACABAMENTO, GRAXARIA) VALUES (%1, 'M', 2, 3, %2)")
                 .arg(id)
                 .arg(graxaria));
    }

    struct Carcass
    {
        int id = 0;
        int sequencia = 0;
        int lot = 1;
        int chamber = 0; // storage address of side A (= chamber id)
        std::optional<int> chamberB = std::nullopt; // side B's address, when it differs
        int typing = 0; // side A typing (made with typing())
        std::optional<int> typingB = std::nullopt;
        QString resultado = "MI";
        std::optional<int> procedenciaFinal = std::nullopt;
        QString brinco = "BR0001";
    };

    void carcass(const Carcass &c)
    {
        using r120::db::Value;
        auto optional
            = [](const std::optional<int> &v) { return v ? Value::fromInt32(*v) : Value::null(); };
        exec("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, "
             "ID_LOTE_ABATE, SEQUENCIA_ABATE, DATA_ABATE, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, "
             "ID_TIPIFICACAO_B, NUMERO_BRINCO, ID_ENDERECO_ALMOXARIFADO, "
             "ID_ENDERECO_ALMOXARIFADO_B, PROCEDENCIA_FINAL) VALUES (:id, 1, :lot, :seq, :dia, "
             ":res, :ta, :tb, :brinco, :ea, :eb, :pf)",
             {{"id", Value::fromInt32(c.id)},
              {"lot", Value::fromInt32(c.lot)},
              {"seq", Value::fromInt32(c.sequencia)},
              {"dia", Value::fromDateTime(Day)},
              {"res", Value::fromString(c.resultado)},
              {"ta", Value::fromInt32(c.typing)},
              {"tb", optional(c.typingB)},
              {"brinco", Value::fromString(c.brinco)},
              {"ea", Value::fromInt32(c.chamber)},
              {"eb", optional(c.chamberB)},
              {"pf", optional(c.procedenciaFinal)}});
    }

    struct Quarter
    {
        int id = 0; // also the entry lot's id
        int carcass = 0;
        int tipoPeca = 1;
        std::optional<int> banda = std::nullopt; // 1 or 2; none when not recorded
        std::optional<double> saida = std::nullopt; // exit time
        std::optional<int> procedencia = std::nullopt; // entry lot's destination
        double quantidade = 1;
        bool estornado = false;
    };

    void quarter(const Quarter &q)
    {
        using r120::db::Value;
        exec("INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, NUMERO_CAIXA, "
             "QUANTIDADE, PROCEDENCIA, DATA_MOVIMENTACAO_ENTRADA, DATA_MOVIMENTACAO_SAIDA) VALUES "
             "(:id, 1, :caixa, :qt, :proc, :entrada, :saida)",
             {{"id", Value::fromInt32(q.id)},
              {"caixa", Value::fromString(QString("ETQ%1").arg(q.id))},
              {"qt", Value::fromDouble(q.quantidade)},
              {"proc", q.procedencia ? Value::fromInt32(*q.procedencia) : Value::null()},
              {"entrada", Value::fromDateTime(Day + 0.5)},
              {"saida", q.saida ? Value::fromDateTime(*q.saida) : Value::null()}});
        exec("INSERT INTO KORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, TIPO_PECA, BANDA, "
             "ID_LOTE_ENTRADA, DATA_CADASTRO, DATA_ESTORNO) VALUES (:id, :reg, :tipo, :banda, :id, "
             ":dia, :estorno)",
             {{"id", Value::fromInt32(q.id)},
              {"reg", Value::fromInt32(q.carcass)},
              {"tipo", Value::fromInt32(q.tipoPeca)},
              {"banda", q.banda ? Value::fromInt32(*q.banda) : Value::null()},
              {"dia", Value::fromDateTime(Day)},
              {"estorno", q.estornado ? Value::fromDateTime(Day + 1) : Value::null()}});
    }

    // The six quarters of a carcass (ids firstId .. firstId + 5), all in stock.
    void sixQuarters(int carcassId, int firstId)
    {
        int id = firstId;
        for (int banda = 1; banda <= 2; ++banda)
            for (int tipo = 1; tipo <= 3; ++tipo)
                quarter({id++, carcassId, tipo, banda, std::nullopt, std::nullopt, 1, false});
    }

    void anomaly(int id, int carcassId, const QString &banda)
    {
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
        const char *column = value.isString() ? "CARACTER" : "NUMERO";
        exec(QString("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, %1) VALUES (:k, :v)").arg(column),
             {{"k", r120::db::Value::fromInt32(key)}, {"v", value}});
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<r120::db::Connection> m_connection;
};
