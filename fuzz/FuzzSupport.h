#pragma once

// Shared by the fuzz targets: the input as text, and a check that stops the
// run (so libFuzzer keeps the input) when a property does not hold.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace r120::fuzz {

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

inline QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

[[noreturn]] inline void failed(const char *check, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, check);
    std::abort();
}

} // namespace r120::fuzz

#define R120_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            r120::fuzz::failed(#condition, __FILE__, __LINE__);                                    \
    } while (false)
