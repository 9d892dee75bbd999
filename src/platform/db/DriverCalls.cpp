/*
 * Holds one process-wide observer pointer and passes engine calls to it; while none is set,
 * reporting a call does nothing.
 */
#include "platform/db/DriverCalls.h"

#include <atomic>

namespace r120::db {

namespace {
std::atomic<DriverCallObserver> observer {nullptr};
} // namespace

const char *driverCallName(DriverCall call)
{
    switch (call) {
    case DriverCall::Connect:
        return "connect";
    case DriverCall::Prepare:
        return "prepare";
    case DriverCall::Bind:
        return "bind";
    case DriverCall::Step:
        return "step";
    case DriverCall::Fetch:
        return "fetch";
    }
    return "?";
}

void setDriverCallObserver(DriverCallObserver o)
{
    observer.store(o);
}

void observeDriverCall(DriverCall call)
{
    // One load serves both test and call, so another thread clearing the observer in between
    // cannot make this call null.
    if (const DriverCallObserver o = observer.load())
        o(call);
}

} // namespace r120::db
