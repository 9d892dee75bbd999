#pragma once

#include <QLineEdit>
#include <functional>

namespace r120::forms {

// A single-line box that holds one number. Typing is limited to digits, one
// decimal separator and a sign, with a fixed number of decimal places; with
// the focus the box shows the plain number (1234,50), without it the
// formatted one (1.234,50 when ShowSeparator is on). A range (MinValue,
// MaxValue, both 0 for none) can hold the user in the box until the number
// lies within it. Separators are the library's regional settings
// (ui::FormatSettings).
//
// The text is the state: Value() reads it, setValue() rewrites it.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    using TNotifyEvent = std::function<void(QObject *Sender)>;
    // Key is the Qt key code; setting it to 0 keeps the box from acting on
    // the key.
    using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;
    // Key is the typed character; setting it to 0 swallows it.
    using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

    explicit TNumEdit(QWidget *AOwner = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment value);
    int Decimals() const { return FDecimals; }
    void setDecimals(int value); // 0 to 255
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double value) { FMaxValue = value; }
    double MinValue() const { return FMinValue; }
    void setMinValue(double value) { FMinValue = value; }
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool value);
    double Value() const;
    void setValue(double value);

    // The texts the box shows: plain while focused, grouped (or plain when
    // ShowSeparator is off) otherwise.
    QString plainText(double value) const;
    QString groupedText(double value) const;
    // What the box paints when it does not have the focus.
    QString formattedText() const;

    // Called when the number is outside the range as the focus leaves; when
    // empty the box beeps.
    TNotifyEvent OnOutOfRange;
    // The focus arrived, the focus left (not after a failed range check).
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // A key went down, before the box acts on it.
    TKeyEvent OnKeyDown;
    // A character was typed, before the box's own character rules.
    TKeyPressEvent OnKeyPress;

signals:
    // The box sounded the default beep (a refused character, a failed
    // range check without OnOutOfRange).
    void beeped();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The character rules, on the character that OnKeyPress left. Returns
    // the character the box receives, 0 when none.
    QChar KeyPress(QChar c);

private:
    void beep();
    bool rangeCheck();
    void rewriteAsPlain();

    TAlignment FAlignment = taRightJustify;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;

    bool m_selectOnClick = false; // the focus came with a mouse press
    bool m_keepingFocus = false; // putting the focus back after a failed check
    bool m_inside = false; // entered and not left (the window may be inactive)
};

} // namespace r120::forms
