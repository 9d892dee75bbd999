#pragma once

// The multi-select filter dialog: offers the rows of a caller's statement,
// narrows them by a search word (and by active state when the rows carry an
// active flag) and hands back one column's value of every marked row.
//
// Use (one pick; the dialog clears the record after every use, so fill it
// anew each time):
//
//   TF_PesquisaGlobal7Report &dlg = *F_PesquisaGlobal7Report;
//   dlg.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 AS SEL, C.CODIGO AS \"Código\", "
//                                               "C.DESCRICAO AS \"Descrição\", C.ATIVO FROM ... "
//                                               "WHERE A.CODIGO_EMPRESA = :EMPRESA");
//   dlg.parametrosPesquisa.utilizaMultiplasSelecao = true; // false: single choice
//   dlg.parametrosPesquisa.Parametros = {{QStringLiteral("EMPRESA"), db::Value::fromInt32(1)}};
//       // values of the statement's own :name parameters, when it has any
//   std::unique_ptr<QStringList> lista = dlg.Open();
//   if (lista) { // OK: the texts of the first column after SEL of the marked rows
//       for (const QString &codigo : *lista) ...
//   } // no list: cancelled, or the statement could not be opened
//
// The list belongs to the caller; the unique_ptr releases it. In
// multi-select mode the statement's first column is SEL (0 in every row),
// the active column, when there is one, is the last; at most nine columns
// are shown.

#include "search/C_PesquisaGlobal7.h"
#include "search/SearchDialogBase.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QModelIndex;
class QPainter;
class QSortFilterProxyModel;
class QStyleOptionViewItem;
class QTableView;
class QToolButton;
class QWidget;

namespace r120::search {

// What a caller hands the multi-select filter dialog before each use.
struct TParametrosPesquisa
{
    QString Sql; // the statement whose rows are offered
    QVariant ResultField = 1; // not consulted by the dialog (see its ResultField)
    QVariant DefaultField = 2; // 1-based, among the search columns
    QVariant DefaultOperator = 3; // 1-based; 3 is "Contendo"
    QString nomeCampoAtivo; // upper case; empty: ATIVO when Sql mentions it
    pgStyle Style = pgWordSearch; // not consulted by the dialog
    bool utilizaMultiplasSelecao = false; // true: marks and a list of marked rows
    // Values the caller's statement takes as :name parameters, bound by name
    // on every opening; none after clearing.
    std::vector<std::pair<QString, db::Value>> Parametros;
};

class TF_PesquisaGlobal7Report : public SearchDialogBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    // The caller's parameters for the next Open; cleared after every use.
    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the returned column: in multi-select mode counted
    // after SEL, in single-choice mode from the first column.
    int ResultField = 0;

    // Prepares the dialog from parametrosPesquisa and shows it modally. The
    // list on OK; none when the dialog was closed otherwise or could not be
    // prepared (the failure is absorbed).
    std::unique_ptr<QStringList> Open();

    // Active panel, inside the search panel.
    QWidget *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    // Grid: the table view over DataSource1, through the header's ordering
    // and filtering (cxGrid1DBTableView1Filter), and its eleven column slots.
    QTableView *cxGrid1DBTableView1;
    static constexpr int SlotCount = 11;
    static constexpr int SlotAtivo = 10;
    QString slotName(int slot) const;
    int slotField(int slot) const; // the bound result column; -1 when none
    // Shows only the rows whose slot displays `valor`, as a column header's
    // filter does (the header's context menu offers it); an empty value
    // shows every row. The statement is not touched.
    void filtrarColuna(int slot, const QString &valor);
    // Selection bar.
    QWidget *pnlMultiplasSelecao;
    QToolButton *b_SelecionarTodos;
    QToolButton *b_DesmarcarTodos;
    QToolButton *b_InverterSelecao;
    QSortFilterProxyModel *cxGrid1DBTableView1Filter;

    // Handlers.
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    // Fills the cell's rectangle and chooses the text colour of a row.
    void cxGrid1DBTableView1CustomDrawCell(QPainter *painter, QStyleOptionViewItem &option,
                                           const QModelIndex &index) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool pesquisar() override;
    void gradeDblClick() override { cxGrid1DBTableView1DblClick(); }

private:
    enum class Marcacao { Todos, Nenhum, Inverter };

    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void MontarSqlBase(); // writes the base statement and opens it
    void escreverSqlBase(); // the base statement with its parameters, closed
    void LimparParametros();

    void executar(std::unique_ptr<QStringList> &lista);
    void coletar(QStringList &lista);
    void prepararGrade();
    // Moves the dialog so that it stands centred over `abridor`.
    void centrarSobre(QWidget *abridor);
    // The window that was active when Open() was called.
    QPointer<QWidget> m_abridor;
    void reabrir();
    void marcar(Marcacao como);
    void tornarAtual(int sourceRow);
    int linhaAtual() const; // source row of the grid's current row, -1 none
    QString valorDaLinha(int row) const;

    bool vAtualizandoCheck = false;
    bool multipla = false;
    QString campoAtivo; // nomeCampoAtivo in force for this use
    int slotFields[SlotCount];
};

// The one instance; empty before it is created and after LibExit.
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;

} // namespace r120::search
