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

int columnOf(const std::vector<db::ColumnInfo> &columns, const char *name, const char *statement)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    }
    throw db::DatabaseError(0,
                            QStringLiteral("[R120] O resultado de %1 não tem a coluna %2; o "
                                           "relatório não foi gerado.")
                                .arg(QLatin1String(statement), QLatin1String(name)));
}

// One statement's rows of every chamber, read from its cursor as the
// chambers are asked for: a chamber's rows are taken when it is opened, so
// that about one chamber's rows are in memory at a time. The rows must come
// in ascending chamber order and, within a chamber, in the order of `order`
// (strictly increasing when `distinct`): a result that breaks it (a
// statement whose ORDER BY was lost) fails the run rather than print a
// chamber twice, in part, or in another order.
struct ChamberRows
{
    static constexpr size_t BatchRows = 64;

    std::unique_ptr<db::RowCursor> cursor;
    const char *statement = "";
    bool distinct = false;
    int chamber = 0; // the chamber column of the cursor's rows
    std::vector<int> keys;
    std::vector<db::ColumnInfo> columns; // without the chamber column
    // Fetched and not yet looked at, from next on.
    std::vector<std::vector<db::Value>> batch;
    size_t next = 0;
    // The last row looked at: its chamber and order keys.
    std::optional<db::Value> lastChamber;
    std::vector<db::Value> lastKeys;
    // Rows of chambers the cursor went past before they were asked for
    // (a chamber list in another order than the chambers' codes).
    std::map<double, std::vector<std::vector<db::Value>>> passed;
    std::set<double> seen; // chambers whose rows the cursor fetched
    std::set<double> taken; // chambers served
    bool spent = false; // rows were let go unserved: a chamber not served must read again

    void open(std::unique_ptr<db::RowCursor> opened, const char *name,
              std::initializer_list<const char *> order, bool isDistinct)
    {
        cursor = std::move(opened);
        statement = name;
        distinct = isDistinct;
        columns = cursor->columns();
        chamber = columnOf(columns, "ID_CAMARA", statement);
        for (const char *key : order)
            keys.push_back(columnOf(columns, key, statement));
        columns.erase(columns.begin() + chamber);
    }

    db::DatabaseError outOfOrder(const db::Value &id) const
    {
        return db::DatabaseError(0,
                                 QStringLiteral("[R120] O servidor devolveu as linhas da "
                                                "câmara %1 fora de ordem (%2); o relatório "
                                                "não foi gerado.")
                                     .arg(id.toString(), QLatin1String(statement)));
    }

    // The next row not yet served or passed over; null at the end. Each
    // batch is checked whole as it arrives: rows out of order fail the run
    // as soon as they are in memory, not only once a chamber asks for them.
    std::vector<db::Value> *peek()
    {
        if (next == batch.size()) {
            batch.clear();
            next = 0;
            if (cursor)
                batch = cursor->fetchNext(BatchRows);
            if (batch.empty()) {
                cursor.reset();
                return nullptr;
            }
            for (const std::vector<db::Value> &row : batch)
                check(row);
        }
        return &batch[next];
    }

    // Checks a row against the one fetched before it.
    void check(const std::vector<db::Value> &row)
    {
        const db::Value &id = row[static_cast<size_t>(chamber)];
        if (id.isNull())
            throw outOfOrder(id);
        if (!lastChamber || compareKey(*lastChamber, id) != 0) {
            // a chamber's rows start: after the chamber before, and once
            if ((lastChamber && compareKey(*lastChamber, id) > 0)
                || !seen.insert(id.toDouble()).second)
                throw outOfOrder(id);
            lastChamber = id;
        } else {
            int c = 0;
            for (size_t k = 0; k < keys.size() && c == 0; ++k)
                c = compareKey(lastKeys[k], row[static_cast<size_t>(keys[k])]);
            if (c > 0 || (distinct && c == 0))
                throw outOfOrder(id);
        }
        lastKeys.clear();
        for (int k : keys)
            lastKeys.push_back(row[static_cast<size_t>(k)]);
    }

    // The row without its chamber column.
    std::vector<db::Value> strip(std::vector<db::Value> &row) const
    {
        std::vector<db::Value> out = std::move(row);
        out.erase(out.begin() + chamber);
        return out;
    }

    // Takes the chamber's rows, without the chamber column, as a result of
    // their own: what is served is not kept twice. No rows for a chamber
    // the statement did not return; false when the chamber's rows were
    // taken before.
    bool take(const db::Value &idCamara, db::ResultSet &out)
    {
        out.columns = columns;
        out.rows.clear();
        if (idCamara.isNull())
            return true;
        const double id = idCamara.toDouble();
        if (!taken.insert(id).second)
            return false;
        const auto found = passed.find(id);
        if (found != passed.end()) {
            out.rows = std::move(found->second);
            passed.erase(found);
            return true;
        }
        while (std::vector<db::Value> *row = peek()) {
            const db::Value &rowChamber = (*row)[static_cast<size_t>(chamber)];
            // The cursor is past the chamber: it has no more rows.
            if (compareKey(rowChamber, idCamara) > 0)
                break;
            ++next;
            if (compareKey(rowChamber, idCamara) == 0)
                out.rows.push_back(strip(*row));
            else
                passed[rowChamber.toDouble()].push_back(strip(*row));
        }
        return true;
    }

    // Reads the rows no chamber asked for, checking their order: a chamber
    // served that comes again fails the run. They are not kept.
    void drain()
    {
        while (peek())
            next = batch.size();
        passed.clear();
        spent = true;
    }

    // Lets the cursor go; the rows not yet read can no longer be served.
    void drop()
    {
        if (cursor)
            spent = true;
        cursor.reset();
    }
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
    ChamberRows lotes;
    ChamberRows classificado;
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
    m_runOpen = true;
}

void QuartersDataSets::endRun() noexcept
{
    // The cursors go before the run's transaction ends; the chamber served
    // last stays for its re-opens.
    if (m_runRows) {
        m_runRows->lotes.drop();
        m_runRows->classificado.drop();
    }
    m_runOpen = false;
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
    if (m_runOpen) {
        // The session closed under the run (the link to the server lost):
        // a second snapshot would mix two states of the plant in one
        // report.
        throw db::DatabaseError(db::ErrorCategory::Connection, 0,
                                QStringLiteral("[R120] A ligação com o banco de dados caiu "
                                               "durante o relatório; o relatório não foi "
                                               "gerado."));
    }
    m_runRows.reset();
    m_connection->beginSnapshot();
    m_runOpen = true;
}

template<typename Open> void QuartersDataSets::inRun(Open open)
{
    try {
        open();
    } catch (...) {
        m_runRows.reset();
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
        // A chamber served before another one was, or one whose rows were
        // let go unread: read the run's rows again.
        const bool again = current && m_runRows->served != chamber
            && (m_runRows->classificado.taken.count(chamber) || m_runRows->lotes.spent
                || m_runRows->classificado.spent);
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
            fresh->lotes.open(Q_Lotes.openCursor(), "Q_Lotes", {"LOTE"}, true);

            Q_Classificado.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
                .setAsFloat(idLinha.toDouble());
            Q_Classificado.paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
            setDate(Q_Classificado, "DATA_BASE", filters.panel.dataBase);
            setFilterFlags(Q_Classificado, filters);
            fresh->classificado.open(Q_Classificado.openCursor(), "Q_Classificado",
                                     {"SEQ_LOTE", "SEQUENCIA_ABATE", "BANDA"}, false);
            m_runRows = std::move(fresh);
        }

        RunRows &rows = *m_runRows;
        if (rows.served != chamber) {
            rows.lotes.take(idCamara, rows.servedLotes);
            rows.classificado.take(idCamara, rows.servedClassificado);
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
        // The rows no chamber took are read to their end and let go: a
        // chamber's rows that come again after another chamber's fail the
        // run here, wherever they lie.
        if (m_runRows) {
            m_runRows->lotes.drain();
            m_runRows->classificado.drain();
        }
        cds_Legenda.close();
        cds_Legenda.open();
    });
    // the last data set a report reads
    endRun();
}

} // namespace r120::quarters
