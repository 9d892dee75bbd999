#pragma once

// How a report window plugs in (TF_... : TCF_Print_Form7):
//  - Its report work goes in overrides of B_VisualizaClick(Sender) and
//    B_ImprimeClick(Sender). Sender is B_Visualiza or B_Imprime, also when
//    the command comes from the menu or a shortcut. A window that serves both
//    commands from one handler binds it in its constructor:
//        setOnClick(B_Imprime, [this](QObject *s) { B_VisualizaClick(s); });
//    and tells the commands apart by Sender.
//  - The base calls them through its guard: the focused field's leave
//    processing runs first (a field that keeps the focus, as a failed check
//    does, stops the command), and a second command while one runs is
//    ignored. To abandon a command after telling the user, throw
//    ui::SilentAbort; any other exception shows its message.
//  - To show the report on screen: either Preview(Sender, report), or
//        TCF_Preview7 preview(this);   // or new TCF_Preview7(this), deleted in a guard
//        preview.Execute(report);      // modal; returns when the user closes it
//    To print, generate the report and send its pages to a QPrinter
//    (report::Generator::generate, report::PainterDevice::print).

#include "forms/C_Global_Form7.h"

#include <QHash>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrintDialog;
class QPrinter;
class QToolButton;

namespace r120::report {
class Report;
}

namespace r120::forms {

// The ancestor of every report window: the commands "Visualiza", "Imprime"
// and "Sair" as tool-bar buttons and as a pop-up menu, a print dialog, the
// guard around the preview and print commands, and Preview().
class TCF_Print_Form7 : public TCF_Global_Form7
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TCF_Print_Form7(QWidget *AOwner = nullptr);
    ~TCF_Print_Form7() override;

    QToolButton *B_Visualiza;
    QToolButton *B_Imprime;
    QWidget *Template_Separator2;
    QToolButton *B_Sair;

    // Not attached to any control; attachPopupMenu() makes it a control's
    // context menu, with its shortcuts acting while the focus is inside it.
    QMenu *Print_PopupMenu;
    QAction *Visualiza1;
    QAction *Imprime1;
    QAction *N2;
    QAction *Sair1;
    void attachPopupMenu(QWidget *control);

    // The standard print dialog (page range enabled), made on first use.
    QPrintDialog *PrintDialog1();

    // The click handler a command button carries. Before the window is
    // first shown or clicked the buttons' handlers are still the derived
    // ones; from then on B_Visualiza and B_Imprime carry the guard, and a
    // handler set afterwards replaces the guard.
    TNotifyEvent onClick(QToolButton *button) const;
    void setOnClick(QToolButton *button, TNotifyEvent handler);

    // Shows Report in a new preview window, modal, then releases it.
    void Preview(QObject *Sender, report::Report &Report);

    // True while a preview or print command runs.
    bool commandRunning() const { return BotaoClicado; }

    // Takes the buttons' handlers as the derived ones and puts the guard in
    // their place; runs once, before the first showing or click.
    void FormCreate(QObject *Sender);

    // The defaults that a report window overrides: nothing.
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void Visualiza1Click(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    void B_ConfiguraClick(QObject *Sender);
    void ToolButton6Click(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clickButton(QToolButton *button);
    void guarded(QObject *Sender, const TNotifyEvent &handler);
    void ensureCreated();
    QToolButton *commandButton(const QString &name, const QString &caption, const QString &hint);

    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
    bool m_created = false;
    QHash<QToolButton *, TNotifyEvent> m_onClick;
    std::unique_ptr<QPrinter> m_printer;
    QPrintDialog *m_printDialog = nullptr;
};

} // namespace r120::forms
