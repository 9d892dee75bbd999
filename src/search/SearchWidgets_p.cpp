/*
 * Builds the widgets common to the search dialogs and hands them back as a struct of plain
 * pointers, with small helpers for the case option, the Enter key and the wait cursor. create()
 * makes the toolbar, the panel's contents and the two context menus, and wires only the opening of
 * those menus; what the buttons and actions do is left for the caller to connect. Qt's parent
 * chain owns the widgets, so the struct may be copied or dropped freely. The search row is the
 * exception, as its layout has no parent until the caller places it.
 */
#include "search/SearchWidgets_p.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace r120::search {

namespace {

// Without a focus policy, a click on the button leaves the keyboard focus where it was, for
// instance in the search box.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFixedSize(65, 26);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    return b;
}

// The menu owns the action. The key is a real shortcut only for a widget that also holds the
// action, which is why create() adds the window menu's actions to the dialog as well.
QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(name);
    a->setShortcut(key);
    // Qt treats the main Return key and the keypad's Enter as different keys, so both are
    // registered; setShortcuts() replaces the single key set above.
    if (key == QKeySequence(Qt::Key_Return)) // and the keypad's Enter
        a->setShortcuts({key, QKeySequence(Qt::Key_Enter)});
    menu->addAction(a);
    return a;
}

} // namespace

SearchWidgets SearchWidgets::create(QDialog *dialog, int panelHeight)
{
    SearchWidgets w;
    dialog->setWindowTitle(QStringLiteral("Pesquisa "));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    dialog->setFont(font);

    w.toolbar = new QFrame(dialog);
    w.toolbar->setObjectName(QStringLiteral("ToolBar1"));
    w.toolbar->setFixedHeight(37);
    w.toolbar->setAutoFillBackground(true);
    QPalette white = w.toolbar->palette();
    white.setColor(QPalette::Window, Qt::white);
    w.toolbar->setPalette(white);
    auto *bar = new QHBoxLayout(w.toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    w.B_OK = toolButton(w.toolbar, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    w.B_Cancela = toolButton(w.toolbar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    auto *divider = new QFrame(w.toolbar);
    divider->setFrameShape(QFrame::VLine);
    w.B_Localiza
        = toolButton(w.toolbar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"));
    // Starts disabled; the code that uses the struct has to enable it once a search is possible.
    w.B_Localiza->setEnabled(false);
    // Its hint is never displayed: only the selection buttons show theirs.
    w.B_Localiza->setStatusTip(QStringLiteral("Localiza um registro"));
    w.B_Tabela = toolButton(w.toolbar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    // A hidden widget takes no room in the layout, so adding it to the bar below leaves no gap.
    w.B_Tabela->setVisible(false);
    bar->addWidget(w.B_OK);
    bar->addWidget(w.B_Cancela);
    bar->addWidget(divider);
    bar->addWidget(w.B_Localiza);
    bar->addWidget(w.B_Tabela);
    bar->addStretch();

    w.Panel1 = new QFrame(dialog);
    w.Panel1->setObjectName(QStringLiteral("Panel1"));
    w.Panel1->setFixedHeight(panelHeight);
    w.ComboBox1 = new QComboBox(w.Panel1);
    w.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    w.ComboBox1->setFixedWidth(145);
    w.ComboBox2 = new QComboBox(w.Panel1);
    w.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    w.ComboBox2->setFixedWidth(81);
    // These texts double as the operator names that SearchRules::Predicado() compares, so
    // translating or rewording them here alone would make the search fail with an error.
    w.ComboBox2->addItems(SearchRules::operadores());
    w.Word_Search = new QLineEdit(w.Panel1);
    w.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    w.Word_Search->setFixedWidth(196);
    // Created without a parent, so the caller must put it into Panel1's layout, which then takes
    // ownership.
    w.linhaPesquisa = new QHBoxLayout;
    w.linhaPesquisa->addWidget(w.ComboBox1);
    w.linhaPesquisa->addWidget(w.ComboBox2);
    w.linhaPesquisa->addWidget(w.Word_Search);
    w.linhaPesquisa->addStretch();

    w.opcoesCaixa = new QWidget(w.Panel1);
    auto *opcoes = new QVBoxLayout(w.opcoesCaixa);
    opcoes->setContentsMargins(0, 0, 0, 0);
    opcoes->setSpacing(0);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    tahoma.setBold(true);
    // Radio buttons with the same parent exclude each other by default. Creating all three under
    // opcoesCaixa is what makes them one group, with no QButtonGroup needed.
    const auto radio = [&](const QString &name, const QString &caption) {
        auto *r = new QRadioButton(caption, w.opcoesCaixa);
        r->setObjectName(name);
        r->setFont(tahoma);
        opcoes->addWidget(r);
        return r;
    };
    w.RadioMaiuscula = radio(QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    w.RadioMinuscula = radio(QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    w.RadioIdentico = radio(QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    // Agrees with modoDaCaixa(), which also falls back to upper case.
    w.RadioMaiuscula->setChecked(true);

    w.PopupMenu1 = new QMenu(dialog);
    w.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    w.Pesquisar1 = menuItem(w.PopupMenu1, QStringLiteral("Pesquisar1"),
                            QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3));
    w.PopupMenu1->addSeparator();
    w.OK1 = menuItem(w.PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                     QKeySequence(Qt::Key_Return));
    w.Cancela1 = menuItem(w.PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                          QKeySequence(Qt::Key_Escape));
    // The window's shortcuts work while the menu is closed.
    dialog->addActions({w.Pesquisar1, w.OK1, w.Cancela1});
    dialog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so the connection ends with it and the lambda
    // cannot run with a dead menu pointer. The signal gives the point in the dialog's coordinates,
    // while popup() expects screen coordinates.
    QObject::connect(
        dialog, &QWidget::customContextMenuRequested, w.PopupMenu1,
        [dialog, menu = w.PopupMenu1](const QPoint &p) { menu->popup(dialog->mapToGlobal(p)); });

    // Owned by the search box rather than the dialog, so menu and box go together.
    w.PopupMenu2 = new QMenu(w.Word_Search);
    w.PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    w.Localizar1 = new QAction(QStringLiteral("Localizar"), w.PopupMenu2);
    w.Localizar1->setObjectName(QStringLiteral("Localizar1"));
    // Shown beside the item; the search box handles the key itself, before
    // the window's Enter of OK1.
    w.Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    // A widget shortcut works only while a widget holding the action has the focus. The action is
    // added to the menu and not to the search box, so it does not compete with OK1 for Return
    // while the user types.
    w.Localizar1->setShortcutContext(Qt::WidgetShortcut);
    w.PopupMenu2->addAction(w.Localizar1);
    w.Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w.Word_Search, &QWidget::customContextMenuRequested, w.PopupMenu2,
                     [edit = w.Word_Search, menu = w.PopupMenu2](const QPoint &p) {
                         menu->popup(edit->mapToGlobal(p));
                     });
    return w;
}

// Only two buttons are needed: if neither is checked, the mode is upper case, which also covers a
// group with no choice made.
CaseMode modoDaCaixa(const QRadioButton *minusculas, const QRadioButton *identico)
{
    if (minusculas->isChecked())
        return CaseMode::Minusculas;
    if (identico->isChecked())
        return CaseMode::Identico;
    return CaseMode::Maiusculas;
}

bool isEnterKey(const QEvent *event)
{
    // The type must be tested before the cast below, since only key events are QKeyEvent objects.
    // Qt sends ShortcutOverride before it tries shortcuts; a filter that accepts it gets the key
    // as an ordinary press instead of triggering OK1.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Qt keeps override cursors on a stack, so these objects may be nested: each destructor takes off
// one entry, and the normal pointer returns when the outermost one ends, also when an exception
// leaves the scope.
WaitPointer::WaitPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitPointer::~WaitPointer()
{
    QApplication::restoreOverrideCursor();
}

} // namespace r120::search
