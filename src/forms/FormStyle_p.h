#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace r120::forms {

// The suite's window font, "MS Sans Serif"; where it is missing, a face of
// the same widths (Liberation Sans, Arial), so that the captions fit the
// controls laid out for it. The family names are built at run time: Qt's
// font cache keeps family names beyond a loaded library's life, so no
// literal of the library's own memory may end up there.
inline QFont suiteFontFamilies(QFont font)
{
    font.setFamilies({QString::fromLatin1("MS Sans Serif"), QString::fromLatin1("Liberation Sans"),
                      QString::fromLatin1("Arial")});
    return font;
}

inline QFont suiteFont(int pointSize, bool bold = false)
{
    QFont font(QString::fromLatin1("MS Sans Serif"), pointSize);
    font.setBold(bold);
    return suiteFontFamilies(font);
}

inline QFont suiteFontPixels(int pixelSize, bool bold = false)
{
    QFont font(QString::fromLatin1("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return suiteFontFamilies(font);
}

// Captions of tool-bar buttons and group labels.
inline QColor navy()
{
    return QColor(0, 0, 128);
}

} // namespace r120::forms
