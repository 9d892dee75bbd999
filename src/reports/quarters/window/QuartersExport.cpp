/*
 * Opens the R120 window in one of two ways. Modeless, it is filled, shown and left to its owner
 * until releaseWindows or the owner deletes it. Modal, it is created first, run if the server's
 * and the computer's clocks agree, and deleted before the call ends.
 */
#include "reports/quarters/window/QuartersExport.h"

#include "platform/db/DateTime.h"
#include "platform/ui/MessageService.h"
#include "reports/quarters/window/U_RDisponibilidadeQuartos.h"
#include "session/DatabaseUtils.h"

#include <QPointer>
#include <memory>

namespace r120::quarters {

namespace {

QuartersExport::LocalClock &clockSlot()
{
    static QuartersExport::LocalClock clock;
    return clock;
}

// 0.125 of a day: three hours.
constexpr double maxClockDifference = 0.125;

} // namespace

void QuartersExport::setLocalClock(LocalClock clock)
{
    clockSlot() = std::move(clock);
}

double QuartersExport::localClock()
{
    return clockSlot() ? clockSlot()() : db::datetime::now();
}

bool QuartersExport::clocksAgree(double server, double local)
{
    // Both limits pass: for a server time of 45000.5, local times from 45000.375 to 45000.625
    // agree.
    return !(local < server - maxClockDifference || local > server + maxClockDifference);
}

void QuartersExport::open(QWidget *owner, db::Connection &connection, bool modal)
{
    auto *window = new TF_RDisponibilidadeQuartos(connection, owner);
    F_RDisponibilidadeQuartos = window;
    if (!modal) {
        // the window stays with its owner; a failure before it shows
        // leaves nothing behind
        std::unique_ptr<TF_RDisponibilidadeQuartos> pending(window);
        window->FormShow();
        window->show();
        // From here the owner alone answers for the window; without the release it would be
        // deleted as soon as it was shown.
        pending.release();
        return;
    }

    // A modal window lives only within the call.
    const QPointer<TF_RDisponibilidadeQuartos> guard(window);
    const auto destroy = [&] {
        // The guard turns null if the owner deleted the window during exec, and the delete then
        // does nothing.
        delete guard.data();
        F_RDisponibilidadeQuartos = nullptr;
    };
    try {
        const double server = session::GetDataServidor(connection);
        const double local = localClock();
        if (!clocksAgree(server, local)) {
            ui::MessageService::warning(
                nullptr,
                QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        } else {
            window->FormShow();
            window->exec();
        }
    } catch (...) {
        destroy();
        throw;
    }
    destroy();
}

void QuartersExport::releaseWindows(QWidget *owner)
{
    if (!owner)
        return;
    // The list of children is complete before the loop starts, so deleting one does not disturb
    // the walk.
    for (TF_RDisponibilidadeQuartos *window :
         owner->findChildren<TF_RDisponibilidadeQuartos *>(QString(), Qt::FindDirectChildrenOnly))
        delete window;
    F_RDisponibilidadeQuartos = nullptr;
}

} // namespace r120::quarters
