// The connection settings text the host hands to DBSyncXE, as bytes in the
// ANSI code page: split into lines, each name read back.

#include "FuzzSupport.h"
#include "library/SettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = r120::fuzz::bytes(data, size); // the host's text stops at a NUL
    const r120::library::SettingsText settings
        = r120::library::SettingsText::fromAnsi(input.constData());
    for (const QString &line : settings.lines()) {
        R120_FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // The first line with a name gives its value; this one may be a later one.
        const QString value = settings.value(line.left(equals));
        R120_FUZZ_CHECK(value.isEmpty()
                        || settings.lines().join(QLatin1Char('\n')).contains(value));
    }
    return 0;
}
