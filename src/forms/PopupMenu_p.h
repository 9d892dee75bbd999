#pragma once

#include "platform/ui/HandlerGuard.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>

namespace r120::forms {

// Adds to `menu` the item `name` with `caption` and `shortcut`, its shortcut
// acting within `context`. Choosing it runs `(window->*handler)(action)`
// inside the handler guard, the action standing for the Sender of the
// suite's click handlers. The action belongs to the menu.
template<typename Window>
QAction *addMenuItem(QMenu *menu, Window *window, const QString &name, const QString &caption,
                     const QKeySequence &shortcut, Qt::ShortcutContext context,
                     void (Window::*handler)(QObject *))
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(context);
    QObject::connect(
        action, &QAction::triggered, window,
        ui::HandlerGuard::wrap([window, action, handler](bool) { (window->*handler)(action); }));
    return action;
}

// Adds a separator named `name` to `menu`.
inline QAction *addMenuSeparator(QMenu *menu, const QString &name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

} // namespace r120::forms
