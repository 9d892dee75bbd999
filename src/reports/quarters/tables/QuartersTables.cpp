#include "reports/quarters/tables/QuartersTables.h"

#include "reports/quarters/QuartersRun.h"

namespace r120::quarters {

namespace {

// A column and the field of the data set it comes from.
struct Source
{
    const char *heading;
    ColumnType type;
    const char *field;
};

DataTable table(const QString &name, const QString &fileName, const std::vector<Source> &sources)
{
    DataTable t;
    t.name = name;
    t.fileName = fileName;
    for (const Source &s : sources)
        t.columns.push_back({QString::fromUtf8(s.heading), s.type});
    return t;
}

void addRow(DataTable &table, const std::vector<Source> &sources, const db::DataSet &first,
            const db::DataSet *second = nullptr, size_t fromSecond = 0)
{
    std::vector<db::Value> row;
    row.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const db::DataSet &ds = second && i >= fromSecond ? *second : first;
        row.push_back(ds.fieldByName(QString::fromLatin1(sources[i].field)).value());
    }
    table.rows.push_back(std::move(row));
}

} // namespace

std::vector<DataTable> QuartersTables::collect(QuartersRun &run)
{
    QuartersDataSets &ds = run.dataSets();
    const RunFilters filters = run.filters();
    const bool labels = run.panel().imprimirNumeroEtiqueta;
    const ColumnType piece = labels ? ColumnType::Text : ColumnType::Count;

    // The chamber's fields first, then the carcass row's.
    const std::vector<Source> carcass {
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
    const size_t chamberFields = 5;
    DataTable carcasses
        = table(QStringLiteral("Carcaças"), QStringLiteral("carcacas.csv"), carcass);

    // A chamber with more than one opening record of the day has a row for
    // each; its header and carcasses come from the first.
    db::DataSet &chambers = ds.cds_Relatorio;
    const int recNo = chambers.recNo();
    db::Value previous;
    bool first = true;
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        const db::Value number = chambers.fieldByName(QStringLiteral("NUMERO_CAMARA")).value();
        if (!first && number == previous)
            continue;
        first = false;
        previous = number;
        ds.openChamber(filters);
        db::DataSet &rows = ds.cds_classificado;
        for (rows.first(); !rows.eof(); rows.next())
            addRow(carcasses, carcass, chambers, &rows, chamberFields);
    }
    if (recNo > 0)
        chambers.setRecNo(recNo);

    const std::vector<Source> summary {
        {"Câmara", ColumnType::Text, "CAMARA"},
        {"Banda", ColumnType::Text, "BANDA"},
        {"Habilitação", ColumnType::Text, "CLASSIFICACAO_RASTREABILIDADE"},
        {"Conforme Para", ColumnType::Text, "STATUS"},
        {"Total", ColumnType::Count, "TOTAL_CAMARA"},
        {"Desclassificadas Abate", ColumnType::Count, "DESCLASSIFICADOS"},
    };
    DataTable resumo = table(QStringLiteral("Resumo"), QStringLiteral("resumo.csv"), summary);
    ds.openResumo(filters);
    for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next())
        addRow(resumo, summary, ds.cds_Resumo);

    const std::vector<Source> legend {
        {"Sigla", ColumnType::Text, "SIGLA"},
        {"Descrição", ColumnType::Text, "DESCRICAO"},
    };
    DataTable legenda = table(QStringLiteral("Legenda"), QStringLiteral("legenda.csv"), legend);
    run.report().CarregarLegenda();
    ds.openLegenda();
    for (ds.cds_Legenda.first(); !ds.cds_Legenda.eof(); ds.cds_Legenda.next())
        addRow(legenda, legend, ds.cds_Legenda);

    std::vector<DataTable> out;
    out.push_back(std::move(carcasses));
    out.push_back(std::move(resumo));
    out.push_back(std::move(legenda));
    return out;
}

} // namespace r120::quarters
