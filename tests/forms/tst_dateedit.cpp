/*
 * Works the date box as a user does, by keys, clipboard, mouse and calendar, and checks the text
 * shown, the date held, the messages and where the focus ends up. The box judges its text when the
 * focus leaves it, so the tests place it between two other fields and leave it to learn the
 * verdict. A refused date keeps the focus in the box and an accepted one lets it go. The usual
 * order is to set a date, show the panel, tab in, act, start recording messages and then leave.
 */
#include "forms/DateEdit.h"
#include "platform/ui/MessageRecorder.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using r120::forms::DateEdit;
using r120::ui::MessageRecorder;

namespace {

// A window with a field before the date box and one after it, as the
// filter panel has.
struct Panel
{
    // Parent of the three fields below, which it deletes with itself; the bare pointers are good
    // as long as the Panel lives.
    QWidget window;
    QLineEdit *before;
    DateEdit *date;
    QLineEdit *after;

    Panel()
    {
        auto *layout = new QVBoxLayout(&window);
        // Qt's tab order follows the order in which the widgets are created, so before, date and
        // after have to be made in this sequence for tabIn and tabOut to work.
        before = new QLineEdit(&window);
        date = new DateEdit(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
    }

    // A widget has the focus only in an active window, so the window is waited for first. False
    // means that focus checks would be pointless, and callers verify the result before going on.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        before->setFocus(Qt::OtherFocusReason);
        return before->hasFocus();
    }

    // Tab from the field before into the date box.
    void tabIn() { QTest::keyClick(before, Qt::Key_Tab); }
    // Sends the key only. Whether the focus really moves is up to the box, so the tests check it
    // afterwards.
    void tabOut() { QTest::keyClick(date, Qt::Key_Tab); }
};

// The text is quoted as the box shows it, blanks of the mask included, as in '30/11/____' for a
// date without a year.
QString invalid(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

} // namespace

class tst_DateEdit : public QObject
{
    Q_OBJECT
private slots:
    void typedDates_data();
    void typedDates();
    void pastedText_data();
    void pastedText();
    void typingFillsTheMaskFromTheCaret();
    void clickSelectsTheWholeDate();
    void oneTabStop();
    void emptyBoxHoldsTheNullDate();
    void calendarButtonSetsTheDate();
    void enterLeavesLikeTab();
};

void tst_DateEdit::typedDates_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("holds"); // what the box shows afterwards
    QTest::addColumn<QDate>("date"); // invalid: no date
    QTest::addColumn<QString>("message"); // empty: none, the focus moves on

    const QDate april(2026, 4, 1);
    // The 31 is typed while the month still reads 04. A box that checked every key against April
    // would refuse it, though 31/03 is a good date.
    QTest::newRow("valid") << april << "31032026"
                           << "31/03/2026" << QDate(2026, 3, 31) << "";
    QTest::newRow("from 28/02 to 30/11") << QDate(2026, 2, 28) << "30112026"
                                         << "30/11/2026" << QDate(2026, 11, 30) << "";
    QTest::newRow("day 31 in a 30-day month") << april << "31112026"
                                              << "31/11/2026" << QDate() << invalid("31/11/2026");
    // Guards against a box that moves a bad day to the last one of the month: the text stays as
    // typed and is refused.
    QTest::newRow("31/02 never becomes 28/02") << QDate(2026, 12, 17) << "31022026"
                                               << "31/02/2026" << QDate() << invalid("31/02/2026");
    QTest::newRow("29/02 in a leap year") << april << "29022028"
                                          << "29/02/2028" << QDate(2028, 2, 29) << "";
    QTest::newRow("29/02 in a common year") << april << "29022026"
                                            << "29/02/2026" << QDate() << invalid("29/02/2026");
    QTest::newRow("day 0, month 13") << april << "00132026"
                                     << "00/13/2026" << QDate() << invalid("00/13/2026");
    // Typing over the selected date clears all of it, so the year becomes blanks and is not left
    // at 2026.
    QTest::newRow("half typed") << april << "3011"
                                << "30/11/____" << QDate() << invalid("30/11/____");
    QTest::newRow("year half typed") << april << "301120"
                                     << "30/11/20__" << QDate() << invalid("30/11/20__");
    // the mask takes no letter: the date shown stays as it was
    QTest::newRow("letters") << april << "ab"
                             << "01/04/2026" << april << "";
    // Without x, y and z the keys are 3 0 1 1 2 0 2 6, which fill the mask as 30/11/2026.
    QTest::newRow("letters among digits") << april << "3x0y1z12026"
                                          << "30/11/2026" << QDate(2026, 11, 30) << "";
}

void tst_DateEdit::typedDates()
{
    QFETCH(QDate, shown);
    QFETCH(QString, typed);
    QFETCH(QString, holds);
    QFETCH(QDate, date);
    QFETCH(QString, message);
    Panel p;
    p.date->setDate(shown);
    QVERIFY(p.show());
    p.tabIn();
    QVERIFY(p.date->hasFocus());
    // Entering by Tab selects the whole date, and that is why the typed digits replace it from the
    // first position on.
    QCOMPARE(p.date->selectedText(), shown.toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClicks(p.date, typed);
    // Recording starts just before the leave, so the counts below are of messages that the leave
    // itself raised.
    MessageRecorder messages;
    p.tabOut();
    QCOMPARE(p.date->displayText(), holds);
    // For the refused rows both sides are invalid dates, which compare as equal: the box holds no
    // date while it still shows the bad text.
    QCOMPARE(p.date->date(), date);
    if (message.isEmpty()) {
        QCOMPARE(messages.count(), 0);
        QVERIFY(p.after->hasFocus());
    } else {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, message);
        QCOMPARE(messages.last().icon, QMessageBox::Critical);
        // the focus stays, with the date selected for typing again
        QVERIFY(p.date->hasFocus());
        // Ten characters are the full width of dd/mm/yyyy, so the blanks of a half-typed date are
        // selected too.
        QCOMPARE(p.date->selectedText().size(), 10);
    }
}

void tst_DateEdit::pastedText_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("message");
    QTest::newRow("dd/mm/yyyy") << "30/11/2026"
                                << "30/11/2026"
                                << "";
    // The parts are put in order, not just copied: the digits taken as they come, 20261130, would
    // fill the mask as 20/26/1130.
    QTest::newRow("year first") << "2026-11-30"
                                << "30/11/2026"
                                << "";
    QTest::newRow("dots") << "30.11.2026"
                          << "30/11/2026"
                          << "";
    // One-digit parts get a leading zero. Typed as bare digits, 122026 would give 12/20/26__
    // instead.
    QTest::newRow("blanks around") << "  1.2.2026 "
                                   << "01/02/2026"
                                   << "";
    QTest::newRow("no such day, dots") << "31.02.2026"
                                       << "31/02/2026" << invalid("31/02/2026");
    // The parts are reordered even when they make no real date, so the message names the day in
    // the order the box shows.
    QTest::newRow("no such day, year first") << "2026-02-30"
                                             << "30/02/2026" << invalid("30/02/2026");
    // With no digit in it the paste changes nothing, and the date already there leaves without a
    // message.
    QTest::newRow("letters") << "amanhã"
                             << "01/04/2026"
                             << "";
    // other text: its digits, as if typed over the selection
    QTest::newRow("digits in words") << "dia 30, mês 11"
                                     << "30/11/____" << invalid("30/11/____");
    QTest::newRow("digits only") << "30112026"
                                 << "30/11/2026"
                                 << "";
}

void tst_DateEdit::pastedText()
{
    QFETCH(QString, pasted);
    QFETCH(QString, holds);
    QFETCH(QString, message);
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    p.tabIn();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(p.date, Qt::Key_V, Qt::ControlModifier);
    // Checked before the leave: the paste itself already puts the text into the mask's form.
    QCOMPARE(p.date->displayText(), holds);
    MessageRecorder messages;
    p.tabOut();
    if (message.isEmpty()) {
        QCOMPARE(messages.count(), 0);
        QVERIFY(p.after->hasFocus());
    } else {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, message);
        QVERIFY(p.date->hasFocus());
    }
}

void tst_DateEdit::typingFillsTheMaskFromTheCaret()
{
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    p.tabIn();
    // the caret before the month: two digits replace the month only
    p.date->setCursorPosition(3);
    // Position 3 is the first digit of the month, after two day digits and a slash, and moving the
    // caret there drops the selection made by Tab. Without that, 11 would replace the whole date.
    QTest::keyClicks(p.date, QStringLiteral("11"));
    QCOMPARE(p.date->displayText(), QStringLiteral("01/11/2026"));
    // and on over the slash into the year
    p.date->setCursorPosition(3);
    QTest::keyClicks(p.date, QStringLiteral("122027"));
    QCOMPARE(p.date->displayText(), QStringLiteral("01/12/2027"));
    // The date follows the text at once, without leaving the box.
    QCOMPARE(p.date->date(), QDate(2027, 12, 1));
}

void tst_DateEdit::clickSelectsTheWholeDate()
{
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    // The focus is in the field before, so this click is the one that enters the box, and it
    // selects everything instead of placing the caret 40 pixels in.
    QTest::mouseClick(p.date, Qt::LeftButton, {}, QPoint(40, p.date->height() / 2));
    QVERIFY(p.date->hasFocus());
    QCOMPARE(p.date->selectedText(), QStringLiteral("01/04/2026"));
    QTest::keyClicks(p.date, QStringLiteral("02052026"));
    QCOMPARE(p.date->date(), QDate(2026, 5, 2));
    // a second click in the box places the caret as usual
    QTest::mouseClick(p.date, Qt::LeftButton, {}, QPoint(4, p.date->height() / 2));
    QVERIFY(!p.date->hasSelectedText());
}

void tst_DateEdit::oneTabStop()
{
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    p.tabIn();
    QVERIFY(p.date->hasFocus());
    p.tabOut();
    QVERIFY(p.after->hasFocus());
    // Shift+Tab comes back into the box with the whole date selected
    QTest::keyClick(p.after, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(p.date->hasFocus());
    QCOMPARE(p.date->selectedText(), QStringLiteral("01/04/2026"));
    QTest::keyClick(p.date, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(p.before->hasFocus());
    // the calendar button takes no focus of its own
    for (QWidget *child : p.date->findChildren<QWidget *>())
        QCOMPARE(child->focusPolicy(), Qt::NoFocus);
}

void tst_DateEdit::emptyBoxHoldsTheNullDate()
{
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    p.tabIn();
    // Tab has selected the whole date, so a single Delete empties the box.
    QTest::keyClick(p.date, Qt::Key_Delete);
    QCOMPARE(p.date->displayText(), QStringLiteral("__/__/____"));
    QVERIFY(p.date->isBlank());
    MessageRecorder messages;
    p.tabOut();
    // An empty box is a valid answer meaning no date; only a partly filled one, like 30/11/____,
    // is refused.
    QCOMPARE(messages.count(), 0);
    QVERIFY(!p.date->date().isValid());
    QVERIFY(p.after->hasFocus());
}

void tst_DateEdit::calendarButtonSetsTheDate()
{
    Panel p;
    p.date->setDate(QDate(2026, 11, 3));
    QVERIFY(p.show());
    // Found by its object name, so renaming the action breaks this test.
    QAction *button = p.date->findChild<QAction *>(QStringLiteral("calendarButton"));
    QVERIFY(button);
    button->trigger();
    QCalendarWidget *calendar = p.date->calendar();
    QVERIFY(calendar);
    // The calendar may appear only after events have been handled, so its visibility is polled.
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2026, 11, 3));
    // the library's windows read Portuguese whatever the computer's locale
    QCOMPARE(calendar->locale().language(), QLocale::Portuguese);
    // Emits the calendar's own signal in place of a mouse click, since the position of a day's
    // cell depends on style and font.
    emit calendar->clicked(QDate(2026, 11, 30));
    QVERIFY(!calendar->isVisible());
    QCOMPARE(p.date->date(), QDate(2026, 11, 30));
    QVERIFY(p.date->hasFocus());
}

void tst_DateEdit::enterLeavesLikeTab()
{
    // a leave by a command (the print window's guard clears the focus) is
    // a leave too: the box refuses and keeps the focus
    Panel p;
    p.date->setDate(QDate(2026, 4, 1));
    QVERIFY(p.show());
    p.tabIn();
    QTest::keyClicks(p.date, QStringLiteral("3102"));
    MessageRecorder messages;
    p.date->clearFocus();
    // Day 31 and month 02 without a year are refused just as on Tab, with one message and not one
    // for each try to move the focus.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().text, invalid(QStringLiteral("31/02/____")));
    QVERIFY(p.date->hasFocus());
}

QTEST_MAIN(tst_DateEdit)
#include "tst_dateedit.moc"
