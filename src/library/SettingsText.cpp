/*
 * Splits the host's text into lines once, at construction, so that each later lookup searches the
 * stored lines by the shared NAME=VALUE rules; fromAnsi() only decodes the bytes and then takes
 * the same path.
 */
#include "library/SettingsText.h"

#include "platform/db/NameValueText.h"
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
    return db::NameValueText::splitLines(text);
}

QString SettingsText::value(const QString &name) const
{
    return db::NameValueText::value(m_lines, name);
}

} // namespace r120::library
