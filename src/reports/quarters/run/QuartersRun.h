#pragma once

#include "platform/ui/Error.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersReport.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace r120::report {
class Document;
class Generator;
} // namespace r120::report

namespace r120::quarters {

// "Filtrar Tipo Peça" checked without any piece: the window shows the
// message in a warning box and the run ends without touching anything.
class PieceTypeRequired : public ui::Error
{
public:
    PieceTypeRequired();
    static QString text();
};

// A chamber line that is not a whole number; the keys written before it
// stay and no report is produced.
class InvalidInteger : public ui::Error
{
public:
    explicit InvalidInteger(const QString &text);
};

// A chamber code as the user typed it: an optional sign and decimal digits,
// blanks around allowed, within 32 bits. Throws InvalidInteger.
qint32 wholeNumber(const QString &line);

// The run behind "Visualiza" and "Imprime" (and the headless command):
// checks the filters, writes the filter keys, opens the chambers and sets
// up the report; then the caller generates it and sends the pages to a
// device of its own (viewer, printer, PDF file).
class QuartersRun
{
public:
    explicit QuartersRun(QuartersDataSets &dataSets);
    ~QuartersRun();
    QuartersRun(const QuartersRun &) = delete;
    QuartersRun &operator=(const QuartersRun &) = delete;

    QuartersDataSets &dataSets() const { return m_dataSets; }
    QuartersReport &report() { return m_report; }
    const QuartersReport &report() const { return m_report; }

    // Steps 1 to 5 of the run: piece-type check (PieceTypeRequired),
    // piece-type and destination keys, chamber key 1 (InvalidInteger),
    // cds_Relatorio, the piece columns' fields. Database errors propagate.
    void prepare(const FilterPanel &panel);
    // Generates the prepared report into pages.
    std::shared_ptr<report::Document> generate();
    // The same, page by page (a viewer shows the first page early).
    std::unique_ptr<report::Generator> generator();

    // The panel of the last prepare().
    const FilterPanel &panel() const { return m_panel; }
    // The parameters every report query takes from the window.
    RunFilters filters() const;

    // The filter keys from `panel` as it stands (prepare() and the window's
    // pickers write them). Key 3 from the destination lines; sets
    // filtrarProcedencia and listaProcedenciaFiltro.
    void CarregarFiltroProcedencia(const FilterPanel &panel);
    // Key 6 from the piece check boxes; sets filtrarTipoPeca.
    void CarregarFiltroTipoPeca(const FilterPanel &panel);
    // Key 1 from the chamber lines (InvalidInteger).
    void CarregarFiltroCamara(const FilterPanel &panel);
    // Reads the company's print option into ImprimiDataEmissao.
    void readPrintOption(double codigoEmpresa);

    bool ImprimiDataEmissao = false;
    qint16 filtrarProcedencia = 0;
    QString listaProcedenciaFiltro;
    qint16 filtrarTipoPeca = 0;

private:
    QuartersDataSets &m_dataSets;
    FilterPanel m_panel;
    QuartersReport m_report;
};

} // namespace r120::quarters
