/*
 * Turns the exception being handled into a message box or into silence by rethrowing it inside
 * nested try blocks, so that nothing escapes to the Qt code that called the handler.
 */
#include "platform/ui/HandlerGuard.h"

#include "platform/ui/Error.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/SilentAbort.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace r120::ui {

namespace {

// Call only inside a catch, since a bare throw with no exception in flight ends the process. Error
// is caught before its base std::exception, so its QString is used directly.
QString messageOfCurrentException()
{
    try {
        throw;
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

} // namespace

void HandlerGuard::handleCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const SilentAbort &) {
            return;
        } catch (...) {
            const QString message = messageOfCurrentException();
            QWidget *parent = qobject_cast<QApplication *>(QCoreApplication::instance())
                ? QApplication::activeWindow()
                : nullptr;
            MessageService::error(parent, message);
        }
    } catch (...) {
        // Showing the message failed too (out of memory, say): nothing is
        // left but the console.
        std::fputs("R120: an error could not be shown\n", stderr);
    }
}

} // namespace r120::ui
