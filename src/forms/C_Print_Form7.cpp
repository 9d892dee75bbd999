/*
 * Builds the base dialog of a report window, with its command buttons and a matching menu, and
 * runs the report commands under a guard. A click or a menu item ends in clickButton(), which
 * looks the handler up in m_onClick at that moment. The constructor fills that table with calls to
 * the click handlers; FormCreate() later sets the two report handlers aside and puts guarded() in
 * their place, so a derived window's bindings must be made before it runs. guarded() lets the
 * focused field finish, turns away a second command through BotaoClicado, then calls the saved
 * handler.
 */
#include "forms/C_Print_Form7.h"

#include "forms/FormStyle_p.h"
#include "forms/PopupMenu_p.h"
#include "forms/U_Preview7.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/LibraryApplication.h"
#include "platform/ui/LibraryLocale.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace r120::forms {

namespace {

// Clears the running flag whatever way the command ends.
class RunningFlag
{
public:
    explicit RunningFlag(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RunningFlag() { m_flag = false; }
    // A copy would clear the flag at its own end, while the command still runs.
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

TCF_Print_Form7::TCF_Print_Form7(QWidget *AOwner)
    : TCF_Global_Form7(AOwner)
{
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(481, 199);

    // Buttons join the tool bar as they are created, so the order of these calls and of the
    // divider is the order on screen.
    B_Visualiza = commandButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = commandButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    auto *divider = new QFrame(ToolBar1);
    divider->setObjectName(QStringLiteral("Template_Separator2"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedSize(8, 26);
    Template_Separator2 = divider;
    ToolBar1->addWidget(Template_Separator2);
    B_Sair = commandButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"));

    // The handlers bound by name: a derived window's overrides.
    m_onClick.insert(B_Visualiza, [this](QObject *s) { B_VisualizaClick(s); });
    // The virtual call is resolved when the click comes. Called directly in this constructor it
    // would reach the base version, as the derived part does not exist yet.
    m_onClick.insert(B_Imprime, [this](QObject *s) { B_ImprimeClick(s); });
    m_onClick.insert(B_Sair, [this](QObject *s) { B_SairClick(s); });

    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    // The shortcuts act wherever the focus is inside the control the menu
    // is attached to.
    auto item = [this](const QString &name, const QString &caption, const QKeySequence &shortcut,
                       void (TCF_Print_Form7::*handler)(QObject *)) {
        return addMenuItem(Print_PopupMenu, this, name, caption, shortcut,
                           Qt::WidgetWithChildrenShortcut, handler);
    };
    Visualiza1 = item(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"),
                      QKeySequence(Qt::CTRL | Qt::Key_I), &TCF_Print_Form7::Visualiza1Click);
    Imprime1 = item(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                    QKeySequence(Qt::CTRL | Qt::Key_P), &TCF_Print_Form7::Imprime1Click);
    N2 = addMenuSeparator(Print_PopupMenu, QStringLiteral("N2"));
    Sair1 = item(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                 QKeySequence(Qt::CTRL | Qt::Key_F4), &TCF_Print_Form7::Sair1Click);
}

// Defined here, where QPrinter is a complete type: the header only declares it, and destroying
// m_printer needs the full definition.
TCF_Print_Form7::~TCF_Print_Form7() = default;

QToolButton *TCF_Print_Form7::commandButton(const QString &name, const QString &caption,
                                            const QString &hint)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setFixedSize(65, 26);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A speed button never takes the focus: the field being edited keeps it
    // until the command takes it away.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(suiteFont(8, true));
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, navy());
    button->setPalette(p);
    ToolBar1->addWidget(button);
    // Only the button is captured. Its handler is looked up at click time, so FormCreate() and
    // setOnClick() can swap it without a new connection.
    connect(button, &QToolButton::clicked, this, [this, button] { clickButton(button); });
    return button;
}

void TCF_Print_Form7::attachPopupMenu(QWidget *control)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        control, &QWidget::customContextMenuRequested, this,
        [this, control](const QPoint &pos) { Print_PopupMenu->popup(control->mapToGlobal(pos)); });
    // Opening the menu does not need this, the shortcuts do: their scope is the widgets the
    // actions were added to and the children of those, so Ctrl+P typed in the control would
    // otherwise not reach Imprime1.
    control->addActions({Visualiza1, Imprime1, N2, Sair1});
}

QPrintDialog *TCF_Print_Form7::PrintDialog1()
{
    if (!m_printDialog) {
        // The printer comes first because the dialog works on it by pointer. Both live as long as
        // the form: m_printer owns the one, the form is parent of the other.
        m_printer = std::make_unique<QPrinter>();
        m_printDialog = new QPrintDialog(m_printer.get(), this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
        ui::LibraryLocale::apply(m_printDialog);
        m_printDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_printDialog;
}

TCF_Print_Form7::TNotifyEvent TCF_Print_Form7::onClick(QToolButton *button) const
{
    // A button without an entry gives an empty function, and the lookup adds nothing to the table.
    return m_onClick.value(button);
}

void TCF_Print_Form7::setOnClick(QToolButton *button, TNotifyEvent handler)
{
    m_onClick.insert(button, std::move(handler));
}

void TCF_Print_Form7::clickButton(QToolButton *button)
{
    ui::HandlerGuard::run([&] {
        // Must precede the lookup, so that a click made before the first showing already finds the
        // guard and not the bare handler.
        ensureCreated();
        // A copy, so the running handler stays alive even if it calls setOnClick() for its own
        // button.
        const TNotifyEvent handler = m_onClick.value(button);
        if (handler)
            handler(button);
    });
}

void TCF_Print_Form7::ensureCreated()
{
    if (!m_created)
        FormCreate(this);
}

void TCF_Print_Form7::FormCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (m_created)
        return;
    // A second pass would save the guard as its own inner handler: guarded() would set
    // BotaoClicado, call itself, find the flag set and abort, and the report would not start.
    m_created = true;
    EventoVisualizaFilho = m_onClick.value(B_Visualiza);
    EventoImprimeFilho = m_onClick.value(B_Imprime);
    m_onClick.insert(B_Visualiza, [this](QObject *s) { guarded(s, EventoVisualizaFilho); });
    m_onClick.insert(B_Imprime, [this](QObject *s) { guarded(s, EventoImprimeFilho); });
    BotaoClicado = false;
}

void TCF_Print_Form7::guarded(QObject *Sender, const TNotifyEvent &handler)
{
    // The field being edited finishes first: its leave processing validates
    // and takes over what was typed. A field that refuses keeps the focus,
    // and the command does not start.
    if (QWidget *focused = focusWidget()) {
        // clearFocus() delivers the focus-out event before it returns, so a field that rejects its
        // content has already taken the focus back when the next line asks.
        focused->clearFocus();
        if (focusWidget())
            throw ui::SilentAbort();
    }
    if (BotaoClicado)
        throw ui::SilentAbort(); // a command is already running
    // Set only after the test above. Made earlier, it would on a refused call clear the flag of
    // the command that is still running.
    RunningFlag running(BotaoClicado);
    if (handler)
        handler(Sender);
}

void TCF_Print_Form7::Preview(QObject *Sender, report::Report &Report)
{
    Q_UNUSED(Sender);
    ui::LibraryApplication *app = ui::LibraryApplication::instance();
    // The application's window owner is preferred as parent; this form stands in when there is no
    // application object or no such owner.
    QWidget *owner = app && app->windowOwner() ? app->windowOwner() : this;
    auto *preview = new TCF_Preview7(owner);
    CF_Preview7 = preview;
    preview->Execute(Report);
    // Reached once Execute() returns. The deletion waits for the event loop, so events still
    // pending for the window find it alive.
    preview->deleteLater();
}

void TCF_Print_Form7::B_VisualizaClick(QObject *Sender)
{
    Q_UNUSED(Sender);
}

void TCF_Print_Form7::B_ImprimeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
}

void TCF_Print_Form7::B_SairClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // B_Sair stays outside the guard: closing neither makes the focused field finish first nor
    // looks at BotaoClicado.
    close();
}

void TCF_Print_Form7::Visualiza1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Going through the button gives the menu the same path as a click, guard included, with the
    // button as Sender. click() does nothing while the button is disabled, so disabling it stops
    // the menu command too.
    B_Visualiza->click();
}

void TCF_Print_Form7::Imprime1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    B_Imprime->click();
}

void TCF_Print_Form7::Sair1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    B_Sair->click();
}

void TCF_Print_Form7::B_ConfiguraClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The result is not needed: accepted settings are stored in m_printer, which later uses of the
    // dialog share.
    PrintDialog1()->exec();
}

void TCF_Print_Form7::ToolButton6Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    close();
}

void TCF_Print_Form7::showEvent(QShowEvent *event)
{
    // By the first showing the derived constructor has finished, so its bindings are the ones
    // saved. Later showings change nothing.
    ensureCreated();
    TCF_Global_Form7::showEvent(event);
}

} // namespace r120::forms
