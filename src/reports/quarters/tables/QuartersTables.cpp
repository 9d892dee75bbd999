#include "reports/quarters/tables/QuartersTables.h"

#include "platform/db/Field.h"
#include "reports/quarters/run/QuartersRun.h"

#include <array>

namespace r120::quarters {

namespace {

// A column and the field of the data set it comes from.
struct Source
{
    const char *heading;
    ColumnType type;
    const char *field;
};

// `sources` is a std::vector or a std::array of Source.
template<typename Sources>
DataTable table(const QString &name, const QString &fileName, const Sources &sources)
{
    DataTable t;
    t.name = name;
    t.fileName = fileName;
    for (const Source &s : sources)
        t.columns.push_back({QString::fromUtf8(s.heading), s.type});
    return t;
}

// The fields of a row: each column's, from the first data set or, from
// column `fromSecond` on, from the second. Fields read their data set's
// current row.
template<typename Sources>
std::vector<const db::Field *> fieldsOf(const Sources &sources, const db::DataSet &first,
                                        const db::DataSet *second = nullptr, size_t fromSecond = 0)
{
    std::vector<const db::Field *> fields;
    fields.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const db::DataSet &ds = second && i >= fromSecond ? *second : first;
        fields.push_back(&ds.fieldByName(QString::fromLatin1(sources[i].field)));
    }
    return fields;
}

void addRow(DataTable &table, const std::vector<const db::Field *> &fields)
{
    std::vector<db::Value> row;
    row.reserve(fields.size());
    for (const db::Field *f : fields)
        row.push_back(f->value());
    table.rows.push_back(std::move(row));
}

// The chamber's fields first, then the carcass row's.
constexpr size_t chamberFields = 5;

std::vector<Source> carcassSources(bool labels)
{
    const ColumnType piece = labels ? ColumnType::Text : ColumnType::Count;
    return {
        {"Câmara", ColumnType::Text, "CAMARA"},
        {"Maturação", ColumnType::Text, "DESC_MATURACAO"},
        {"Data Fechamento", ColumnType::DateTime, "DATA_FECHAMENTO_CAMARA"},
        {"Data Abertura", ColumnType::DateTime, "DATA_ABERTURA_CAMARA"},
        {"Data do Abate", ColumnType::Date, "DATA_ABATE"},
        {"Lote", ColumnType::Count, "SEQ_LOTE"},
        {"Seq.", ColumnType::Count, "SEQUENCIA_ABATE"},
        {"Banda", ColumnType::Text, "BANDA"},
        {"Sisbov", ColumnType::Text, "NUMERO_DIA"},
        {"Habilitação", ColumnType::Text, "CLASSIFICACAO"},
        {"Traseiro", piece, labels ? "ETIQUETA_TRASEIRO" : "QTDE_TRASEIRO"},
        {"Dianteiro", piece, labels ? "ETIQUETA_DIANTEIRO" : "QTDE_DIANTEIRO"},
        {"P.A.", piece, labels ? "ETIQUETA_PA" : "QTDE_PA"},
        {"Conforme Para", ColumnType::Text, "STATUS"},
    };
}

constexpr std::array<Source, 6> summarySources {{
    {"Câmara", ColumnType::Text, "CAMARA"},
    {"Banda", ColumnType::Text, "BANDA"},
    {"Habilitação", ColumnType::Text, "CLASSIFICACAO_RASTREABILIDADE"},
    {"Conforme Para", ColumnType::Text, "STATUS"},
    {"Total", ColumnType::Count, "TOTAL_CAMARA"},
    {"Desclassificadas Abate", ColumnType::Count, "DESCLASSIFICADOS"},
}};

constexpr std::array<Source, 2> legendSources {{
    {"Sigla", ColumnType::Text, "SIGLA"},
    {"Descrição", ColumnType::Text, "DESCRICAO"},
}};

const QString carcassFile = QStringLiteral("carcacas.csv");
const QString summaryFile = QStringLiteral("resumo.csv");
const QString legendFile = QStringLiteral("legenda.csv");

DataTable carcassTable(const QuartersRun &run)
{
    return table(QStringLiteral("Carcaças"), carcassFile,
                 carcassSources(run.panel().imprimirNumeroEtiqueta));
}

// The open chamber's carcass rows, with the chamber row's fields; the
// carcass cursor is put back (the report reads it).
void addCarcasses(DataTable &carcasses, const QuartersRun &run)
{
    const std::vector<Source> sources = carcassSources(run.panel().imprimirNumeroEtiqueta);
    QuartersDataSets &ds = run.dataSets();
    db::DataSet &rows = ds.cds_classificado;
    const int recNo = rows.recNo();
    const auto fields = fieldsOf(sources, ds.cds_Relatorio, &rows, chamberFields);
    for (rows.first(); !rows.eof(); rows.next())
        addRow(carcasses, fields);
    if (recNo > 0)
        rows.setRecNo(recNo);
}

// The summary and the legend as their data sets stand.
void addSummaryAndLegend(std::vector<DataTable> &out, QuartersDataSets &ds)
{
    DataTable resumo = table(QStringLiteral("Resumo"), summaryFile, summarySources);
    const auto summaryFields = fieldsOf(summarySources, ds.cds_Resumo);
    for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next())
        addRow(resumo, summaryFields);
    DataTable legenda = table(QStringLiteral("Legenda"), legendFile, legendSources);
    const auto legendFields = fieldsOf(legendSources, ds.cds_Legenda);
    for (ds.cds_Legenda.first(); !ds.cds_Legenda.eof(); ds.cds_Legenda.next())
        addRow(legenda, legendFields);
    out.push_back(std::move(resumo));
    out.push_back(std::move(legenda));
}

} // namespace

QuartersTables::QuartersTables(QuartersRun &run)
    : m_run(run)
    , m_carcasses(carcassTable(run))
{
    run.report().setChamberOpened([this] { addChamber(); });
}

QuartersTables::~QuartersTables()
{
    m_run.report().setChamberOpened({});
}

void QuartersTables::addChamber()
{
    addCarcasses(m_carcasses, m_run);
}

std::vector<DataTable> QuartersTables::take()
{
    m_run.report().setChamberOpened({});
    std::vector<DataTable> out;
    out.push_back(std::move(m_carcasses));
    addSummaryAndLegend(out, m_run.dataSets());
    m_carcasses = carcassTable(m_run);
    return out;
}

QStringList QuartersTables::csvFileNames()
{
    return {carcassFile, summaryFile, legendFile};
}

std::vector<DataTable> QuartersTables::collect(QuartersRun &run)
{
    QuartersDataSets &ds = run.dataSets();
    const RunFilters filters = run.filters();
    DataTable carcasses = carcassTable(run);

    // A chamber with more than one opening record of the day has a row for
    // each; its header and carcasses come from the first. Chambers are told
    // apart by their identity: two may share a number.
    db::DataSet &chambers = ds.cds_Relatorio;
    const int recNo = chambers.recNo();
    db::Value previous;
    bool first = true;
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        const db::Value chamber = chambers.fieldByName(QStringLiteral("ID_CAMARA")).value();
        if (!first && chamber == previous)
            continue;
        first = false;
        previous = chamber;
        ds.openChamber(filters);
        addCarcasses(carcasses, run);
    }
    if (recNo > 0)
        chambers.setRecNo(recNo);

    ds.openResumo(filters);
    run.report().CarregarLegenda();
    ds.openLegenda();
    std::vector<DataTable> out;
    out.push_back(std::move(carcasses));
    addSummaryAndLegend(out, ds);
    return out;
}

} // namespace r120::quarters
