/*
 * Binds a run's filters to the report's SQL statements and opens the data sets fed by them. The
 * statements are set once, in the constructor; each open step then closes its data set, binds
 * whatever parameters it has and opens it again, so a step can be repeated with other filters.
 * openRelatorio() has to come before openChamber(), which reads the current cds_Relatorio row. The
 * print option is read through a query of its own and leaves the data sets alone.
 */
#include "reports/quarters/QuartersDataSets.h"

#include "platform/db/Connection.h"
#include "reports/quarters/QuartersSql.h"

namespace r120::quarters {

namespace {

// An absent date is cleared rather than skipped: the query objects are reused, so a date bound for
// an earlier run would otherwise stay in force.
void setDate(db::Query &q, const char *name, const std::optional<double> &days)
{
    if (days)
        q.paramByName(QLatin1String(name)).setAsDateTime(*days);
    else
        q.paramByName(QLatin1String(name)).clear();
}

// The chamber list, lots, carcasses and summary all take their flags from here, which keeps them
// filtered alike within one run.
void setFilterFlags(db::Query &q, const RunFilters &f)
{
    q.paramByName(QStringLiteral("filtrarProcedencia")).setAsFloat(f.filtrarProcedencia);
    q.paramByName(QStringLiteral("FILTRAR_TIPO_PECA")).setAsInteger(f.filtrarTipoPeca);
}

} // namespace

// The connection is kept by address for readPrintOption(), so it must outlive this object.
QuartersDataSets::QuartersDataSets(db::Connection &connection)
    : Q_LinhaProducao(connection)
    , Q_Relatorio(connection)
    , Q_Classificado(connection)
    , Q_Lotes(connection)
    , Q_Resumo(connection)
    , Q_Legenda(connection)
    , cds_LinhaProducao(&Q_LinhaProducao)
    , cds_Relatorio(&Q_Relatorio)
    , cds_classificado(&Q_Classificado)
    , cds_lotes(&Q_Lotes)
    , cds_Resumo(&Q_Resumo)
    , cds_Legenda(&Q_Legenda)
    , m_connection(&connection)
{
    Q_LinhaProducao.setSql(sql::linhaProducao());
    Q_Relatorio.setSql(sql::relatorio());
    Q_Classificado.setSql(sql::classificado());
    Q_Lotes.setSql(sql::lotes());
    Q_Resumo.setSql(sql::resumo());
    Q_Legenda.setSql(sql::legenda());

    // Columns the engine cannot type from the statement: dates computed in
    // the statement or passed through it.
    for (const char *name :
         {"DATA_ABATE", "DATA_BASE", "DATA", "DATA_FECHAMENTO_CAMARA", "DATA_ABERTURA_CAMARA"})
        cds_Relatorio.setFieldType(QLatin1String(name), db::DataType::DateTime);
}

void QuartersDataSets::openLinhaProducao()
{
    cds_LinhaProducao.close();
    cds_LinhaProducao.open();
}

bool QuartersDataSets::readPrintOption(double codigoEmpresa)
{
    db::Query q(*m_connection);
    q.setSql(sql::opcaoImpressao());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    // Only the first column of the first row counts: 1 gives true, 0 or 2 gives false. The
    // emptiness test must stay first, because front() needs a row.
    const db::ResultSet r = q.fetchAll();
    // a missing row or a null reads as 0
    return !r.rows.empty() && r.rows.front().front().toInt() == 1;
}

void QuartersDataSets::openRelatorio(const RunFilters &filters)
{
    cds_Relatorio.close();
    Q_Relatorio.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
        .setAsFloat(filters.idLinhaProducao);
    setDate(Q_Relatorio, "DATA_ABATE", filters.dataAbate);
    setDate(Q_Relatorio, "DATA_BASE", filters.dataBase);
    setFilterFlags(Q_Relatorio, filters);
    cds_Relatorio.open();
}

void QuartersDataSets::openChamber(const RunFilters &filters)
{
    // The chamber, line and slaughter date come from the chamber row (the
    // slaughter lot's date), the base date and the flags from the window.
    const db::Value idCamara = cds_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).value();
    // Both statements below get these same values, so the lots and the carcasses belong to one
    // chamber row.
    const db::Value idLinha
        = cds_Relatorio.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).value();
    const db::Value dataAbate = cds_Relatorio.fieldByName(QStringLiteral("DATA_ABATE")).value();

    cds_lotes.close();
    Q_Lotes.paramByName(QStringLiteral("ID_CAMARA")).setAsFloat(idCamara.toDouble());
    Q_Lotes.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(idLinha.toDouble());
    Q_Lotes.paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
    setFilterFlags(Q_Lotes, filters);
    cds_lotes.open();

    cds_classificado.close();
    Q_Classificado.paramByName(QStringLiteral("ID_CAMARA")).setAsFloat(idCamara.toDouble());
    Q_Classificado.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(idLinha.toDouble());
    Q_Classificado.paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
    // Only the carcass statement takes the base date; the lots are read without it.
    setDate(Q_Classificado, "DATA_BASE", filters.dataBase);
    setFilterFlags(Q_Classificado, filters);
    cds_classificado.open();
}

// Line and dates come from the filters, so the result doesn't depend on which chamber row is
// current.
void QuartersDataSets::openResumo(const RunFilters &filters)
{
    cds_Resumo.close();
    Q_Resumo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(filters.idLinhaProducao);
    setDate(Q_Resumo, "DATA_ABATE", filters.dataAbate);
    setDate(Q_Resumo, "DATA_BASE", filters.dataBase);
    setFilterFlags(Q_Resumo, filters);
    cds_Resumo.open();
}

void QuartersDataSets::openLegenda()
{
    cds_Legenda.close();
    cds_Legenda.open();
}

} // namespace r120::quarters
