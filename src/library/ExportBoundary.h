#pragma once

#include <cstdint>
#include <type_traits>

namespace r120::library {

// The edge between the host and the library, which every export passes
// through (no Qt here: the boundary is also built alone, for the Windows
// check of tests/windows).
//
// - Floating point: the host may keep another x87 control word than ours
//   (the plant's host keeps 0x1332: invalid operation, division by zero and
//   overflow raise) and its own MXCSR. The boundary puts them aside, runs the
//   library with the platform defaults (0x037F, 0x1F80: all exceptions
//   masked) and gives the host's back on every way out. The direction flag
//   is cleared on entry.
// - Errors: on Windows every exception is caught here, written to the
//   failure log and raised again as a structured exception of the library's
//   own code, which the host's try/except or its application handler
//   catches (a C++ exception must not unwind the frames of a host that is
//   not C++). Elsewhere, where the only host is the C++ sample program, the
//   C++ exception leaves as it is.
//
// The stack realignment is not done here but by the exports themselves
// (R120_ENTRY in Exports.h), before the first instruction of the library.
class ExportBoundary
{
public:
    // The code of the structured exception (customer bit set, severity
    // error) and its arguments: the message as a pointer to zero-terminated
    // UTF-16 text and its length in UTF-16 units. The text stays valid until
    // the next failure of an export or until the library is unloaded.
    static constexpr std::uint32_t exceptionCode = 0xE0520120u;
    static constexpr int messageArgument = 0;
    static constexpr int lengthArgument = 1;
    static constexpr int argumentCount = 2;

    // Told about every failure before the structured exception is raised
    // (Windows only): the export's name and the message in UTF-8. Must not
    // raise.
    using FailureLog = void (*)(const char *exportName, const char *message) noexcept;

    // Runs `body` for the export `exportName` and returns what it returns.
    template<typename Body>
    static auto run(const char *exportName, FailureLog log, Body &&body) -> decltype(body());

    // For DLL_PROCESS_DETACH: a real unload (FreeLibrary, `reserved` null)
    // releases what the library holds; at process exit (`reserved` not null)
    // the other threads are gone, other modules may be unloaded already and
    // the loader lock is held, so nothing is torn down.
    static bool releasesOnDetach(const void *reserved) { return reserved == nullptr; }

private:
    // The host's floating-point state, kept while the library runs.
    struct HostState
    {
        std::uint16_t x87ControlWord = 0;
        std::uint32_t mxcsr = 0;
    };

    static HostState enter() noexcept;
    static void leave(const HostState &host) noexcept;

    template<typename Body> static auto runAndLeave(const HostState &host, Body &body)
    {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            leave(host);
        } else {
            auto result = body();
            leave(host);
            return result;
        }
    }

#if defined(_WIN32)
    // Inside the catch block: keeps the current exception's message for the
    // structured exception and writes it to `log`.
    static void keepFailure(const char *exportName, FailureLog log) noexcept;
    // Outside it, once the C++ exception is gone: raises the kept failure.
    [[noreturn]] static void raiseKeptFailure();
#endif
};

template<typename Body>
auto ExportBoundary::run(const char *exportName, FailureLog log, Body &&body) -> decltype(body())
{
    const HostState host = enter();
#if defined(_WIN32)
    try {
        return runAndLeave(host, body);
    } catch (...) {
        keepFailure(exportName, log);
    }
    // Nothing of the library that needs destroying is left on the stack: the
    // host's handler unwinds these frames without running C++ clean-ups.
    leave(host);
    raiseKeptFailure();
#else
    (void)exportName;
    (void)log;
    try {
        return runAndLeave(host, body);
    } catch (...) {
        leave(host);
        throw;
    }
#endif
}

} // namespace r120::library
