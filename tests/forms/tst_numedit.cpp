/*
 * Checks a numeric edit box: which typed keys it takes, how it reads its text as a number, what it
 * shows with and without the focus, and when it refuses to let the focus go. Tests that depend on
 * focus use a window with a second field to move to; those that just read or write values use a
 * bare box. The expected strings rest on separators set before the first test and reset after the
 * last. A table-driven test takes its rows from the function with the same name plus _data, which
 * Qt Test runs before it.
 */
#include "forms/NumEdit.h"
#include "platform/ui/FormatSettings.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using r120::forms::TNumEdit;
using r120::ui::FormatSettings;

namespace {

// A window with the box and a second field to move the focus to.
struct BoxWindow
{
    // Parent of both fields, so it deletes them; the raw pointers below are good for as long as
    // the struct lives.
    QWidget window;
    TNumEdit *box;
    QLineEdit *other;

    // The box is created before the other field, which sets the tab order: Tab leads from box to
    // other and Shift+Tab back. The window is activated because a widget gets the focus only in an
    // active window; that can take a moment, so tests wait for hasFocus() before they type.
    BoxWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        box = new TNumEdit(&window);
        box->setObjectName(QStringLiteral("NumEdit1"));
        other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        window.resize(200, 80);
        window.show();
        window.activateWindow();
    }
};

// A key as the table names it: one character, or a named key.
void typeKey(QWidget *w, const QString &key)
{
    // Names are matched before the fallback, which types just the first character. A new named key
    // needs its own branch, or "Tab" would type a "T"; an empty string is not allowed, as at(0)
    // needs a character.
    if (key == QLatin1String("Backspace"))
        QTest::keyClick(w, Qt::Key_Backspace);
    else if (key == QLatin1String("Enter"))
        QTest::keyClick(w, Qt::Key_Return);
    else if (key == QLatin1String("Esc"))
        QTest::keyClick(w, Qt::Key_Escape);
    else if (key == QLatin1String("Ctrl+C"))
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    else
        QTest::keyClick(w, key.at(0).toLatin1());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last; the _data slots feed their tests and are not tests themselves.
class tst_NumEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyRules_data();
    void keyRules();
    void readsValue_data();
    void readsValue();
    void textForms();
    void focusShowsPlainTextSelected();
    void writingValueWhileFocusedSelectsAll();
    void decimalsRewriteTheText();
    void rangeCheck_data();
    void rangeCheck();
    void rangeCheckBeepsWithoutHandler();
    void firstClickSelects();
    void keyPressHandlerSeesTheCharacterFirst();
    void paintsGroupedTextWhenUnfocused();
    void pastedTextIsNotFiltered();
};

void tst_NumEdit::initTestCase()
{
    // The reverse of the usual English signs: 1234.5 shows as 1.234,50. Rows and expected texts
    // below would fail under other separators.
    FormatSettings::setDecimalSeparator(QLatin1Char(','));
    FormatSettings::setThousandSeparator(QLatin1Char('.'));
}

void tst_NumEdit::cleanupTestCase()
{
    FormatSettings::resetToSystem();
}

void tst_NumEdit::keyRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    // With 0 or more here the caret column is not used: the selection places the caret.
    QTest::addColumn<int>("selStart"); // -1: nothing selected
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expText");
    QTest::addColumn<int>("expCaret");
    QTest::addColumn<bool>("beep");

    // The integer part has no length limit here, while the two decimal places set the limit for
    // the rows that follow.
    QTest::newRow("digit in the integer part")
        << "1,23" << 1 << -1 << 0 << "9" << 2 << "19,23" << 2 << false;
    QTest::newRow("digit after full decimals at the end")
        << "1,23" << 4 << -1 << 0 << "9" << 2 << "1,23" << 4 << true;
    // The last digit makes room, so the decimal part keeps its length.
    QTest::newRow("digit just after the comma")
        << "1,23" << 2 << -1 << 0 << "9" << 2 << "1,92" << 3 << false;
    QTest::newRow("digit before a free decimal place")
        << "1,2" << 3 << -1 << 0 << "5" << 2 << "1,25" << 4 << false;
    QTest::newRow("backspace at the end")
        << "1,23" << 4 << -1 << 0 << "Backspace" << 2 << "1,2" << 3 << false;
    QTest::newRow("backspace between 2 and 3")
        << "1,23" << 3 << -1 << 0 << "Backspace" << 2 << "1,3" << 2 << false;
    // With a separator already in the text, typing another adds none and moves the caret to just
    // after it: position 3 in "12,34", from before it (0) as from behind it (5).
    QTest::newRow("point jumps past the separator")
        << "12,34" << 0 << -1 << 0 << "." << 2 << "12,34" << 3 << false;
    QTest::newRow("comma jumps past the separator")
        << "12,34" << 5 << -1 << 0 << "," << 2 << "12,34" << 3 << false;
    // The comma goes in after the 1, the next two digits stay as decimals and the rest is dropped:
    // 12345 becomes 1,23 and the 45 is gone.
    QTest::newRow("comma cuts to the decimal places")
        << "12345" << 1 << -1 << 0 << "," << 2 << "1,23" << 2 << false;
    QTest::newRow("point becomes the comma")
        << "12" << 2 << -1 << 0 << "." << 2 << "12," << 3 << false;
    QTest::newRow("comma without decimals")
        << "12" << 2 << -1 << 0 << "," << 0 << "12" << 2 << true;
    QTest::newRow("point without decimals")
        << "12" << 1 << -1 << 0 << "." << 0 << "12" << 1 << true;
    // Minus switches the sign wherever the caret stands, and the caret moves with its digit: from
    // 1 to 2 when the sign is added, from 2 to 1 when it is removed.
    QTest::newRow("minus in 12") << "12" << 1 << -1 << 0 << "-" << 2 << "-12" << 2 << false;
    QTest::newRow("minus in -12") << "-12" << 2 << -1 << 0 << "-" << 2 << "12" << 1 << false;
    // The caret stood before the removed sign: it ends at the start.
    QTest::newRow("minus before the sign")
        << "-12" << 0 << -1 << 0 << "-" << 2 << "12" << 0 << false;
    // Zero takes no sign, yet the key is not refused: the text stays and there is no beep.
    QTest::newRow("minus in 0") << "0" << 1 << -1 << 0 << "-" << 2 << "0" << 1 << false;
    // A selection of the whole text is replaced instead of having its sign switched, so a lone
    // minus remains, ready for digits.
    QTest::newRow("minus over the whole text")
        << "12" << 2 << 0 << 2 << "-" << 2 << "-" << 1 << false;
    QTest::newRow("minus in an empty box") << "" << 0 << -1 << 0 << "-" << 2 << "-" << 1 << false;
    // A digit in front of the sign would give "5-12", so it is refused with a beep.
    QTest::newRow("digit before the sign")
        << "-12" << 0 << -1 << 0 << "5" << 2 << "-12" << 0 << true;
    QTest::newRow("digit over the whole text")
        << "1,23" << 4 << 0 << 4 << "5" << 2 << "5" << 1 << false;
    QTest::newRow("comma over the whole text")
        << "12" << 2 << 0 << 2 << "," << 2 << "," << 1 << false;
    QTest::newRow("Enter") << "12" << 2 << -1 << 0 << "Enter" << 2 << "12" << 2 << true;
    QTest::newRow("Esc") << "12" << 2 << -1 << 0 << "Esc" << 2 << "12" << 2 << true;
    QTest::newRow("letter") << "12" << 2 << -1 << 0 << "a" << 2 << "12" << 2 << true;
    QTest::newRow("plus sign") << "12" << 2 << -1 << 0 << "+" << 2 << "12" << 2 << true;
    // Copying is no digit: the decimal part is left alone.
    QTest::newRow("Ctrl+C in the decimals")
        << "1,23" << 3 << -1 << 0 << "Ctrl+C" << 2 << "1,23" << 3 << false;
}

void tst_NumEdit::keyRules()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, key);
    QFETCH(int, decimals);
    QFETCH(QString, expText);
    QFETCH(int, expCaret);
    QFETCH(bool, beep);

    BoxWindow w;
    // Decimals come before the text, since changing them rewrites it. Text and caret are set after
    // the focus has arrived, because taking the focus selects everything and would undo the row's
    // caret.
    w.box->setDecimals(decimals);
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    w.box->setText(text);
    if (selStart >= 0)
        w.box->setSelection(selStart, selLength);
    else
        w.box->setCursorPosition(caret);
    // Created after the set-up, so it counts the beeps of the one key under test.
    QSignalSpy beeps(w.box, &TNumEdit::beeped);

    typeKey(w.box, key);

    QCOMPARE(w.box->text(), expText);
    QCOMPARE(w.box->cursorPosition(), expCaret);
    QCOMPARE(beeps.count(), beep ? 1 : 0);
}

void tst_NumEdit::readsValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Reading skips what is no digit instead of failing, so 12a3 gives 123.
    QTest::newRow("letter inside") << "12a3" << 123.0;
    QTest::newRow("negative decimal") << "-1,5" << -1.5;
    // A minus counts at the front alone; further in it is skipped like a letter, and a second one
    // at the front does not turn the sign back.
    QTest::newRow("minus inside") << "1-5" << 15.0;
    QTest::newRow("two minus signs") << "--5" << -5.0;
    // The first comma starts the decimals and later ones are skipped: 1, then 2 and 3, gives 1.23.
    QTest::newRow("two separators") << "1,2,3" << 1.23;
    QTest::newRow("pasted letters and two separators") << "x1y,2,3z" << 1.23;
    QTest::newRow("thousands separators") << "1.234,5" << 1234.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("component name") << "NumEdit1" << 0.0;
}

void tst_NumEdit::readsValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    TNumEdit box;
    // Needed by the row "component name": text equal to the object name reads as 0, though its
    // digit alone would give 1.
    box.setObjectName(QStringLiteral("NumEdit1"));
    box.setText(text);
    // Doubles are compared with a relative tolerance, so 1.23 need not match to the last bit, but
    // an expected 0 matches nothing except 0.
    QCOMPARE(box.Value(), value);
}

void tst_NumEdit::textForms()
{
    TNumEdit box;
    QCOMPARE(box.Decimals(), 2);
    QCOMPARE(box.Alignment(), TNumEdit::taRightJustify);
    QVERIFY(box.ShowSeparator());
    box.setValue(1234.5);
    QCOMPARE(box.text(), QStringLiteral("1234,50"));
    QCOMPARE(box.formattedText(), QStringLiteral("1.234,50"));
    // Switches grouping off in formattedText(); groupedText() below still groups.
    box.setShowSeparator(false);
    QCOMPARE(box.formattedText(), QStringLiteral("1234,50"));
    // The value lies exactly halfway between two cents and a double holds it exactly, so ,13 shows
    // that halves are rounded away from zero.
    box.setValue(-1234567.125);
    QCOMPARE(box.text(), QStringLiteral("-1234567,13"));
    QCOMPARE(box.groupedText(box.Value()), QStringLiteral("-1.234.567,13"));
}

void tst_NumEdit::focusShowsPlainTextSelected()
{
    BoxWindow w;
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    w.box->setValue(1234.5);
    QCOMPARE(w.box->formattedText(), QStringLiteral("1.234,50"));
    int entered = 0;
    // A failed QCOMPARE leaves just this lambda, before the count goes up, so the check of entered
    // fails as well.
    w.box->OnEnter = [&](QObject *sender) {
        QCOMPARE(sender, w.box);
        ++entered;
    };
    QTest::keyClick(w.other, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.box->hasFocus());
    QCOMPARE(entered, 1);
    QCOMPARE(w.box->text(), QStringLiteral("1234,50"));
    QCOMPARE(w.box->selectedText(), QStringLiteral("1234,50"));
}

void tst_NumEdit::writingValueWhileFocusedSelectsAll()
{
    BoxWindow w;
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    // Drops the selection made on taking the focus, so the one checked below must come from
    // setValue().
    w.box->setCursorPosition(0);
    w.box->setValue(42);
    QCOMPARE(w.box->text(), QStringLiteral("42,00"));
    QCOMPARE(w.box->selectedText(), QStringLiteral("42,00"));
}

void tst_NumEdit::decimalsRewriteTheText()
{
    TNumEdit box;
    box.setValue(1.5);
    QCOMPARE(box.text(), QStringLiteral("1,50"));
    box.setDecimals(3);
    QCOMPARE(box.text(), QStringLiteral("1,500"));
    // Without decimals 1.5 is rounded, not cut: the text becomes 2.
    box.setDecimals(0);
    QCOMPARE(box.text(), QStringLiteral("2"));
}

void tst_NumEdit::rangeCheck_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("above") << 1.0 << 10.0 << "11" << false;
    QTest::newRow("below") << 1.0 << 10.0 << "0" << false;
    QTest::newRow("inside") << 1.0 << 10.0 << "10" << true;
    // Two zero bounds switch the check off, so even -99999 may leave.
    QTest::newRow("no range") << 0.0 << 0.0 << "-99999" << true;
    // A lower bound without an upper one admits nothing above 0.
    QTest::newRow("minimum only") << 1.0 << 0.0 << "5" << false;
}

void tst_NumEdit::rangeCheck()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(QString, text);
    QFETCH(bool, leaves);

    BoxWindow w;
    w.box->setMinValue(minValue);
    w.box->setMaxValue(maxValue);
    int outOfRange = 0;
    int exits = 0;
    // With this handler set, a value out of range calls it instead of beeping;
    // rangeCheckBeepsWithoutHandler() covers the other case.
    w.box->OnOutOfRange = [&](QObject *) { ++outOfRange; };
    w.box->OnExit = [&](QObject *) { ++exits; };
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    w.box->setText(text);
    QSignalSpy beeps(w.box, &TNumEdit::beeped);

    QTest::keyClick(w.box, Qt::Key_Tab);

    // A refused exit keeps the focus, does not call OnExit and selects the text, so that the next
    // digit replaces the wrong value.
    QCOMPARE(w.box->hasFocus(), !leaves);
    QCOMPARE(w.other->hasFocus(), leaves);
    QCOMPARE(exits, leaves ? 1 : 0);
    QCOMPARE(outOfRange, leaves ? 0 : 1);
    QCOMPARE(beeps.count(), 0);
    if (!leaves)
        QCOMPARE(w.box->selectedText(), text);
}

void tst_NumEdit::rangeCheckBeepsWithoutHandler()
{
    BoxWindow w;
    w.box->setMinValue(1);
    w.box->setMaxValue(10);
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    w.box->setText(QStringLiteral("11"));
    QSignalSpy beeps(w.box, &TNumEdit::beeped);
    // The mouse is held back like Tab: the click on the other field must not take the focus away.
    QTest::mouseClick(w.other, Qt::LeftButton);
    QVERIFY(w.box->hasFocus());
    QCOMPARE(beeps.count(), 1);
}

void tst_NumEdit::firstClickSelects()
{
    BoxWindow w;
    w.box->setValue(123.25);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    // The click that brings the focus selects all the text instead of placing the caret where it
    // hit.
    QTest::mouseClick(w.box, Qt::LeftButton, {}, QPoint(5, w.box->height() / 2));
    QVERIFY(w.box->hasFocus());
    QCOMPARE(w.box->selectedText(), QStringLiteral("123,25"));
    // A second click only places the caret.
    QTest::mouseClick(w.box, Qt::LeftButton, {}, QPoint(w.box->width() - 3, w.box->height() / 2));
    QVERIFY(!w.box->hasSelectedText());
}

void tst_NumEdit::keyPressHandlerSeesTheCharacterFirst()
{
    BoxWindow w;
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    w.box->setText(QString());
    // The handler turns letters into digits; the rules then accept them.
    w.box->OnKeyPress = [](QObject *, QChar &key) {
        if (key == QLatin1Char('a'))
            key = QLatin1Char('7');
    };
    QSignalSpy beeps(w.box, &TNumEdit::beeped);
    // The "1" passes the handler unchanged. If the key rules ran before the handler, the "a" would
    // be refused with a beep.
    QTest::keyClicks(w.box, QStringLiteral("a1"));
    QCOMPARE(w.box->text(), QStringLiteral("71"));
    QCOMPARE(beeps.count(), 0);
}

void tst_NumEdit::paintsGroupedTextWhenUnfocused()
{
    // The box without the focus paints what a plain edit with the grouped
    // text paints.
    BoxWindow w;
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    // A plain edit aligns to the left; with the box's default of right alignment the images would
    // differ whatever the text.
    w.box->setAlignment(TNumEdit::taLeftJustify);
    w.box->setValue(1234.5);
    QLineEdit plain(&w.window);
    plain.setGeometry(w.box->geometry());
    plain.setText(QStringLiteral("1.234,50"));
    plain.show();
    const QImage painted = w.box->grab().toImage();
    const QImage expected = plain.grab().toImage();
    QLineEdit wrong(&w.window);
    wrong.setGeometry(w.box->geometry());
    wrong.setText(QStringLiteral("1234,50"));
    wrong.show();
    // Shows that the comparison can tell the two texts apart; without it, two blank images would
    // pass.
    QVERIFY(painted != wrong.grab().toImage());
    QCOMPARE(painted, expected);
}

void tst_NumEdit::pastedTextIsNotFiltered()
{
    BoxWindow w;
    w.box->setFocus();
    QTRY_VERIFY(w.box->hasFocus());
    QGuiApplication::clipboard()->setText(QStringLiteral("ab1,2,3"));
    w.box->selectAll();
    QSignalSpy beeps(w.box, &TNumEdit::beeped);
    // The key rules act on typed characters, so the letters and the second comma come in without a
    // beep.
    QTest::keyClick(w.box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.box->text(), QStringLiteral("ab1,2,3"));
    QCOMPARE(beeps.count(), 0);
    // Only digits and the first separator count.
    QCOMPARE(w.box->Value(), 1.23);
    // No range is set, so Tab may leave; the formatted text then comes from the value read,
    // without the stray characters.
    QTest::keyClick(w.box, Qt::Key_Tab);
    QCOMPARE(w.box->formattedText(), QStringLiteral("1,23"));
}

QTEST_MAIN(tst_NumEdit)
#include "tst_numedit.moc"
