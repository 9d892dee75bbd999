#include "reports/quarters/run/QuartersSql.h"

#include "reports/quarters/run/FilterKey.h"

namespace r120::quarters::sql {

namespace {

// Which statement a quarter core is built for; they differ in the company
// link, the chamber, the outer joins and the conditions they apply.
enum class Core { Relatorio, Classificado, Resumo, Lotes };
// Which side's address a carcass is found at: side A's, side B's (side A's
// when B has none), or either (the chamber list, which reads side A's
// typing for both and so takes both addresses in one pass).
enum class Half { SideA, SideB, Either };

bool outerQuarters(Core core)
{
    return core == Core::Classificado || core == Core::Resumo;
}

// The statements run once for every chosen chamber of a run, their rows
// ordered by chamber (the report serves each chamber from that one result).
bool perRun(Core core)
{
    return core == Core::Classificado || core == Core::Lotes;
}

// The codes of the chosen chambers: those in filter key 1, or every chamber
// when key 1 has none. `indent` lines up the continuation lines under the
// opening parenthesis, which the caller writes.
QStringList chosenChamberCodes(const QString &indent)
{
    return {QStringLiteral("(SELECT CI.NUMERO FROM KORVA.CLAUSULA_IN CI WHERE CI.CHAVE = %1")
                .arg(keyNumber(FilterKey::Camaras)),
            indent + QStringLiteral("UNION ALL"),
            indent + QStringLiteral("SELECT CC.CODIGO_CAMARA FROM KORVA_MAT.CAMARA CC"),
            indent
                + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM KORVA.CLAUSULA_IN CK WHERE "
                                 "CK.CHAVE = %1))")
                      .arg(keyNumber(FilterKey::Camaras))};
}

// The band-split flag of the purchase order's company (no parameters row
// means 0). The numeric NVL and DECODE forms of these statements are written
// as COALESCE and CASE: the same on the server, and the development database
// runs them without a routine call per quarter.
const char *const splitFlag = "COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0)";

// Side argument of the destination routine and the anomaly count.
QString sideArgument(Half half)
{
    return half == Half::SideB
        ? QStringLiteral("'B'")
        : QStringLiteral("CASE WHEN %1 = 1 THEN 'A' ELSE 'AB' END").arg(splitFlag);
}

// The destination of a quarter: its entry lot's, else the carcass's final
// one, else the slaughter lot's.
const char *const quarterDestination
    = "COALESCE(LE.PROCEDENCIA, R.PROCEDENCIA_FINAL, L.ID_DESTINO_ABATE)";

// The destination and piece-type filters, on DA and Q.
QStringList quarterFilters(const QString &indent)
{
    return {
        indent
            + QStringLiteral("AND ((:filtrarProcedencia = 1 AND DA.SIGLA IN (SELECT CP.CARACTER "
                             "FROM KORVA.CLAUSULA_IN CP WHERE CP.CHAVE = %1))")
                  .arg(keyNumber(FilterKey::Destinos)),
        indent + QStringLiteral("     OR :filtrarProcedencia = 0)"),
        indent
            + QStringLiteral("AND ((:filtrar_tipo_peca = 1 AND Q.TIPO_PECA IN (SELECT CT.NUMERO "
                             "FROM KORVA.CLAUSULA_IN CT WHERE CT.CHAVE = %1))")
                  .arg(keyNumber(FilterKey::TipoPeca)),
        indent + QStringLiteral("     OR :filtrar_tipo_peca = 0)")};
}

// The FROM and WHERE lines shared by the four report statements. The
// carcass and summary statements read one row per non-reversed quarter (or
// per carcass without quarters: the quarters are outer-joined); the chamber
// list and the lots only ask whether a carcass has such a quarter, and stop
// at the first.
QStringList quarterCore(Core core, Half half)
{
    const bool sideB = half == Half::SideB;
    const bool quarterRows = outerQuarters(core);
    // The chamber list reads the side A typing; the others read each side's
    // own typing.
    const bool typingB = sideB && core != Core::Relatorio;
    const QString typingAlias
        = core == Core::Relatorio ? QStringLiteral("TG") : QStringLiteral("T");

    QStringList lines;
    lines << QStringLiteral("  FROM KORVA_PEC.REGISTRO_ABATE R")
          << QStringLiteral("  JOIN KORVA_PEC.LOTE_ABATE L ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE")
          << QStringLiteral("  JOIN KORVA_PEC.ORDEM_COMPRA_GADO OC ON L.ID_ORDEM_COMPRA_GADO = "
                            "OC.ID_ORDEM_COMPRA_GADO")
          << QStringLiteral("  JOIN KORVA_PCP.LINHA_PRODUCAO LP ON OC.ID_LINHA_PRODUCAO = "
                            "LP.ID_LINHA_PRODUCAO");
    // The company's parameters early in the list: the side conditions on
    // the band-split flag then drop a quarter before its entry lot is read.
    if (quarterRows)
        lines << QStringLiteral("  LEFT JOIN KORVA_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = "
                                "OC.CODIGO_EMPRESA");
    lines << QStringLiteral("  JOIN KORVA_PEC.TIPIFICACAO_GADO %1 ON %2 = %1.ID_TIPIFICACAO_GADO")
                 .arg(typingAlias,
                      typingB ? QStringLiteral("R.ID_TIPIFICACAO_B")
                              : QStringLiteral("R.ID_TIPIFICACAO"));
    if (half == Half::Either) {
        lines << QStringLiteral("  JOIN KORVA_MAT.ENDERECO_ALMOXARIFADO E ON "
                                "E.ID_ENDERECO_ALMOXARIFADO IN (R.ID_ENDERECO_ALMOXARIFADO,")
              << QStringLiteral("       COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, "
                                "R.ID_ENDERECO_ALMOXARIFADO))");
    } else {
        lines << QStringLiteral("  JOIN KORVA_MAT.ENDERECO_ALMOXARIFADO E ON %1 = "
                                "E.ID_ENDERECO_ALMOXARIFADO")
                     .arg(sideB ? QStringLiteral("COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, "
                                                 "R.ID_ENDERECO_ALMOXARIFADO)")
                                : QStringLiteral("R.ID_ENDERECO_ALMOXARIFADO"));
    }
    if (core == Core::Relatorio || core == Core::Resumo)
        lines << QStringLiteral("  JOIN KORVA_MAT.CAMARA C ON E.ID_CAMARA = C.ID_CAMARA");
    // The animal's identification, once per carcass rather than per quarter.
    if (core == Core::Classificado)
        lines << QStringLiteral("  LEFT JOIN KORVA_PEC.DIA D ON D.ID_DIA = R.ID_DIA");
    if (quarterRows) {
        lines << QStringLiteral(
            "  LEFT JOIN KORVA_PCP.QUARTEIO Q ON Q.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE")
              << QStringLiteral("  LEFT JOIN KORVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = "
                                "Q.ID_LOTE_ENTRADA")
              << QStringLiteral("  JOIN KORVA_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = %1")
                     .arg(QLatin1String(quarterDestination));
    }
    // Company link.
    if (core == Core::Relatorio)
        lines << QStringLiteral(" WHERE OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA");
    else
        lines << QStringLiteral(" WHERE R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA");
    lines << QStringLiteral("   AND COALESCE(%1.GRAXARIA, 0) = 0").arg(typingAlias);
    if (quarterRows) {
        // without an outer mark: reversed quarters drop out, while a carcass
        // without any quarter passes
        lines << QStringLiteral("   AND Q.DATA_ESTORNO IS NULL");
    }
    lines << QStringLiteral("   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO")
          << QStringLiteral("   AND R.DATA_ABATE = :DATA_ABATE");

    // Chamber.
    if (perRun(core)) {
        // the chambers of the chamber list: active, of type 'C' and chosen
        QStringList chosen = chosenChamberCodes(QStringLiteral("                       "
                                                               "                    "));
        chosen.first().prepend(
            QStringLiteral("                          AND CR.CODIGO_CAMARA IN "));
        lines << QStringLiteral("   AND E.ID_CAMARA IN (SELECT CR.ID_CAMARA FROM KORVA_MAT.CAMARA "
                                "CR")
              << QStringLiteral("                        WHERE CR.ATIVO = 1 AND CR.TIPO_CAMARA = "
                                "'C'")
              << chosen;
        lines.last() += QLatin1Char(')');
    } else {
        lines << QStringLiteral("   AND C.ATIVO = 1")
              << QStringLiteral("   AND C.TIPO_CAMARA = 'C'");
    }
    if (core == Core::Relatorio) {
        // the chosen chambers, or every chamber when none was chosen
        QStringList chosen = chosenChamberCodes(QStringLiteral("                           "));
        chosen.first().prepend(QStringLiteral("   AND C.CODIGO_CAMARA IN "));
        lines << chosen;
    }
    if (core == Core::Lotes)
        lines << QStringLiteral("   AND R.RESULTADO_CLASSIFICACAO = 'EX'");

    if (!quarterRows) {
        // A non-reversed quarter that passes the filters.
        lines << QStringLiteral("   AND EXISTS (SELECT 1")
              << QStringLiteral("                 FROM KORVA_PCP.QUARTEIO Q, "
                                "KORVA_PCP.LOTE_ENTRADA LE, KORVA_PEC.DESTINO_ABATE DA")
              << QStringLiteral("                WHERE Q.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE")
              << QStringLiteral("                  AND LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA")
              << QStringLiteral("                  AND DA.ID_DESTINO_ABATE = %1")
                     .arg(QLatin1String(quarterDestination))
              << QStringLiteral("                  AND Q.DATA_ESTORNO IS NULL");
        QStringList filters = quarterFilters(QStringLiteral("                  "));
        filters.last() += QLatin1Char(')');
        lines << filters;
        return lines;
    }

    lines << quarterFilters(QStringLiteral("   "));
    // still in stock at the end of the base date: no exit, or an exit
    // after 23:59:59 of that day
    lines << QStringLiteral("   AND (LE.DATA_MOVIMENTACAO_SAIDA > TRUNC(:DATA_BASE) + 0.99999")
          << QStringLiteral("        OR LE.DATA_MOVIMENTACAO_SAIDA IS NULL)");
    if (sideB)
        lines << QStringLiteral("   AND %1 = 1 AND COALESCE(Q.BANDA, 2) = 2").arg(splitFlag);
    else
        lines << QStringLiteral("   AND ((%1 = 1 AND COALESCE(Q.BANDA, 1) = 1) OR %1 = 0)")
                     .arg(splitFlag);
    return lines;
}

// STATUS and QTDE_ANOMALIAS of a quarter row, for the given side.
QStringList conformityColumns(Half half)
{
    const QString side = sideArgument(half);
    return {QStringLiteral("       SUBSTR(KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO("
                           "R.ID_REGISTRO_ABATE, %1, LE.ID_LOTE_ENTRADA), 1, 100) AS STATUS,")
                .arg(side),
            QStringLiteral("       (SELECT COUNT(1) FROM KORVA_PEC.HISTORICO_ANOMALIA HA")
                + QStringLiteral(" WHERE HA.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND HA.BANDA = "
                                 "%1)")
                      .arg(side),
            QStringLiteral("       + (SELECT COUNT(1) FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS HQ "
                           "WHERE HQ.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA) AS QTDE_ANOMALIAS,")};
}

// Side of a carcass row.
QString bandaColumn(Half half)
{
    return half == Half::SideB
        ? QStringLiteral("'B'")
        : QStringLiteral("CASE WHEN %1 = 1 THEN 'A' WHEN Q.BANDA = 1 THEN 'A' WHEN Q.BANDA = 2 "
                         "THEN 'B' ELSE 'AB' END")
              .arg(splitFlag);
}

// The chamber list's keys: the line, slaughter date and chamber of each
// carcass side (the chamber of either side's address). The texts are made
// once per chamber from them, not once per carcass.
QStringList relatorioKeys()
{
    return QStringList {QStringLiteral("SELECT DISTINCT LP.ID_LINHA_PRODUCAO, L.DATA AS "
                                       "DATA_ABATE, C.ID_CAMARA")}
    + quarterCore(Core::Relatorio, Half::Either);
}

QStringList classificadoHalf(Half half)
{
    QStringList lines {
        QStringLiteral("SELECT E.ID_CAMARA,"),
        QStringLiteral("       %1 AS BANDA,").arg(bandaColumn(half)),
        QStringLiteral("       R.SEQUENCIA_ABATE,"),
        QStringLiteral("       L.SEQUENCIA AS SEQ_LOTE,"),
        QStringLiteral("       NVL(D.NUMERO_DIA, R.NUMERO_BRINCO) AS NUMERO_DIA,"),
        QStringLiteral("       DA.SIGLA AS CLASSIFICACAO,"),
        QStringLiteral("       DA.ID_DESTINO_ABATE,"),
    };
    lines << conformityColumns(half);
    lines
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 1 THEN LE.QUANTIDADE ELSE 0 END AS QTDE_TRASEIRO,")
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 2 THEN LE.QUANTIDADE ELSE 0 END AS QTDE_PA,")
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 3 THEN LE.QUANTIDADE ELSE 0 END AS QTDE_DIANTEIRO,")
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 1 THEN LE.NUMERO_CAIXA END AS ETIQUETA_TRASEIRO,")
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 2 THEN LE.NUMERO_CAIXA END AS ETIQUETA_PA,")
        << QStringLiteral(
               "       CASE WHEN Q.TIPO_PECA = 3 THEN LE.NUMERO_CAIXA END AS ETIQUETA_DIANTEIRO");
    return lines + quarterCore(Core::Classificado, half);
}

QStringList resumoHalf(Half half)
{
    QStringList lines {
        QStringLiteral("SELECT C.CODIGO_CAMARA,"),
        QStringLiteral("       C.DESCRICAO AS DESCRICAO_CAMARA,"),
        QStringLiteral("       %1 AS BANDA,").arg(bandaColumn(half)),
        QStringLiteral("       DA.PRIORIDADE,"),
        QStringLiteral("       DA.SIGLA AS CLASSIFICACAO,"),
    };
    lines << conformityColumns(half);
    lines << QStringLiteral("       COALESCE(LE.QUANTIDADE, 0) AS QUANTIDADE");
    return lines + quarterCore(Core::Resumo, half);
}

QStringList lotesHalf(Half half)
{
    return QStringList {QStringLiteral("SELECT E.ID_CAMARA, L.SEQUENCIA AS LOTE")}
    + quarterCore(Core::Lotes, half);
}

QStringList unionAll(const QStringList &a, const QStringList &b)
{
    return a + QStringList {QStringLiteral("UNION ALL")} + b;
}

} // namespace

QStringList linhaProducao()
{
    return {
        QStringLiteral("select /*PRG#8425*/ *"),
        QStringLiteral("  from (select l.id_linha_producao, l.codigo_empresa, l.descricao,"),
        QStringLiteral("               decode(l.codigo_empresa, KORVA.PKG_KORVA.Get_Empresa, 1, 2) "
                       "campo_ordem"),
        QStringLiteral("          from KORVA_PCP.LINHA_PRODUCAO l"),
        QStringLiteral("          join KORVA_FIS.EMPRESA e on l.codigo_empresa = e.codigo_empresa"),
        QStringLiteral("         where l.Ativa = 1"),
        QStringLiteral("           and l.tipo_processo = 'M'"),
        QStringLiteral("           and KORVA.PERMISSAO_EMPRESA(e.codigo_empresa) = 1)"),
        QStringLiteral(" order by campo_ordem, descricao"),
    };
}

QStringList opcaoImpressao()
{
    return {QStringLiteral("select data_emissao_relatorio"),
            QStringLiteral("  from korva_pec.parametros"),
            QStringLiteral("  where codigo_empresa = :codigo_empresa")};
}

QStringList relatorio()
{
    QStringList lines {
        QStringLiteral("SELECT /*PRG# 8425*/ DISTINCT 'Serviço de Inspeção Federal - ' ||"),
        QStringLiteral("       CASE WHEN LP.SIF IS NOT NULL AND LP.LOCAL_PRODUCAO IS NOT NULL"),
        QStringLiteral("            THEN LP.SIF || ' - ' || LP.LOCAL_PRODUCAO"),
        QStringLiteral("            ELSE EMP.SIF || ' - ' || NVL(LP.LOCAL_PRODUCAO, EMP.CIDADE || "
                       "'-' || EMP.UF) END AS SIF,"),
        QStringLiteral("       LP.ID_LINHA_PRODUCAO || ' - ' || LP.DESCRICAO AS DESCRICAO_LINHA,"),
        QStringLiteral("       K.DATA_ABATE,"),
        QStringLiteral("       :DATA_BASE AS DATA_BASE,"),
        QStringLiteral("       LP.ID_LINHA_PRODUCAO,"),
        QStringLiteral("       H.DATA_FECHAMENTO_CAMARA,"),
        QStringLiteral("       H.DATA_ABERTURA_CAMARA,"),
        QStringLiteral("       NVL(H.DATA_FECHAMENTO_CAMARA, SYSDATE) AS DATA,"),
        QStringLiteral("       C.ID_CAMARA,"),
        QStringLiteral("       C.NUMERO_CAMARA,"),
        QStringLiteral("       C.NUMERO_CAMARA || ' - ' || C.DESCRICAO AS CAMARA,"),
        QStringLiteral("       DECODE(H.MATURACAO, 1, 'MATURAÇÃO', 'SEM MATURAÇÃO') AS "
                       "DESC_MATURACAO,"),
        QStringLiteral("       TRIM(USER) AS USUARIO,"),
        QStringLiteral("       H.ID_HISTORICO_ABERTURA_CAMARA,"),
        QStringLiteral("       NVL((SELECT SUBSTR(WM_CONCAT(CF.NUMERO), 1, 160) FROM "
                       "KORVA.CLAUSULA_IN CF WHERE CF.CHAVE = %1),")
            .arg(keyNumber(FilterKey::Camaras)),
        QStringLiteral("           '<Todas>') AS DESCRICAOFILTROCAMARA"),
        QStringLiteral("  FROM ("),
    };
    lines << relatorioKeys();
    lines << QStringLiteral(" ) K")
          << QStringLiteral("  JOIN KORVA_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = "
                            "K.ID_LINHA_PRODUCAO")
          << QStringLiteral("  JOIN KORVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = "
                            "LP.CODIGO_EMPRESA")
          << QStringLiteral("  JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = K.ID_CAMARA")
          << QStringLiteral("  LEFT JOIN (SELECT HH.DATA_FECHAMENTO_CAMARA, HH.MATURACAO, "
                            "HH.ID_HISTORICO_ABERTURA_CAMARA, HH.ID_CAMARA, "
                            "HH.DATA_ABERTURA_CAMARA")
          << QStringLiteral("               FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA HH")
          << QStringLiteral("              WHERE HH.DATA_ABATE = :DATA_ABATE) H ON C.ID_CAMARA = "
                            "H.ID_CAMARA")
          // The chamber's identity between the two keeps the rows of two
          // chambers with one number apart.
          << QStringLiteral(" ORDER BY NUMERO_CAMARA, C.ID_CAMARA, DATA");
    return lines;
}

QStringList classificado()
{
    // The carcass rows are grouped once; each chamber's total (on every row
    // of the chamber) is counted from that result.
    QStringList lines {
        QStringLiteral("WITH X AS"),
        QStringLiteral("       (SELECT ID_CAMARA, BANDA, SEQUENCIA_ABATE, SEQ_LOTE, NUMERO_DIA, "
                       "CLASSIFICACAO,"),
        QStringLiteral("               ID_DESTINO_ABATE, STATUS, QTDE_ANOMALIAS,"),
        QStringLiteral("               MAX(ETIQUETA_TRASEIRO) AS ETIQUETA_TRASEIRO,"),
        QStringLiteral("               MAX(ETIQUETA_PA) AS ETIQUETA_PA,"),
        QStringLiteral("               MAX(ETIQUETA_DIANTEIRO) AS ETIQUETA_DIANTEIRO,"),
        QStringLiteral("               SUM(QTDE_TRASEIRO) AS QTDE_TRASEIRO,"),
        QStringLiteral("               SUM(QTDE_PA) AS QTDE_PA,"),
        QStringLiteral("               SUM(QTDE_DIANTEIRO) AS QTDE_DIANTEIRO"),
        QStringLiteral("          FROM ("),
    };
    lines << unionAll(classificadoHalf(Half::SideA), classificadoHalf(Half::SideB));
    lines << QStringLiteral("               )")
          << QStringLiteral("         GROUP BY ID_CAMARA, BANDA, SEQUENCIA_ABATE, SEQ_LOTE, "
                            "NUMERO_DIA, CLASSIFICACAO,")
          << QStringLiteral("                  ID_DESTINO_ABATE, STATUS, QTDE_ANOMALIAS)")
          << QStringLiteral("SELECT X.*, T.TOTAL_CAMARA") << QStringLiteral("  FROM X")
          << QStringLiteral("  JOIN (SELECT ID_CAMARA, COUNT(1) AS TOTAL_CAMARA FROM X GROUP BY "
                            "ID_CAMARA) T")
          << QStringLiteral("    ON T.ID_CAMARA = X.ID_CAMARA")
          << QStringLiteral(" ORDER BY X.ID_CAMARA, X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA");
    return lines;
}

QStringList lotes()
{
    QStringList lines {QStringLiteral("SELECT DISTINCT ID_CAMARA, LOTE"),
                       QStringLiteral("  FROM (")};
    lines << QStringLiteral("/* RASTREADOS */");
    lines << unionAll(lotesHalf(Half::SideA), lotesHalf(Half::SideB));
    lines << QStringLiteral(" )") << QStringLiteral(" ORDER BY ID_CAMARA, LOTE");
    return lines;
}

QStringList resumo()
{
    QStringList lines {
        QStringLiteral("SELECT CODIGO_CAMARA || ' - ' || DESCRICAO_CAMARA AS CAMARA,"),
        QStringLiteral("       BANDA,"),
        QStringLiteral("       CLASSIFICACAO AS CLASSIFICACAO_RASTREABILIDADE,"),
        QStringLiteral("       STATUS,"),
        QStringLiteral("       SUM(QUANTIDADE) AS TOTAL_CAMARA,"),
        QStringLiteral("       SUM(CASE WHEN QTDE_ANOMALIAS > 0 THEN QUANTIDADE ELSE 0 END) AS "
                       "DESCLASSIFICADOS"),
        QStringLiteral("  FROM ("),
    };
    lines << unionAll(resumoHalf(Half::SideA), resumoHalf(Half::SideB));
    lines << QStringLiteral(" )")
          << QStringLiteral(
                 " GROUP BY CODIGO_CAMARA, DESCRICAO_CAMARA, BANDA, CLASSIFICACAO, STATUS, "
                 "PRIORIDADE")
          << QStringLiteral(" ORDER BY CODIGO_CAMARA, PRIORIDADE");
    return lines;
}

QStringList legenda()
{
    return {QStringLiteral("SELECT A.SIGLA, A.DESCRICAO"),
            QStringLiteral("  FROM KORVA_PEC.DESTINO_ABATE A"),
            QStringLiteral(" WHERE A.SIGLA IN (SELECT CL.CARACTER FROM KORVA.CLAUSULA_IN CL WHERE "
                           "CL.CHAVE = %1)")
                .arg(keyNumber(FilterKey::Legenda)),
            QStringLiteral(" ORDER BY A.PRIORIDADE")};
}

QStringList codigoCamara()
{
    return {QStringLiteral("SELECT C.CODIGO_CAMARA"), QStringLiteral("  FROM KORVA_MAT.CAMARA C"),
            QStringLiteral(" WHERE C.ID_CAMARA = :ID_CAMARA")};
}

QStringList camaraPicker()
{
    return {
        QStringLiteral("SELECT 0 AS SEL, C.CODIGO_CAMARA AS \"Código\", C.DESCRICAO AS "
                       "\"Descrição\", C.ATIVO"),
        QStringLiteral("  FROM KORVA_MAT.CAMARA C"),
        QStringLiteral(" WHERE C.TIPO_CAMARA = 'C'"),
        QStringLiteral("   AND C.CODIGO_CAMARA NOT IN (SELECT CI.NUMERO FROM KORVA.CLAUSULA_IN CI "
                       "WHERE CI.CHAVE = %1)")
            .arg(keyNumber(FilterKey::Camaras)),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM KORVA_MAT.ENDERECO_ALMOXARIFADO E"),
        QStringLiteral("                 JOIN KORVA_MAT.ALMOXARIFADO A ON E.CODIGO_ALMOXARIFADO = "
                       "A.CODIGO_ALMOXARIFADO"),
        QStringLiteral("                WHERE A.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("                  AND E.ID_CAMARA = C.ID_CAMARA)"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H"),
        QStringLiteral("                WHERE H.ID_CAMARA = C.ID_CAMARA"),
        QStringLiteral("                  AND H.DATA_ABATE = :DATA_ABATE)"),
        QStringLiteral(" ORDER BY C.CODIGO_CAMARA"),
    };
}

QStringList destinoPicker()
{
    return {
        QStringLiteral("select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo"),
        QStringLiteral("  from KORVA_PEC.destino_abate d"),
        QStringLiteral(" where d.tipo_destino = 'P'"),
        QStringLiteral("   and not exists (select 1 from KORVA.CLAUSULA_IN ci"),
        QStringLiteral("                    where ci.chave = %1 and ci.caracter = d.sigla)")
            .arg(keyNumber(FilterKey::Destinos)),
        QStringLiteral(" order by d.prioridade"),
    };
}

} // namespace r120::quarters::sql
