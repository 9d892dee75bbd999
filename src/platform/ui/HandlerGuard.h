#pragma once

#include <utility>

namespace r120::ui {

// No exception may leave a Qt slot or event handler: each one runs its body
// inside the guard. The silent abort ends the handler quietly; any other
// error shows its message in a message box, as the suite's event loop does.
//
//   connect(button, &QPushButton::clicked, this, HandlerGuard::wrap([this] { run(); }));
//   void keyPressEvent(QKeyEvent *e) override { HandlerGuard::run([&] { ... }); }
class HandlerGuard
{
public:
    // Runs `body`; true when it finished without an exception.
    template<typename Body> static bool run(Body &&body) noexcept
    {
        try {
            std::forward<Body>(body)();
            return true;
        } catch (...) {
            handleCurrentException();
            return false;
        }
    }

    // A callable for connect(): runs `body` with the signal's arguments
    // inside the guard.
    template<typename Body> static auto wrap(Body body)
    {
        return [body = std::move(body)](auto &&...args) mutable {
            run([&] { body(std::forward<decltype(args)>(args)...); });
        };
    }

    // Deals with the exception being handled (call only inside a catch):
    // drops the silent abort, shows the message of any other.
    static void handleCurrentException() noexcept;
};

} // namespace r120::ui
