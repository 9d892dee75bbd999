#pragma once

#include <exception>

namespace r120::ui {

// Ends the current action without any message: thrown after the user has
// already been told what went wrong. The handler guard drops it.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override;
};

} // namespace r120::ui
