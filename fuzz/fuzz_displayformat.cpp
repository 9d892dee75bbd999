// The display-format parser: the first line of the input is a pattern, the
// rest picks values; every value formats (numbers, date-times, the extremes)
// without a crash or undefined behaviour.

#include "FuzzSupport.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/FormatSettings.h"

#include <cmath>
#include <cstring>
#include <limits>

// The formatted results are thrown away and no property is checked: a run fails only by crashing
// or by tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using r120::report::DisplayFormat;
    static const r120::report::FormatSettings settings = r120::report::FormatSettings::ptBR();
    const std::uint8_t *end = static_cast<const std::uint8_t *>(std::memchr(data, '\n', size));
    // Without a line feed the whole input is the pattern, and the loop below starts past the end,
    // leaving only the fixed values.
    const std::size_t patternSize = end ? static_cast<std::size_t>(end - data) : size;
    const DisplayFormat format(r120::fuzz::text(data, patternSize));

    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.5,
                                  -1234567.891,
                                  0.005,
                                  45322.75,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  2958465.99999999};
    // Raw doubles from the rest of the input.
    for (std::size_t at = patternSize + 1; at + sizeof(double) <= size; at += sizeof(double)) {
        double v;
        // Copied because data + at need not be aligned for a double. With the pattern "ab" and 16
        // bytes after the line feed, size is 19 and values are read at 3 and 11; a tail shorter
        // than eight bytes is dropped.
        std::memcpy(&v, data + at, sizeof v);
        values.push_back(v);
    }
    // Every value takes both the number and the date-time route, so infinity and NaN reach the
    // date code too.
    for (const double v : values) {
        (void)format.formatNumber(v, settings);
        (void)format.formatDateTime(v, settings);
        (void)DisplayFormat::generalNumber(v, settings);
        (void)DisplayFormat::generalDateTime(v, settings);
        QString error;
        (void)format.format(r120::db::Value::fromDouble(v), settings, &error);
        (void)format.format(r120::db::Value::fromDateTime(v), settings, &error);
    }
    return 0;
}
