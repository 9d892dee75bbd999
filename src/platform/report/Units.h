#pragma once

// Conversions between the engine's units: layout is in millimetres, font
// sizes and rule widths are in points (1/72 inch).
namespace r120::report::units {

constexpr double mmPerInch = 25.4;
constexpr double ptPerInch = 72.0;

constexpr double ptToMm(double pt)
{
    return pt * mmPerInch / ptPerInch;
}
constexpr double mmToPt(double mm)
{
    return mm * ptPerInch / mmPerInch;
}

} // namespace r120::report::units
