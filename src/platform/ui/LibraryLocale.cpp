#include "platform/ui/LibraryLocale.h"

#include <QTranslator>
#include <QWidget>
#include <memory>

// The resource file of Qt's translations is compiled into this static
// module; a static library's resources register only when asked by name.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(qt_translations);
}

namespace r120::ui {

QLocale LibraryLocale::locale()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

void LibraryLocale::apply(QWidget *window)
{
    if (window)
        window->setLocale(locale());
}

QTranslator *LibraryLocale::loadQtTranslations()
{
    initTranslationResources();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/r120/translations/qtbase_pt_BR.qm")))
        return nullptr;
    return translator.release();
}

} // namespace r120::ui
