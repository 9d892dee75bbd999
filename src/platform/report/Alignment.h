/*
 * Gives horizontal and vertical alignment as two one-byte scoped enums.
 */
#pragma once

#include <cstdint>

namespace r120::report {

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

} // namespace r120::report
