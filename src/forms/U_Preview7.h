#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace r120::report {
class Report;
class Viewer;
} // namespace r120::report

namespace r120::forms {

class TNumEdit;

// The window in which a report is looked at before, or instead of,
// printing: maximised and modal, around the report viewer, with close and
// print buttons, page navigation, the page box, a zoom list, a status line
// and a pop-up menu whose shortcuts act anywhere in the window (Ctrl+P,
// Ctrl+G, Ctrl+Z, Esc).
//
// The report is generated when the page box first receives the focus in a
// showing (which happens as the window opens), once per showing.
//
//     TCF_Preview7 preview(owner);
//     preview.Execute(report); // returns when the user closes the window
class TCF_Preview7 : public QDialog
{
    Q_OBJECT
public:
    explicit TCF_Preview7(QWidget *AOwner = nullptr);
    ~TCF_Preview7() override;

    // Makes Report the viewer's report and shows the window modally;
    // returns when it is closed.
    void Execute(report::Report &Report);

    // Whether the report was generated in this showing.
    bool executed() const { return Executed; }

    QToolBar *ToolBar1;
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    QWidget *ToolButton7;
    QFrame *Panel4;
    QFrame *Panel2;
    QLabel *Label2;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    TNumEdit *NumEdit1;
    QToolButton *SpeedButton5;
    QToolButton *SpeedButton6;
    QFrame *Panel3;
    QLabel *Label3;
    QComboBox *AdrockComboBox1;
    report::Viewer *ppViewer1;
    QFrame *Panel1;
    QLabel *L_Status;

    QMenu *PopupMenu1;
    QAction *Imprime1;
    QAction *N1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *N3;
    QAction *Sair1;

    // Handlers.
    void FormShow(QObject *Sender);
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    void NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject *Sender);
    void ppViewer1StatusChange(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void AdrockComboBox1Change(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    void Irparapgina1Click(QObject *Sender);
    void Zoom1Click(QObject *Sender);

    // Closing the window stops a generation still under way.
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool Executed = false;
};

// The preview window that TCF_Print_Form7::Preview made last; null once it
// is destroyed.
extern TCF_Preview7 *CF_Preview7;

} // namespace r120::forms
