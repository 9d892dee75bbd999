#pragma once

#include "forms/C_Print_Form7.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersRun.h"

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QToolButton;

namespace r120::db {
class Connection;
}

namespace r120::forms {
class DateEdit;
}

namespace r120::quarters {

// The R120 window "R120 - Disponibilidade de Quartos para Desossa /
// Expedição": the filter panel (line, slaughter and base dates, chamber and
// destination lists with their pickers, piece-type filter, label numbers)
// and the run behind "Visualiza" and "Imprime", which is QuartersRun, the
// same run as the headless "r120 report". Controls carry their given object
// names. Everything runs on the connection given at creation, which must
// outlive the window.
class TF_RDisponibilidadeQuartos : public forms::TCF_Print_Form7
{
    Q_OBJECT
public:
    TF_RDisponibilidadeQuartos(db::Connection &connection, QWidget *owner = nullptr);
    ~TF_RDisponibilidadeQuartos() override;

    // Where "Imprime" prints: a set-up given here stands in for the print
    // dialog (a test sends the pages to a PDF file). Empty: "Imprime" opens
    // the print dialog.
    using PrinterSetup = std::function<void(QPrinter &)>;
    static void setPrinterSetup(PrinterSetup setup);

    QuartersDataSets &dataSets() { return m_dataSets; }
    QuartersRun &run() { return m_run; }
    // The panel as it stands.
    FilterPanel filterPanel() const;

    // Handlers. FormShow runs when the export shows the window (a database
    // error there reaches the export's caller).
    void FormShow();
    void DBLookupComboBoxLinhaCloseUp();
    void btnCamaraClick();
    void b_pesquisaDestinoClick();
    void edtCamaraExit();
    void edtDestinosExit();
    void cbFiltroTipoPecaClick();
    void CarregarFiltroProcedencia();
    void CarregarFiltroTipoPeca();
    // The run behind both commands: Sender is B_Visualiza (preview) or
    // B_Imprime (print). The print window base calls it through its guard.
    void B_VisualizaClick(QObject *Sender) override;

    QComboBox *DBLookupComboBoxLinha = nullptr;
    forms::DateEdit *cxDateEditDataAbate = nullptr;
    forms::DateEdit *edtDataBase = nullptr;
    QPlainTextEdit *edtCamara = nullptr;
    QToolButton *btnCamara = nullptr;
    QLabel *txtCamara = nullptr;
    QPlainTextEdit *edtDestinos = nullptr;
    QToolButton *b_pesquisaDestino = nullptr;
    QLabel *lblDestinos = nullptr;
    QCheckBox *chkImprimirNumeroEtiqueta = nullptr;
    QCheckBox *cbFiltroTipoPeca = nullptr;
    QGroupBox *gbFiltroTipoPeca = nullptr;
    QCheckBox *cbTraseiro = nullptr;
    QCheckBox *cbPontaAgulha = nullptr;
    QCheckBox *cbDianteiro = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPanel();
    void fillLineList();
    double lookupKeyValue() const;
    double currentLineCompany() const;
    // Opens the multi-select filter dialog over `sql` with its bound
    // parameters and appends the chosen codes to the memo, which then takes
    // the focus. Cancelled: nothing changes.
    void pick(QPlainTextEdit *memo, const QStringList &sql,
              std::vector<std::pair<QString, db::Value>> params);
    void preview();
    void print();

    QuartersDataSets m_dataSets;
    QuartersRun m_run;
};

// The window the last call of the export created; a modal call empties it
// again before returning.
extern TF_RDisponibilidadeQuartos *F_RDisponibilidadeQuartos;

} // namespace r120::quarters
