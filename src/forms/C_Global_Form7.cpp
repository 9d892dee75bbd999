/*
 * Builds the fixed-size window with its tool strip and passes typed characters through
 * FormKeyPress before the focused control gets them. An event filter on the application picks out
 * key presses for this window's focus widget, reduces each to one character and hands it over by
 * reference. The value left in Key decides what follows: unchanged lets the original event go on,
 * a different character is sent in its place, and null swallows the key. The two provider-flag
 * helpers stand apart from this and touch only the data set they are given.
 */
#include "forms/C_Global_Form7.h"

#include "forms/FormStyle_p.h"
#include "platform/db/DataSet.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/LibraryLocale.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QToolBar>

namespace r120::forms {

namespace {

constexpr int toolStripHeight = 37;
constexpr QChar enterKey(13);

QFrame *whitePanel(QWidget *parent, const QString &name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    // A child widget does not paint its own Window colour unless this is set, so the white below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    return panel;
}

// The character the suite's windows receive for a key event, as the
// keyboard produces it: Ctrl+Enter is a line feed, not a carriage return.
QChar typedCharacter(const QKeyEvent *event)
{
    // Arrows, function keys and the like carry no text; the null character tells eventFilter to
    // let them pass untouched.
    if (event->text().size() != 1)
        return QChar();
    QChar c = event->text().at(0);
    if (c == enterKey && (event->modifiers() & Qt::ControlModifier))
        c = QChar(10);
    return c;
}

// The grid that holds the focus, directly or through a cell editor.
QTableView *focusedGrid(QWidget *window)
{
    // A cell editor sits inside the grid, so the search climbs from the focus widget through its
    // parents and stops at the window.
    for (QWidget *w = window->focusWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<QTableView *>(w))
            return grid;
    }
    return nullptr;
}

} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget *AOwner)
    : QDialog(AOwner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(suiteFont(8));
    ui::LibraryLocale::apply(this);
    setFixedSize(615, 335);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(0, 0));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { background: white; border: none; spacing: 0px; padding: 0px; }"));

    Template_Separator1 = new QWidget(ToolBar1);
    Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
    Template_Separator1->setFixedSize(4, 26);
    ToolBar1->addWidget(Template_Separator1);
    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);

    // Qt holds back a hidden widget's resize event until it is shown, so the strip is laid out
    // once here.
    layoutToolStrip();

    // Every key of the window passes FormKeyPress before the control.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// Nothing to undo by hand: Qt drops a destroyed object from the application's event filters and
// deletes its child widgets.
TCF_Global_Form7::~TCF_Global_Form7() = default;

void TCF_Global_Form7::FormKeyPress(QObject *Sender, QChar &Key)
{
    Q_UNUSED(Sender);
    if (Key != enterKey)
        return;
    if (QTableView *grid = focusedGrid(this)) {
        // The grid still receives the Enter key.
        QAbstractItemModel *model = grid->model();
        if (!model)
            return;
        const QModelIndex current = grid->currentIndex();
        const int columns = model->columnCount(grid->rootIndex());
        // Like the other returns in this branch, this leaves Key as Enter, so the grid gets the
        // key even when there is no cell to move to.
        if (columns == 0 || model->rowCount(grid->rootIndex()) == 0)
            return;
        const int row = current.isValid() ? current.row() : 0;
        const int column = current.isValid() ? current.column() : 0;
        // With three columns, Enter goes from 0 to 1, 1 to 2 and 2 back to 0, in the same row.
        // Without a current cell the count starts at column 0, so the first Enter lands on column
        // 1.
        const int next = column >= columns - 1 ? 0 : column + 1;
        grid->setCurrentIndex(model->index(row, next, grid->rootIndex()));
        return;
    }
    // Clearing Key makes eventFilter swallow the press. Otherwise an Enter the control ignores
    // would travel up to QDialog, which clicks the default button.
    Key = QChar();
    focusNextPrevChild(true);
}

void TCF_Global_Form7::SetFlagField(db::DataSet &DataSet, const QStringList &Field,
                                    db::ProviderFlags Flags)
{
    for (const QString &name : Field) {
        db::Field &field = DataSet.fieldByName(name);
        field.setProviderFlags(Flags);
        field.setRequired(false);
    }
}

void TCF_Global_Form7::SetFlagKey(db::DataSet &DataSet, const QStringList &Keys)
{
    // Walks the data set rather than Keys, so a key name without a field is passed over silently.
    // Key fields have their flags replaced as a whole; the others lose pfInWhere and keep the
    // rest.
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        db::Field &field = DataSet.field(i);
        // Exact names: the data set's own lookup would ignore case.
        if (Keys.contains(field.fieldName(), Qt::CaseSensitive))
            field.setProviderFlags(db::pfInUpdate | db::pfInWhere | db::pfInKey);
        else
            field.setProviderFlags(field.providerFlags() & ~db::pfInWhere);
    }
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object in the application, including the native window
    // object that receives a key before the widget does.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return false;
    // Once per key: not again as an ignored key travels up to the parents.
    QWidget *focus = QApplication::focusWidget();
    // When nothing has the focus, Qt sends keys to the window itself, which the second case lets
    // in.
    if (widget != focus && !(focus == nullptr && widget == this))
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const QChar typed = typedCharacter(keyEvent);
    if (typed.isNull())
        return false;
    QChar key = typed;
    const bool ok = ui::HandlerGuard::run([&] { FormKeyPress(widget, key); });
    // A guard that reports failure swallows the key, just as a cleared Key does.
    if (!ok || key.isNull())
        return true;
    if (key != typed) {
        QKeyEvent changed(QEvent::KeyPress, keyEvent->key(), keyEvent->modifiers(), QString(key),
                          keyEvent->isAutoRepeat(), static_cast<ushort>(keyEvent->count()));
        // The new event passes this filter again, so FormKeyPress sees the replacement too. An
        // override that turns ',' into '.' must leave '.' alone, or the sending would never end.
        QCoreApplication::sendEvent(widget, &changed);
        return true;
    }
    return false;
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the suite's windows unless a window says so.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning without QDialog's handler is what prevents the reject(); other keys still
        // reach it.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutToolStrip();
}

void TCF_Global_Form7::layoutToolStrip()
{
    const int w = width();
    Panel_ToolBar->setGeometry(0, 0, w, toolStripHeight);
    Panel_TopToolBar->setGeometry(0, 0, w, 5);
    ToolBar1->setGeometry(0, 5, w, 30);
    // The line covers the strip's last three rows, y 34 to 36. It shares row 34 with the tool bar
    // (5 to 34) and shows on top there because it was created later.
    Bevel_Panel->setGeometry(0, toolStripHeight - 3, w, 3);
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as a restore after minimising. The
    // flag limits centring to the first showing, so a window the user has moved reopens where it
    // was.
    if (!m_centred && !event->spontaneous()) {
        m_centred = true;
        // On an available area of 1920 by 1040 the centre is (959, 519); a 615 by 335 window has
        // its own at (307, 167), so it moves to (652, 352).
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

} // namespace r120::forms
