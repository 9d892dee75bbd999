#pragma once

#include "search/SearchRules.h"

#include <QString>

class QAction;
class QComboBox;
class QDialog;
class QEvent;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;

namespace r120::search {

// The pieces both search dialogs show alike: the toolbar, the search panel's
// lists, box and case options, and the two context menus. Every widget has
// the dialog (or one of its panels) as parent.
struct SearchWidgets
{
    QWidget *toolbar = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QToolButton *B_Tabela = nullptr;
    QWidget *Panel1 = nullptr;
    QHBoxLayout *linhaPesquisa = nullptr; // lists and box, where a dialog adds more
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QWidget *opcoesCaixa = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Localizar1 = nullptr;

    // Builds them for `dialog`; the caller lays out Panel1 and connects.
    static SearchWidgets create(QDialog *dialog, int panelHeight);
};

// The case mode the three options choose.
CaseMode modoDaCaixa(const QRadioButton *minusculas, const QRadioButton *identico);

// True for the Enter keys (main and keypad).
bool isEnterKey(const QEvent *event);

// Shows the waiting pointer while it lives, whatever happens.
class WaitPointer
{
public:
    WaitPointer();
    ~WaitPointer();
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

} // namespace r120::search
