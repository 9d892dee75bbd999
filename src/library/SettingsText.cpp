#include "library/SettingsText.h"

#include "platform/ui/AnsiCodePage.h"

#include <QByteArray>

namespace r120::library {

SettingsText::SettingsText(const QString &text)
    : m_lines(splitLines(text))
{
}

SettingsText SettingsText::fromAnsi(const char *text)
{
    // QByteArray stops at the first NUL and copies the bytes.
    return SettingsText(text ? ui::AnsiCodePage::decode(QByteArray(text)) : QString());
}

QStringList SettingsText::splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

QString SettingsText::value(const QString &name) const
{
    for (const QString &line : m_lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

} // namespace r120::library
