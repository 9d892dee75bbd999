#pragma once

#include <QString>
#include <QStringList>

namespace r120::library {

// The connection settings text that the host hands to DBSyncXE: lines of
// NAME=VALUE, read by the rules of db::NameValueText.
class SettingsText
{
public:
    explicit SettingsText(const QString &text);

    // From the host's zero-terminated text in the ANSI code page; a null
    // pointer is an empty text. Nothing of the host's buffer is kept.
    static SettingsText fromAnsi(const char *text);

    const QStringList &lines() const { return m_lines; }
    // Empty when no line carries the name.
    QString value(const QString &name) const;

    static QStringList splitLines(const QString &text);

private:
    QStringList m_lines;
};

} // namespace r120::library
