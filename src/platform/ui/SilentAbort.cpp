/*
 * Supplies the abort exception's fixed text, a literal needing no allocation.
 */
#include "platform/ui/SilentAbort.h"

namespace r120::ui {

const char *SilentAbort::what() const noexcept
{
    return "Operation aborted";
}

} // namespace r120::ui
