#pragma once

#include "search/SearchRules.h"

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAbstractItemView;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace r120::db {
class Connection;
}

namespace r120::search {

class DataSetModel;

// What the record search dialog and the multi-select filter dialog share:
// the toolbar, the search panel's lists, box and case options, the two
// context menus with their keys, the statement on the main connection with
// its local copy of the rows, and the commands that work alike in both.
// Each dialog adds its grid and runs its own search.
class SearchDialogBase : public QDialog
{
    Q_OBJECT
public:
    ~SearchDialogBase() override;

    static TPredicado Predicado(const QString &operador, const QString &valor)
    {
        return SearchRules::Predicado(operador, valor);
    }

    // Toolbar.
    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
    QToolButton *B_Tabela; // never visible
    // Search panel.
    QWidget *Panel1;
    QComboBox *ComboBox1; // the columns to search
    QComboBox *ComboBox2; // the operators
    QLineEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    // Window menu (F3, Enter, Esc) and search box menu (Enter).
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    QAction *Localizar1;

    // The statement and its local copy of the rows, shown through DataSource1.
    std::unique_ptr<db::Query> query;
    db::DataSet cdsMain;
    DataSetModel *DataSource1;

    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();
    void Word_SearchChange();
    void Pesquisar1Click();
    // Searches, then moves the focus to the grid unless the search ended
    // early on two or more rows.
    void Localizar1Click();

protected:
    SearchDialogBase(QWidget *owner, const QString &name, const QSize &clientSize, int panelHeight);

    // Runs the search; false when it ended early on two or more rows.
    virtual bool pesquisar() = 0;
    // A double click anywhere on the grid, rows or not.
    virtual void gradeDblClick() = 0;
    // Puts the grid under the search panel, then `rodape` when given.
    void montarGrade(QAbstractItemView *grade, QWidget *rodape = nullptr);

    // A query on the session's main connection (a new one when the session
    // changed); the rows closed.
    void prepararQuery();
    // Closes and opens the rows; the grid follows, also when opening fails.
    void reabrirLinhas();
    void fecharLinhas();

    // The condition for the word, column, operator and case option chosen.
    TCondicaoPesquisa condicaoEscolhida(const QStringList &statement) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The lists and box of the search panel, and the case options, for the
    // dialog to lay out in Panel1.
    QHBoxLayout *linhaPesquisa;
    QWidget *opcoesCaixa;

    // Shows the waiting pointer while it lives, whatever happens.
    class WaitPointer
    {
    public:
        WaitPointer();
        ~WaitPointer();
        WaitPointer(const WaitPointer &) = delete;
        WaitPointer &operator=(const WaitPointer &) = delete;
    };

private:
    QVBoxLayout *m_corpo;
    QPointer<QAbstractItemView> m_grade;
};

} // namespace r120::search
