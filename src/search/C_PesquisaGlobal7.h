#pragma once

// The record search dialog: lists the rows of a caller's statement, lets the
// user order them by a column title and, in the search style, narrow them by
// a search word, and returns one column's value of the row picked.
//
//   db::Value codigo = F_PesquisaGlobal7->Open(
//       QStringLiteral("SELECT ROWID, CODIGO, NOME FROM ..."), 2 /*ResultField*/,
//       3 /*DefaultField*/, 3 /*DefaultOperator: Contendo*/, pgWordSearch, QStringLiteral("NOME"));
//   if (!codigo.isNull()) ...
//
// Positions count every result column from 1, ROWID included; a ROWID column
// is never shown. Errors of the statement reach the caller.

#include "search/SearchDialogBase.h"

#include "platform/db/Value.h"

class QTableView;

namespace r120::search {

// Whether a search dialog offers the search panel.
enum pgStyle { pgSingle, pgWordSearch };

// Created hidden at load and reused until LibExit.
class TF_PesquisaGlobal7 : public SearchDialogBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal7() override;

    // Shows the rows of `SQL` modally; the value of column ResultField
    // (1-based) of the row picked with OK, with the column's own type; null
    // when there are no rows or the dialog was closed otherwise.
    db::Value Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                   pgStyle Style, const QString &OrderField);

    QTableView *DBGrid1;

    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;
    bool pesquisar() override;
    void gradeDblClick() override { DBGrid1DblClick(); }

private:
    void FormShow();
    void cdsMainAfterOpen();
    void reabrir();
    void primeiraLinha(); // makes the first row current, on a shown column

    bool focoNaPesquisa = false;
};

// The one instance; empty before it is created and after LibExit.
extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;

} // namespace r120::search
