#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace r120::forms {

// The suite's window font, "MS Sans Serif" (the system's nearest face where
// it is missing). The family name is built at run time: Qt's font cache
// keeps family names beyond a loaded library's life, so no literal of the
// library's own memory may end up there.
inline QFont suiteFont(int pointSize, bool bold = false)
{
    QFont font(QString::fromLatin1("MS Sans Serif"), pointSize);
    font.setBold(bold);
    return font;
}

inline QFont suiteFontPixels(int pixelSize, bool bold = false)
{
    QFont font(QString::fromLatin1("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Captions of tool-bar buttons and group labels.
inline QColor navy()
{
    return QColor(0, 0, 128);
}

} // namespace r120::forms
