#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QLineEdit>
#include <QPointer>

namespace r120::forms {

// A date box with masked input "__/__/____" (day, month, year) and a
// calendar button inside it. Typing digits fills the mask from the caret,
// skipping the slashes; entering the box by Tab or by a click selects the
// whole date, so that eight digits typed replace it. The box is one Tab
// stop: the calendar button never takes the focus.
//
// Leaving the box (Tab, Enter, a click elsewhere, a command taking the
// focus away) with a date that does not exist or is only half typed shows
// the platform's conversion message "'<text>' is not a valid date" and
// keeps the focus in the box: the box never holds another date than the
// one typed. An empty box is allowed and holds the null date. Pasted text
// follows the mask's rules: a whole date written "dd/mm/yyyy",
// "dd.mm.yyyy", "dd-mm-yyyy" or "yyyy-mm-dd" is that date; anything else
// gives its digits to the mask from the caret, and the check on leaving
// judges the result.
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    ~DateEdit() override;

    // The date shown; invalid when the box is empty or what it holds is no
    // date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate &date);
    // Nothing typed at all.
    bool isBlank() const;

    // The text as a date, or the conversion error (ui::Error) naming the
    // text when it is neither a date nor blank.
    void checkDate() const;

    // Opens the calendar under the box (the button inside the box does it).
    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar.data(); }

    // Puts `text` into the box as a paste would.
    void pasteText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool validateOnLeave();

    QPointer<QCalendarWidget> m_calendar;
    bool m_selectOnClick = false; // the focus came with this mouse press
    bool m_keepingFocus = false; // putting the focus back after a failed check
};

} // namespace r120::forms
