/*
 * Implements a line edit for numbers that holds plain text for editing and paints a formatted
 * number while it lacks the focus. Value() reads the number out of the text and the setters write
 * it back through plainText(), so the two must agree on the decimal separator. A key passes
 * OnKeyDown, typedCharacter(), OnKeyPress and KeyPress() before QLineEdit acts on it. Leaving the
 * box runs rangeCheck(), which may put the focus back; m_inside and m_keepingFocus stop
 * focusInEvent() from taking that for a new entry.
 */
#include "forms/NumEdit.h"

#include "platform/report/DisplayFormat.h"
#include "platform/report/FormatSettings.h"
#include "platform/ui/FormatSettings.h"
#include "platform/ui/HandlerGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace r120::forms {

namespace {

// Control characters in the form typedCharacter() returns them: V is the 22nd letter, so Ctrl+V is
// 22.
constexpr QChar backspaceChar(8);
constexpr QChar ctrlC(3);
constexpr QChar ctrlV(22);
constexpr QChar ctrlX(24);

report::FormatSettings separators()
{
    // Read anew for each formatting, so a change of the separators shows the next time a number is
    // written or painted.
    report::FormatSettings s;
    s.decimalSeparator = ui::FormatSettings::decimalSeparator();
    s.thousandSeparator = ui::FormatSettings::thousandSeparator();
    return s;
}

// "0.00" or "#,##0.00": the suite's display format of a number with
// `decimals` places.
QString pattern(int decimals, bool grouped)
{
    // The point and comma here are pattern symbols; the characters shown come from separators().
    // Three decimals ungrouped give "0.000", none gives "0" without a point.
    QString p = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        p += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return p;
}

Qt::Alignment qtAlignment(TNumEdit::TAlignment a)
{
    switch (a) {
    case TNumEdit::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TNumEdit::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TNumEdit::taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The character a key produces, as the box's rules see it: none for keys
// that only move or delete (Delete produces no character); Ctrl with a
// letter is the letter's control character (Ctrl+C is 3), Ctrl with any
// other key no character.
QChar typedCharacter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl together with Alt is how AltGr may arrive, so that pair is left to the event's text
    // below.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return QChar(event->key() - Qt::Key_A + 1);
        return QChar();
    }
    // Delete can carry character 127 as its text, which the filter in KeyPress() would refuse;
    // treated as no character, it goes straight to QLineEdit.
    if (event->text().size() != 1 || event->key() == Qt::Key_Delete)
        return QChar();
    return event->text().at(0);
}

bool isDigit(QChar c)
{
    // ASCII digits only. QChar::isDigit() also accepts digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TNumEdit::TNumEdit(QWidget *AOwner)
    : QLineEdit(AOwner)
{
    QLineEdit::setAlignment(qtAlignment(FAlignment));
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::setAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    // Serves the editing view only; paintEvent() reads FAlignment itself.
    QLineEdit::setAlignment(qtAlignment(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int value)
{
    // The number is taken before the text is rewritten with the new count of places. Digits cut
    // off are lost: going from 3 places to 2 and back does not restore the third.
    const double current = Value();
    FDecimals = std::clamp(value, 0, 255);
    setText(plainText(current));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool value)
{
    if (value == FShowSeparator)
        return;
    FShowSeparator = value;
    // A repaint is enough, since grouping exists only in the painted text and not in text().
    update();
}

double TNumEdit::Value() const
{
    const QString t = text();
    // A box whose text is still its own object name counts as zero, even if that name contains
    // digits.
    if (t == objectName())
        return 0;
    const QChar decimal = ui::FormatSettings::decimalSeparator();
    // The leading zero makes an empty text read as 0. Characters other than digits and the first
    // decimal separator are skipped: with a decimal comma, "-1.234,56" collects "01234.56" and
    // gives -1234.56.
    QString digits = QStringLiteral("0");
    bool appended = false;
    bool separator = false;
    for (const QChar c : t) {
        if (c == decimal) {
            if (!separator) {
                digits += QLatin1Char('.');
                separator = true;
                appended = true;
            }
        } else if (isDigit(c)) {
            digits += c;
            appended = true;
        }
    }
    double value = digits.toDouble();
    // The minus counts only as the first character, and only once something was collected, so a
    // lone "-" reads as plain zero.
    if (appended && t.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

void TNumEdit::setValue(double value)
{
    setText(plainText(value));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::plainText(double value) const
{
    return report::DisplayFormat(pattern(FDecimals, false)).formatNumber(value, separators());
}

QString TNumEdit::groupedText(double value) const
{
    return report::DisplayFormat(pattern(FDecimals, true)).formatNumber(value, separators());
}

QString TNumEdit::formattedText() const
{
    return FShowSeparator ? groupedText(Value()) : plainText(Value());
}

void TNumEdit::beep()
{
    emit beeped();
    QApplication::beep();
}

void TNumEdit::rewriteAsPlain()
{
    setText(plainText(Value()));
}

bool TNumEdit::rangeCheck()
{
    // Both limits at zero mean no check. With 0 and 100 the check is on: 100 passes, 150 fails.
    if (FMaxValue == 0 && FMinValue == 0)
        return true;
    const double value = Value();
    if (FMinValue <= value && value <= FMaxValue)
        return true;
    // A handler replaces the beep; it does not add to it.
    if (OnOutOfRange)
        ui::HandlerGuard::run([&] { OnOutOfRange(this); });
    else
        beep();
    selectAll();
    if (isVisible() && isEnabled()) {
        // setFocus() calls focusInEvent() at once. The flag makes that call skip the rewriting of
        // the text and OnEnter.
        m_keepingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_keepingFocus = false;
    }
    return false;
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    if (m_keepingFocus || m_inside) {
        // The focus never really left the box: its window was inactive, or
        // a failed range check put it back.
        QLineEdit::focusInEvent(event);
        if (m_keepingFocus)
            selectAll();
        return;
    }
    // Stays set until a leave succeeds or the box is hidden, so returning from another window does
    // not run OnEnter again.
    m_inside = true;
    // Brings whatever the text holds into the editing form: with a decimal comma and two places,
    // "1.234,5" becomes "1234,50".
    rewriteAsPlain();
    QLineEdit::focusInEvent(event);
    // On a mouse entry the press arrives after this event and would undo the selection made below,
    // so mousePressEvent() selects once more.
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
    if (OnEnter)
        ui::HandlerGuard::run([&] { OnEnter(this); });
    // Comes after OnEnter, so a value set by the handler ends up selected too.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        // Another window or a pop-up is in front; the box is still its
        // window's focused control.
        QLineEdit::focusOutEvent(event);
        return;
    }
    // After a failed check the box counts as not left: m_inside stays set, and neither QLineEdit
    // nor OnExit hears of the focus loss.
    if (!rangeCheck())
        return;
    m_inside = false;
    update();
    QLineEdit::focusOutEvent(event);
    if (OnExit)
        ui::HandlerGuard::run([&] { OnExit(this); });
}

void TNumEdit::hideEvent(QHideEvent *event)
{
    // A window that is shown again gives the focus anew.
    if (!event->spontaneous())
        m_inside = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    // The press that brought the focus selects the number.
    const bool select = m_selectOnClick && event->button() == Qt::LeftButton;
    // Good for one press only; the next click places the caret as usual.
    m_selectOnClick = false;
    QLineEdit::mousePressEvent(event);
    if (select)
        selectAll();
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    if (OnKeyDown)
        ui::HandlerGuard::run([&] { OnKeyDown(this, key, event->modifiers()); });
    // A handler swallows the key by setting it to 0. Other changes to it have no effect, as the
    // original event is what goes on.
    if (key == 0)
        return;
    const QChar typed = typedCharacter(event);
    // Moving and deleting keys skip OnKeyPress and the rules of KeyPress().
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed;
    if (OnKeyPress)
        ui::HandlerGuard::run([&] { OnKeyPress(this, c); });
    // Runs even when OnKeyPress has cleared the character; the steps in KeyPress() pass over a
    // null one.
    ui::HandlerGuard::run([&] { c = KeyPress(c); });
    if (c.isNull())
        return;
    // An unchanged character keeps its original event, from which QLineEdit recognizes commands
    // such as Ctrl+C.
    if (c == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A replaced character needs an event of its own, because QLineEdit inserts the event's text:
    // a point typed where the comma is the separator arrives as a comma.
    QKeyEvent changed(QEvent::KeyPress, c.toUpper().unicode(), event->modifiers(), QString(c));
    QLineEdit::keyPressEvent(&changed);
}

// Applies the box's typing rules and returns the character QLineEdit should insert, or null when
// nothing is left to insert. It may already have changed the text and caret, so the steps depend
// on their order and each sees what the one before left.
QChar TNumEdit::KeyPress(QChar c)
{
    const QChar decimal = ui::FormatSettings::decimalSeparator();
    auto refuse = [this, &c] {
        c = QChar();
        beep();
    };
    auto caret = [this] { return hasSelectedText() ? selectionStart() : cursorPosition(); };
    // Also true for an empty box, where both sizes are 0. A minus typed there, or over a full
    // selection, is therefore inserted as the start of a new number.
    auto wholeSelected = [this] { return selectedText().size() == text().size(); };

    // Filter.
    if (!c.isNull()) {
        // Point and comma both stand for the decimal separator, so either key works whatever the
        // setting.
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = decimal;
        const bool allowed = isDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('-')
            || c == QLatin1Char('.') || c == backspaceChar || c == ctrlC || c == ctrlV
            || c == ctrlX;
        if (!allowed)
            refuse();
        // Nothing goes before the minus sign.
        else if (Value() < 0 && cursorPosition() == 0 && !hasSelectedText()
                 && c != QLatin1Char('-'))
            refuse();
        else if (c == decimal && FDecimals == 0)
            refuse();
    }

    // Sign: typed anywhere, it turns the number's sign.
    if (c == QLatin1Char('-') && !wholeSelected()) {
        const QString t = text();
        const int p = caret();
        const double value = Value();
        if (value > 0)
            setText(QLatin1Char('-') + t);
        else if (value < 0)
            setText(t.mid(1));
        // The caret moves with the added or removed sign: in "12,50" from 2 to 3 in "-12,50", and
        // back again. A zero value has no sign to turn, so the text stays as it is.
        setCursorPosition(std::max(0, p + text().size() - t.size()));
        c = QChar();
    }

    // Decimal separator: one only, with Decimals digits after it.
    if (!c.isNull() && c == decimal) {
        const QString t = text();
        const int existing = t.indexOf(decimal);
        // A separator already there is stepped over, not doubled: typed anywhere in "12,50", it
        // puts the caret at 3.
        if (existing >= 0 && !wholeSelected()) {
            deselect();
            setCursorPosition(existing + 1);
            c = QChar();
        } else if (!wholeSelected() && caret() + FDecimals < t.size()) {
            // Shortens the tail so that what follows the new separator fits. With two places and
            // the caret at 1, "12345" becomes "123", and inserting the comma gives "1,23".
            const int p = caret();
            setText(t.left(p + FDecimals));
            setCursorPosition(p);
        }
    }

    // Decimal places: the decimal part keeps its length. Copy, cut and
    // paste are commands, not digits, and leave the text alone.
    if (!c.isNull() && c != backspaceChar && c != ctrlC && c != ctrlV && c != ctrlX) {
        const QString t = text();
        const int separator = t.indexOf(decimal);
        const int p = cursorPosition();
        if (separator >= 0 && p > separator && !hasSelectedText()
            && t.size() - separator - 1 >= FDecimals) {
            // With all places filled, the last digit makes room: in "12,34" with the caret at 4, a
            // 9 gives "12,39", and at 3 it gives "12,93". At the end there is nothing to push out,
            // so the key is refused.
            if (p != t.size()) {
                setText(t.left(t.size() - 1));
                setCursorPosition(p);
            } else {
                refuse();
            }
        }
    }
    return c;
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        // The plain text being edited.
        QLineEdit::paintEvent(event);
        return;
    }
    ui::HandlerGuard::run([&] {
        QPainter painter(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
        r = r.marginsRemoved(textMargins());
        // Painted from Value(), so the grouped form does not enter text().
        const QString s = formattedText();
        painter.setFont(font());
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        const int margin = 2; // the line edit's own horizontal margin
        const int w = painter.fontMetrics().horizontalAdvance(s);
        int x = r.left() + margin;
        if (FAlignment == taRightJustify)
            x = r.right() - w - margin;
        else if (FAlignment == taCenter)
            x = (r.left() + r.right() + 1 - w) / 2;
        // A number wider than the box is cut at the edge: aligned right it loses its leading
        // characters, aligned left its last ones.
        painter.setClipRect(r);
        painter.drawText(QRect(x, r.top(), std::max(w, 1), r.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
    });
}

} // namespace r120::forms
