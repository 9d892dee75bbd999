#include "reports/quarters/run/QuartersDataSets.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "reports/quarters/run/QuartersSql.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace r120::quarters {

namespace {

void setDate(db::Query &q, const char *name, const std::optional<double> &days)
{
    if (days)
        q.paramByName(QLatin1String(name)).setAsDateTime(*days);
    else
        q.paramByName(QLatin1String(name)).clear();
}

void setFilterFlags(db::Query &q, const RunFilters &f)
{
    q.paramByName(QStringLiteral("filtrarProcedencia")).setAsFloat(f.filtrarProcedencia);
    q.paramByName(QStringLiteral("FILTRAR_TIPO_PECA")).setAsInteger(f.filtrarTipoPeca);
}

// -1, 0 or 1 as a sorts before, with or after b in the server's ascending
// order; 0 also where that cannot be told here (a null, whose place the
// engines disagree on).
int compareKey(const db::Value &a, const db::Value &b)
{
    if (a.isNull() || b.isNull())
        return 0;
    if (a.isString() || b.isString()) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int columnOf(const db::ResultSet &result, const char *name, const char *statement)
{
    for (size_t c = 0; c < result.columns.size(); ++c) {
        if (result.columns[c].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    }
    throw db::DatabaseError(0,
                            QStringLiteral("[R120] O resultado de %1 não tem a coluna %2; o "
                                           "relatório não foi gerado.")
                                .arg(QLatin1String(statement), QLatin1String(name)));
}

// One statement's rows of every chamber: where each chamber's rows lie. The
// rows must come grouped by chamber and, within a chamber, in the order of
// `order` (strictly increasing when `distinct`): a result that breaks it (a
// statement whose ORDER BY was lost) fails the run rather than print a
// chamber twice, in part, or in another order.
struct ChamberParts
{
    db::ResultSet result;
    std::map<double, std::pair<size_t, size_t>> parts; // ID_CAMARA -> [begin, end)

    void read(db::ResultSet fetched, const char *statement,
              std::initializer_list<const char *> order, bool distinct)
    {
        result = std::move(fetched);
        parts.clear();
        const int chamber = columnOf(result, "ID_CAMARA", statement);
        std::vector<int> keys;
        for (const char *name : order)
            keys.push_back(columnOf(result, name, statement));
        auto outOfOrder = [&](const db::Value &id) {
            return db::DatabaseError(0,
                                     QStringLiteral("[R120] O servidor devolveu as linhas da "
                                                    "câmara %1 fora de ordem (%2); o relatório "
                                                    "não foi gerado.")
                                         .arg(id.toString(), QLatin1String(statement)));
        };
        const auto &rows = result.rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            const db::Value &id = rows[i][static_cast<size_t>(chamber)];
            if (id.isNull())
                throw outOfOrder(id);
            if (i == 0 || compareKey(rows[i - 1][static_cast<size_t>(chamber)], id) != 0) {
                if (!parts.emplace(id.toDouble(), std::make_pair(i, i + 1)).second)
                    throw outOfOrder(id);
                continue;
            }
            parts[id.toDouble()].second = i + 1;
            int c = 0;
            for (int k : keys) {
                c = compareKey(rows[i - 1][static_cast<size_t>(k)],
                               rows[i][static_cast<size_t>(k)]);
                if (c != 0)
                    break;
            }
            if (c > 0 || (distinct && c == 0))
                throw outOfOrder(id);
        }
    }

    // Takes the chamber's rows out, without the chamber column, as a result
    // of their own: what is served is not kept twice, and the result shrinks
    // as the report walks the chambers. No rows for a chamber the statement
    // did not return; false when the chamber's rows were taken before.
    bool take(double idCamara, db::ResultSet &out)
    {
        out.columns = result.columns;
        out.rows.clear();
        const auto chamber
            = std::find_if(out.columns.begin(), out.columns.end(), [](const db::ColumnInfo &c) {
                  return c.name.compare(QLatin1String("ID_CAMARA"), Qt::CaseInsensitive) == 0;
              });
        const auto skip = chamber - out.columns.begin();
        out.columns.erase(chamber);
        if (taken.count(idCamara))
            return false;
        taken.insert(idCamara);
        const auto found = parts.find(idCamara);
        if (found == parts.end())
            return true;
        out.rows.reserve(found->second.second - found->second.first);
        for (size_t i = found->second.first; i < found->second.second; ++i) {
            std::vector<db::Value> row = std::move(result.rows[i]);
            row.erase(row.begin() + skip);
            out.rows.push_back(std::move(row));
        }
        return true;
    }

    std::set<double> taken;
};

} // namespace

// The lots and carcasses of every chamber of a run, with the values they
// were read for: a chamber row with another line or slaughter date, or
// other filters, reads them again.
struct QuartersDataSets::RunRows
{
    db::Value idLinha;
    db::Value dataAbate;
    std::optional<double> dataBase;
    qint16 filtrarProcedencia = 0;
    qint16 filtrarTipoPeca = 0;
    ChamberParts lotes;
    ChamberParts classificado;
    // The chamber served last, kept for its re-opens (its header repeated
    // at the top of each further page).
    std::optional<double> served;
    db::ResultSet servedLotes;
    db::ResultSet servedClassificado;

    bool readFor(const db::Value &linha, const db::Value &abate, const RunFilters &f) const
    {
        return idLinha == linha && dataAbate == abate && dataBase == f.panel.dataBase
            && filtrarProcedencia == f.filtrarProcedencia && filtrarTipoPeca == f.filtrarTipoPeca;
    }
};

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
    , m_connectionAlive(connection.lifetime())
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

// A snapshot still open here ends, unless the connection is gone already
// (the session module may go before the window does; a closed session
// ended its snapshot with it).
QuartersDataSets::~QuartersDataSets()
{
    endRun();
}

void QuartersDataSets::beginRun()
{
    endRun();
    m_runRows.reset();
    m_runPrepared = true;
    m_connection->beginSnapshot();
}

void QuartersDataSets::endRun() noexcept
{
    if (m_connectionAlive.expired())
        return;
    try {
        m_connection->endSnapshot();
    } catch (...) {
        // The run's reads are done or already failed: a commit that fails
        // here loses nothing, and the next run starts its own.
    }
}

void QuartersDataSets::renewSnapshot()
{
    if (!m_runPrepared || m_connection->inSnapshot())
        return;
    m_runRows.reset();
    m_connection->beginSnapshot();
}

template<typename Open> void QuartersDataSets::inRun(Open open)
{
    try {
        open();
    } catch (...) {
        endRun();
        throw;
    }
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
    const db::ResultSet r = q.fetchAll();
    // a missing row or a null reads as 0
    return !r.rows.empty() && r.rows.front().front().toInt() == 1;
}

void QuartersDataSets::openRelatorio(const RunFilters &filters)
{
    inRun([&] {
        m_runRows.reset();
        cds_Relatorio.close();
        Q_Relatorio.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
            .setAsFloat(filters.panel.linhaProducao);
        setDate(Q_Relatorio, "DATA_ABATE", filters.panel.dataAbate);
        setDate(Q_Relatorio, "DATA_BASE", filters.panel.dataBase);
        setFilterFlags(Q_Relatorio, filters);
        cds_Relatorio.open();
    });
}

void QuartersDataSets::openChamber(const RunFilters &filters)
{
    inRun([&] {
        renewSnapshot();
        // The line and slaughter date come from the chamber row (the
        // slaughter lot's date), the base date and the flags from the
        // window.
        const db::Value idCamara = cds_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).value();
        const db::Value idLinha
            = cds_Relatorio.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).value();
        const db::Value dataAbate = cds_Relatorio.fieldByName(QStringLiteral("DATA_ABATE")).value();

        const double chamber = idCamara.toDouble();
        const bool current = m_runRows && m_runRows->readFor(idLinha, dataAbate, filters);
        // A chamber served before another one was: read the run's rows again.
        const bool again = current && m_runRows->served != chamber
            && m_runRows->classificado.taken.count(chamber);
        if (!current || again) {
            m_runRows.reset();
            auto fresh = std::make_unique<RunRows>();
            fresh->idLinha = idLinha;
            fresh->dataAbate = dataAbate;
            fresh->dataBase = filters.panel.dataBase;
            fresh->filtrarProcedencia = filters.filtrarProcedencia;
            fresh->filtrarTipoPeca = filters.filtrarTipoPeca;

            Q_Lotes.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(idLinha.toDouble());
            Q_Lotes.paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
            setFilterFlags(Q_Lotes, filters);
            fresh->lotes.read(Q_Lotes.fetchAll(), "Q_Lotes", {"LOTE"}, true);

            Q_Classificado.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
                .setAsFloat(idLinha.toDouble());
            Q_Classificado.paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
            setDate(Q_Classificado, "DATA_BASE", filters.panel.dataBase);
            setFilterFlags(Q_Classificado, filters);
            fresh->classificado.read(Q_Classificado.fetchAll(), "Q_Classificado",
                                     {"SEQ_LOTE", "SEQUENCIA_ABATE", "BANDA"}, false);
            m_runRows = std::move(fresh);
        }

        RunRows &rows = *m_runRows;
        if (rows.served != chamber) {
            rows.lotes.take(chamber, rows.servedLotes);
            rows.classificado.take(chamber, rows.servedClassificado);
            rows.served = chamber;
        }
        cds_lotes.close();
        cds_lotes.open(rows.servedLotes);
        cds_classificado.close();
        cds_classificado.open(rows.servedClassificado);
    });
}

void QuartersDataSets::openResumo(const RunFilters &filters)
{
    inRun([&] {
        renewSnapshot();
        cds_Resumo.close();
        Q_Resumo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
            .setAsFloat(filters.panel.linhaProducao);
        setDate(Q_Resumo, "DATA_ABATE", filters.panel.dataAbate);
        setDate(Q_Resumo, "DATA_BASE", filters.panel.dataBase);
        setFilterFlags(Q_Resumo, filters);
        cds_Resumo.open();
    });
}

void QuartersDataSets::openLegenda()
{
    inRun([&] {
        cds_Legenda.close();
        cds_Legenda.open();
    });
    // the last data set a report reads
    endRun();
}

} // namespace r120::quarters
