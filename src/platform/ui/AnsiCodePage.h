#pragma once

#include <QByteArray>
#include <QString>

namespace r120::ui {

// The system's ANSI code page, in which the host hands over its texts and
// the daily log is written. On Windows it is the code page of the system's
// regional settings; elsewhere the library takes Windows-1252, the code page
// of the machines the suite runs on.
class AnsiCodePage
{
public:
    static QString decode(const QByteArray &bytes);
    // Characters the code page lacks become '?'.
    static QByteArray encode(const QString &text);
};

} // namespace r120::ui
