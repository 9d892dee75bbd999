#pragma once

#include <QLocale>

class QTranslator;
class QWidget;

namespace r120::ui {

// The language people read in the library's windows: Brazilian Portuguese,
// whatever the computer's or the host's locale. The host's settings are
// never changed: each library window carries the locale itself, and Qt's
// own texts (standard buttons, the print dialog, context menus) come from
// Qt's pt_BR translations, which the library carries inside itself.
class LibraryLocale
{
public:
    // pt_BR.
    static QLocale locale();
    // Gives `window` (and the controls inside it) the library's locale.
    static void apply(QWidget *window);

    // Loads Qt's pt_BR translations from the library's resources into a new
    // translator; null when they cannot be read (a broken build).
    static QTranslator *loadQtTranslations();
};

} // namespace r120::ui
