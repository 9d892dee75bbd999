// The test build of r120: every file operation of the output set is
// counted and noted, and one of them can be made to fail or to receive a
// termination signal, as the environment asks:
//   R120_TEST_STEP_LOG=FILE     appends "N operation" per operation
//   R120_TEST_FAIL_STEP=N       operation N fails (an I/O error)
//   R120_TEST_SIGNAL_STEP=N     SIGTERM arrives at operation N
//   R120_TEST_KILL_STEP=N       the process is killed (SIGKILL) at operation N
// The steps of "demo-db"'s swap count the same way.
#include "apps/r120/OutputSet.h"
#include "devdb/demo/DemoPlant.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

long failAt = 0;
long signalAt = 0;
long killAt = 0;
long count = 0;
int logFile = -1;

long number(const char *name)
{
    const char *text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}

bool onStep(const char *operation)
{
    ++count;
    if (logFile >= 0) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%ld %s\n", count, operation);
        if (n > 0 && ::write(logFile, line, static_cast<size_t>(n)) < 0)
            std::abort();
    }
    if (count == signalAt)
        std::raise(SIGTERM);
    if (count == killAt)
        std::raise(SIGKILL);
    return count == failAt;
}

const bool installed = [] {
    failAt = number("R120_TEST_FAIL_STEP");
    signalAt = number("R120_TEST_SIGNAL_STEP");
    killAt = number("R120_TEST_KILL_STEP");
    if (const char *log = std::getenv("R120_TEST_STEP_LOG"))
        logFile = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    r120::app::OutputSet::setStepHook(onStep);
    r120::devdb::setDemoPlantStepHook([](const char *step) { onStep(step); });
    return true;
}();

} // namespace
