// The numeric edit box: Value() over any text, and its key rules over any
// sequence of keys. The first byte sets the box up (decimals, separator
// display, a range); the next bytes up to a NUL are a text set on the box
// and read back; every byte after the NUL is one key press.

#include "FuzzSupport.h"
#include "forms/NumEdit.h"
#include "platform/ui/RegionalSettings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <cmath>
#include <cstring>

namespace {

struct Key
{
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
};

// Keys that move, delete or undo; Ctrl+V is left out (it pastes whatever
// the clipboard holds).
const Key specialKeys[] = {
    {Qt::Key_Backspace, Qt::NoModifier, "\b"}, {Qt::Key_Delete, Qt::NoModifier, ""},
    {Qt::Key_Left, Qt::NoModifier, ""},        {Qt::Key_Right, Qt::NoModifier, ""},
    {Qt::Key_Home, Qt::NoModifier, ""},        {Qt::Key_End, Qt::NoModifier, ""},
    {Qt::Key_Left, Qt::ShiftModifier, ""},     {Qt::Key_Right, Qt::ShiftModifier, ""},
    {Qt::Key_Home, Qt::ShiftModifier, ""},     {Qt::Key_A, Qt::ControlModifier, "\x01"},
    {Qt::Key_C, Qt::ControlModifier, "\x03"},  {Qt::Key_X, Qt::ControlModifier, "\x18"},
    {Qt::Key_Z, Qt::ControlModifier, "\x1a"},  {Qt::Key_Y, Qt::ControlModifier, "\x19"},
};

void press(r120::forms::TNumEdit &edit, std::uint8_t byte)
{
    if (byte < 32) {
        const Key &k = specialKeys[byte % (sizeof specialKeys / sizeof specialKeys[0])];
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
        QCoreApplication::sendEvent(&edit, &event);
        return;
    }
    if (byte == 0x7f) { // the focus leaves and comes back
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&edit, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&edit, &in);
        return;
    }
    const QChar c = QChar::fromLatin1(static_cast<char>(byte));
    const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&edit, &event);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    r120::forms::TNumEdit edit;
    const std::uint8_t setup = data[0];
    edit.setDecimals(setup & 0x07);
    edit.setShowSeparator(setup & 0x08);
    if (setup & 0x10) {
        edit.setMinValue(-100);
        edit.setMaxValue(1000.5);
    }
    ++data;
    --size;

    // Value() over a text as anyone may set it.
    const auto *nul = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::size_t textSize = nul ? static_cast<std::size_t>(nul - data) : size;
    edit.setText(r120::fuzz::text(data, textSize));
    R120_FUZZ_CHECK(!std::isnan(edit.Value()));
    (void)edit.formattedText();
    if (!nul)
        return 0;

    // The key rules, from an empty box with the focus.
    edit.setText(QString());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &in);
    const QChar decimal = r120::ui::RegionalSettings::decimalSeparator();
    for (std::size_t i = textSize + 1; i < size; ++i) {
        press(edit, data[i]);
        const QString t = edit.text();
        // Typing never leaves anything but digits, one separator and a sign.
        R120_FUZZ_CHECK(t.count(decimal) <= 1);
        for (const QChar c : t)
            R120_FUZZ_CHECK(c.isDigit() || c == decimal || c == QLatin1Char('-')
                            || c == r120::ui::RegionalSettings::thousandSeparator());
        const double v = edit.Value();
        R120_FUZZ_CHECK(!std::isnan(v));
        (void)edit.plainText(v);
        (void)edit.groupedText(v);
    }
    return 0;
}
