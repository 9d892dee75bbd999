#pragma once

namespace r120::db {

// The calls a driver makes to its engine, in the order a session makes
// them: connecting, then for each statement preparing it, binding each
// parameter, each step of the engine, and reading each row.
enum class DriverCall { Connect, Prepare, Bind, Step, Fetch };

const char *driverCallName(DriverCall call);

// Sees each engine call just before the driver makes it. An observer that
// throws fails that call: the driver gives up the statement (or the session
// it was opening) as it does when the engine fails. The shipped library
// installs none; the test build installs one that fails a chosen call.
using DriverCallObserver = void (*)(DriverCall call);
void setDriverCallObserver(DriverCallObserver observer);
void observeDriverCall(DriverCall call);

} // namespace r120::db
