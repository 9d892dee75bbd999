#pragma once

#include "platform/db/Field.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QToolBar;

namespace r120::db {
class DataSet;
}

namespace r120::forms {

// The common ancestor of the suite's data-entry and print windows: the
// white tool strip at the top (derived windows put their command buttons
// on ToolBar1), Enter moving from field to field, and two helpers that
// prepare a data set's fields for a provider's generated updates.
//
// Controls are placed at fixed positions, as in the suite's other windows:
// a derived window sets its size with setFixedSize() and puts its own
// controls at y >= 37, under the tool strip. The window sees every key
// before the focused control (FormKeyPress). Closing a modal showing ends
// it with the Rejected result; closing a modeless one hides the window; the
// object lives on until its owner deletes it.
class TCF_Global_Form7 : public QDialog
{
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget *AOwner = nullptr);
    ~TCF_Global_Form7() override;

    // The tool strip.
    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QToolBar *ToolBar1;
    QFrame *Bevel_Panel;
    QWidget *Template_Separator1;
    QFrame *Panel_Separator_1;

    // Every character typed in the window comes here first; a Key set to 0
    // never reaches the focused control. Enter moves the focus on (in a
    // grid: to the next column, from the last to the first).
    virtual void FormKeyPress(QObject *Sender, QChar &Key);

    // Each named field of DataSet gets exactly Flags and stops being
    // required. A name that is not a field raises the data set's "Field
    // '<name>' not found"; the fields before it keep their new settings.
    void SetFlagField(db::DataSet &DataSet, const QStringList &Field, db::ProviderFlags Flags);
    // Fields named in Keys (exact, case-sensitive names) get {pfInUpdate,
    // pfInWhere, pfInKey}; every other field loses pfInWhere.
    void SetFlagKey(db::DataSet &DataSet, const QStringList &Keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutToolStrip();

    bool m_centred = false;
};

} // namespace r120::forms
