#pragma once

#include <functional>

class QWidget;

namespace r120::db {
class Connection;
}

namespace r120::quarters {

// The work of Ex_F_RDisponibilidadeQuartos: a new R120 window, owned by
// `owner` (the library application object's window owner), shown modally
// (after the clock check) or modelessly.
class QuartersExport
{
public:
    // The computer's clock as a day number; tests replace it. An empty
    // function restores the real clock.
    using LocalClock = std::function<double()>;
    static void setLocalClock(LocalClock clock);
    static double localClock();

    // True when the two wall-clock times are at most three hours apart
    // (exactly three hours passes).
    static bool clocksAgree(double server, double local);

    // Creates the window and stores it in F_RDisponibilidadeQuartos.
    // Modeless: shows it and returns; the window stays, owned by `owner`.
    // Modal: reads the server's clock, then the local one; too far apart,
    // the warning and no window; else shows it modally. The modal window is
    // destroyed, and the reference emptied, before returning, also when an
    // error leaves. Database errors propagate.
    static void open(QWidget *owner, db::Connection &connection, bool modal);

    // Destroys every R120 window `owner` still holds (they work on the
    // session's connection, which is about to go).
    static void releaseWindows(QWidget *owner);
};

} // namespace r120::quarters
