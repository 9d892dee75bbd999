/*
 * Passes every message through show(), where a handler, when one is set, takes the place of the
 * real message box. The four convenience methods only build a request with an empty title, which
 * show() fills in before either route sees it. The handler and the default title live in one
 * static state shared by all callers, with no lock around it.
 */
#include "platform/ui/MessageService.h"

#include "platform/ui/LibraryLocale.h"

#include <QApplication>
#include <cstdio>

namespace r120::ui {

namespace {

struct ServiceState
{
    MessageService::Handler handler;
    QString defaultTitle;
};

ServiceState &state()
{
    static ServiceState s;
    return s;
}

QMessageBox::StandardButton showBox(const MessageRequest &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // No widgets can exist: say it on the console rather than lose it.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.title),
                     qUtf8Printable(request.text));
        // The caller gets an answer as if the default button had been pressed: a question whose
        // default is No returns No, and one without a default returns OK.
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton
                                                              : QMessageBox::Ok;
    }
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    LibraryLocale::apply(&box);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // exec() runs its own event loop, so other events, and the handlers they trigger, can run
    // before the answer comes back.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton MessageService::show(MessageRequest request)
{
    if (request.title.isEmpty())
        request.title = defaultTitle();
    // A copy: the handler may replace itself while it runs.
    const Handler handler = state().handler;
    return handler ? handler(request) : showBox(request);
}

void MessageService::information(QWidget *parent, const QString &text)
{
    show({parent, QMessageBox::Information, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void MessageService::warning(QWidget *parent, const QString &text)
{
    show({parent, QMessageBox::Warning, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void MessageService::error(QWidget *parent, const QString &text)
{
    show({parent, QMessageBox::Critical, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton MessageService::question(QWidget *parent, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return show({parent, QMessageBox::Question, QString(), text, buttons, defaultButton});
}

MessageService::Handler MessageService::setHandler(Handler handler)
{
    // The old handler is handed to the caller, who can pass it back later to restore it. An empty
    // handler brings back the real box.
    Handler previous = std::move(state().handler);
    state().handler = std::move(handler);
    return previous;
}

QString MessageService::defaultTitle()
{
    const QString &title = state().defaultTitle;
    // The application name is read at each call, not stored, so a later change shows in the next
    // box.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void MessageService::setDefaultTitle(const QString &title)
{
    state().defaultTitle = title;
}

} // namespace r120::ui
