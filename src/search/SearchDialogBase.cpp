/*
 * Builds what the search dialogs share: toolbar, search row, case options, context menus and the
 * model over the rows. The grid and the search itself come from the derived dialog. Buttons, menu
 * items and the filtered keys and double clicks end in the small handlers at the bottom, which
 * accept, reject or call pesquisar. A derived dialog hands over its grid with montarGrade, calls
 * prepararQuery to tie the data set to the session's connection, and after that loads rows with
 * reabrirLinhas. The functions that close or open the rows do it inside a model reload, so the
 * grid follows.
 */
#include "search/SearchDialogBase.h"

#include "search/DataSetModel.h"

#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/LibraryLocale.h"
#include "session/U_Global_Library.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>

namespace r120::search {

namespace {

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFixedSize(65, 26);
    // Clicking a button leaves the keyboard focus where it was, in the search box or the grid.
    b->setFocusPolicy(Qt::NoFocus);
    // a disabled command is greyed, as the platform draws it
    b->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"
                                    "QToolButton:disabled { color: gray; }"));
    return b;
}

QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(name);
    a->setShortcut(key);
    if (key == QKeySequence(Qt::Key_Return)) // and the keypad's Enter
        a->setShortcuts({key, QKeySequence(Qt::Key_Enter)});
    menu->addAction(a);
    return a;
}

} // namespace

SearchDialogBase::SearchDialogBase(QWidget *owner, const QString &name, const QSize &clientSize,
                                   int panelHeight)
    : QDialog(owner)
{
    setObjectName(name);
    resize(clientSize);
    setWindowTitle(QStringLiteral("Pesquisa "));
    ui::LibraryLocale::apply(this);
    // Qt's font cache keeps family names and outlives the library: they must
    // not point into its memory, as a string literal would.
    QFont font(QString::fromLatin1("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);

    auto *toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setFixedHeight(37);
    toolbar->setAutoFillBackground(true);
    QPalette white = toolbar->palette();
    white.setColor(QPalette::Window, Qt::white);
    toolbar->setPalette(white);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    B_OK = toolButton(toolbar, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = toolButton(toolbar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    auto *divider = new QFrame(toolbar);
    divider->setFrameShape(QFrame::VLine);
    B_Localiza = toolButton(toolbar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"));
    // Matches the search box, which starts empty; Word_SearchChange enables the button once there
    // is text.
    B_Localiza->setEnabled(false);
    // Its hint is never displayed: only the selection buttons show theirs.
    B_Localiza->setStatusTip(QStringLiteral("Localiza um registro"));
    B_Tabela = toolButton(toolbar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addWidget(divider);
    bar->addWidget(B_Localiza);
    bar->addWidget(B_Tabela);
    bar->addStretch();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(panelHeight);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems(SearchRules::operadores());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);
    // This row and opcoesCaixa are built here but not yet arranged inside Panel1. The derived
    // dialog has to put them into a layout there; until then the row has no owner and places
    // nothing.
    linhaPesquisa = new QHBoxLayout;
    linhaPesquisa->addWidget(ComboBox1);
    linhaPesquisa->addWidget(ComboBox2);
    linhaPesquisa->addWidget(Word_Search);
    linhaPesquisa->addStretch();

    opcoesCaixa = new QWidget(Panel1);
    auto *opcoes = new QVBoxLayout(opcoesCaixa);
    opcoes->setContentsMargins(0, 0, 0, 0);
    opcoes->setSpacing(0);
    QFont tahoma(QString::fromLatin1("Tahoma"));
    tahoma.setPointSize(8);
    tahoma.setBold(true);
    // The buttons share one parent, which makes them exclude one another. One is checked below, so
    // there is a choice from the start.
    const auto radio = [&](const QString &name, const QString &caption) {
        auto *r = new QRadioButton(caption, opcoesCaixa);
        r->setObjectName(name);
        r->setFont(tahoma);
        opcoes->addWidget(r);
        return r;
    };
    RadioMaiuscula = radio(QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula = radio(QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = radio(QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    RadioMaiuscula->setChecked(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                          QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                   QKeySequence(Qt::Key_Return));
    Cancela1 = menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                        QKeySequence(Qt::Key_Escape));
    // The window's shortcuts work while the menu is closed.
    addActions({Pesquisar1, OK1, Cancela1});
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    PopupMenu2 = new QMenu(Word_Search);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = new QAction(QStringLiteral("Localizar"), PopupMenu2);
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    // Shown beside the item; the search box handles the key itself, before
    // the window's Enter of OK1.
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2->addAction(Localizar1);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, PopupMenu2,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    // Widgets appear from top to bottom in the order they are added; montarGrade later appends the
    // grid and the footer under these two.
    m_corpo = new QVBoxLayout(this);
    m_corpo->setContentsMargins(0, 0, 0, 0);
    m_corpo->setSpacing(0);
    m_corpo->addWidget(toolbar);
    m_corpo->addWidget(Panel1);

    DataSource1 = new DataSetModel(cdsMain, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    using ui::HandlerGuard;
    // The generic argument list takes whatever the signal sends, such as the checked flag of
    // clicked or the text of textChanged, and drops it. Toolbar buttons and menu items for OK and
    // Cancela lead to the same handlers, so both ways of closing behave alike.
    connect(B_OK, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_CancelaClick(); }));
    connect(B_Localiza, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_LocalizaClick(); }));
    connect(Word_Search, &QLineEdit::textChanged, this,
            HandlerGuard::wrap([this](auto &&...) { Word_SearchChange(); }));
    connect(Pesquisar1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { Pesquisar1Click(); }));
    connect(OK1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { B_OKClick(); }));
    connect(Cancela1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { B_CancelaClick(); }));
    connect(Localizar1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { Localizar1Click(); }));
    // As a filter the dialog sees the box's keys before the box does, which eventFilter relies on
    // to claim Enter.
    Word_Search->installEventFilter(this);
}

// Left to Qt, the model would be deleted as a child in the base class destructor, after cdsMain is
// already gone. Deleting it here also takes it off the parent's child list, so it is not deleted
// twice.
SearchDialogBase::~SearchDialogBase()
{
    // The model reads the rows: it goes before the members.
    delete DataSource1;
}

void SearchDialogBase::montarGrade(QAbstractItemView *grade, QWidget *rodape)
{
    m_grade = grade;
    // The stretch of 1 gives the grid the height left over by the toolbar, the panel and the
    // footer.
    m_corpo->addWidget(grade, 1);
    if (rodape)
        m_corpo->addWidget(rodape);
    // An item view receives its mouse events on the viewport, so a filter on the grid itself would
    // miss the double click.
    grade->viewport()->installEventFilter(this);
    // Fusion (the style where no desktop names one) draws the scroll bar's
    // thumb light on a darker track: to a supervisor used to Windows the
    // track reads as the thumb and the bar as upside down. There the grid's
    // bars take Qt's Windows look; Windows' own styles are left alone.
    if (grade->style()->inherits("QFusionStyle")) {
        // The result is null when the style is not available, and the bars then keep Fusion. A
        // widget does not own the style set on it, so the grid becomes its parent and releases it;
        // both bars share the one object.
        if (QStyle *windows = QStyleFactory::create(QStringLiteral("Windows"))) {
            windows->setParent(grade);
            grade->verticalScrollBar()->setStyle(windows);
            grade->horizontalScrollBar()->setStyle(windows);
        }
    }
}

void SearchDialogBase::prepararQuery()
{
    // Checked before beginReload, so this error cannot leave the model in the middle of a reset.
    if (!session::Global_Library)
        throw ui::Error(QStringLiteral("A sessão da biblioteca não está aberta."));
    db::Connection &conexao = session::Global_Library->DBXConnection;
    DataSource1->beginReload();
    cdsMain.close();
    // The query is kept between uses while it belongs to the session's present connection; a new
    // connection needs a new query. The data set is detached first because the assignment destroys
    // the old query, and cdsMain would otherwise still point at it.
    if (!query || &query->connection() != &conexao) {
        cdsMain.setQuery(nullptr);
        query = std::make_unique<db::Query>(conexao);
        cdsMain.setQuery(query.get());
    }
    DataSource1->endReload();
}

// Runs the query again with its present text and parameters, so prepararQuery must have come
// first. Opening may throw, for instance on a statement the database refuses. The reset is ended
// in that case too, since views would otherwise wait for its end, and the error goes on to the
// caller.
void SearchDialogBase::reabrirLinhas()
{
    DataSource1->beginReload();
    try {
        cdsMain.close();
        cdsMain.open();
    } catch (...) {
        DataSource1->endReload();
        throw;
    }
    DataSource1->endReload();
}

// Once the data set is closed the model reports no rows, and the reset makes the grid drop those
// it was showing.
void SearchDialogBase::fecharLinhas()
{
    DataSource1->beginReload();
    cdsMain.close();
    DataSource1->endReload();
}

TCondicaoPesquisa SearchDialogBase::condicaoEscolhida(const QStringList &statement) const
{
    // Upper case is the starting value, so RadioMaiuscula needs no test of its own.
    CaseMode modo = CaseMode::Maiusculas;
    if (RadioMinuscula->isChecked())
        modo = CaseMode::Minusculas;
    else if (RadioIdentico->isChecked())
        modo = CaseMode::Identico;
    // Field and operator go in as the texts shown in the combo boxes, not as positions, so the
    // wording of the items matters to the condition.
    return SearchRules::condicao(ComboBox1->currentText(), modo, ComboBox2->currentText(),
                                 Word_Search->text(), statement);
}

bool SearchDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Qt offers a key first as ShortcutOverride. Accepting that keeps the window's Return shortcut
    // from firing and brings the key back as a normal KeyPress. The search runs on the second
    // event alone, as acting on both would run it twice.
    if (watched == Word_Search && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter belongs to the search box's Localizar1, not the window's OK1.
            event->accept();
            if (type == QEvent::KeyPress)
                ui::HandlerGuard::run([this] { Localizar1Click(); });
            return true;
        }
    }
    // The event type first: while the grid is being destroyed its viewport
    // still sends events, and the grid is no longer a grid to look at.
    if (type == QEvent::MouseButtonDblClick && m_grade && watched == m_grade->viewport()) {
        ui::HandlerGuard::run([this] { gradeDblClick(); });
        // The grid does not see the double click, so it neither starts editing a cell nor emits
        // its own doubleClicked signal.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchDialogBase::B_OKClick()
{
    // QDialog passes accept and reject on to done with the matching result, so a derived dialog
    // that overrides done handles both there.
    accept();
}

void SearchDialogBase::B_CancelaClick()
{
    reject();
}

void SearchDialogBase::B_LocalizaClick()
{
    pesquisar();
}

void SearchDialogBase::Word_SearchChange()
{
    // Blanks count as text: a single space enables the button.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void SearchDialogBase::Pesquisar1Click()
{
    if (Pesquisar1->isEnabled())
        pesquisar();
}

void SearchDialogBase::Localizar1Click()
{
    // The search runs first, and the other tests look at the state it leaves. After success the
    // focus moves to the grid, so the arrow keys can pick a row at once; otherwise it stays in the
    // search box, where the word can be changed.
    if (pesquisar() && isVisible() && m_grade)
        m_grade->setFocus();
}

// Qt keeps override cursors on a stack, so one set here needs one restore. Tying the pair to an
// object's lifetime restores the pointer even when an exception leaves the scope, and lets waits
// be nested.
SearchDialogBase::WaitPointer::WaitPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

SearchDialogBase::WaitPointer::~WaitPointer()
{
    QApplication::restoreOverrideCursor();
}

} // namespace r120::search
