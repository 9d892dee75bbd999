/*
 * Converts text to and from the ANSI code page with one of two sets of functions chosen at compile
 * time, the Win32 conversion calls on Windows and a Qt text codec elsewhere.
 */
#include "platform/ui/AnsiCodePage.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QTextCodec>
#endif

namespace r120::ui {

#ifdef Q_OS_WIN

QString AnsiCodePage::decode(const QByteArray &bytes)
{
    // The Win32 call treats a zero length as an error, so empty input is answered here.
    if (bytes.isEmpty())
        return QString();
    // With no output buffer the call only measures, giving the UTF-16 units needed; the explicit
    // byte count keeps a terminating null out of that size.
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(), nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(),
                        reinterpret_cast<wchar_t *>(text.data()), size);
    return text;
}

QByteArray AnsiCodePage::encode(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size
        = WideCharToMultiByte(CP_ACP, 0, wide, text.size(), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, text.size(), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

#else

namespace {

QTextCodec *windows1252()
{
    // Codecs belong to Qt and live as long as QtCore is loaded.
    QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    // Latin-1 stands in when Qt lacks the first codec; the two differ only in bytes 0x80 to 0x9F.
    return codec ? codec : QTextCodec::codecForName("ISO-8859-1");
}

} // namespace

QString AnsiCodePage::decode(const QByteArray &bytes)
{
    return windows1252()->toUnicode(bytes);
}

QByteArray AnsiCodePage::encode(const QString &text)
{
    return windows1252()->fromUnicode(text);
}

#endif

} // namespace r120::ui
