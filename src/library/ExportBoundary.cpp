#include "library/ExportBoundary.h"

#include <exception>

#if defined(_WIN32)
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>
#endif

namespace r120::library {

namespace {

// The platform's defaults, with which the library is built and tested.
constexpr std::uint16_t libraryX87ControlWord = 0x037F;
constexpr std::uint32_t libraryMxcsr = 0x1F80;

} // namespace

// Out of line on purpose: a call is a barrier that no floating-point work of
// the library moves across.
ExportBoundary::HostState ExportBoundary::enter() noexcept
{
    HostState host;
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("cld\n\t"
                 "fnstcw %0\n\t"
                 "stmxcsr %1"
                 : "=m"(host.x87ControlWord), "=m"(host.mxcsr));
    asm volatile("fldcw %0\n\t"
                 "ldmxcsr %1" ::"m"(libraryX87ControlWord),
                 "m"(libraryMxcsr));
#endif
    return host;
}

void ExportBoundary::leave(const HostState &host) noexcept
{
#if defined(__i386__) || defined(__x86_64__)
    // The exception flags our work raised must not fire under the host's
    // unmasked exceptions at its next x87 instruction.
    asm volatile("fnclex\n\t"
                 "fldcw %0\n\t"
                 "ldmxcsr %1" ::"m"(host.x87ControlWord),
                 "m"(host.mxcsr));
#else
    (void)host;
#endif
}

#if defined(_WIN32)

namespace {

// The last failure's message, which the structured exception points at.
std::wstring &keptMessage()
{
    static std::wstring message;
    return message;
}

std::wstring fromUtf8(const char *text)
{
    const int size = static_cast<int>(std::strlen(text));
    if (size == 0)
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, size, wide.data(), length);
    return wide;
}

} // namespace

void ExportBoundary::keepFailure(const char *exportName, FailureLog log) noexcept
{
    const char *message = "Erro desconhecido na biblioteca R120.";
    try {
        throw;
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
    }
    try {
        keptMessage() = fromUtf8(message);
    } catch (...) {
        keptMessage().clear(); // no memory: the code alone goes out
    }
    if (log)
        log(exportName, message);
}

void ExportBoundary::raiseKeptFailure()
{
    const std::wstring &message = keptMessage();
    ULONG_PTR arguments[argumentCount] = {};
    arguments[messageArgument] = reinterpret_cast<ULONG_PTR>(message.c_str());
    arguments[lengthArgument] = static_cast<ULONG_PTR>(message.size());
    RaiseException(exceptionCode, EXCEPTION_NONCONTINUABLE, argumentCount, arguments);
    // A handler that asked to continue gets the system's own exception for
    // that; nothing comes back here.
    std::abort();
}

#endif

} // namespace r120::library
