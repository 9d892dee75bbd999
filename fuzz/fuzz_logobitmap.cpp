// The company logo loader over any column contents: a bitmap or nothing.

#include "FuzzSupport.h"
#include "session/LogoBitmap_p.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so that one application serves all inputs.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = r120::fuzz::bytes(data, size);
    const std::optional<QImage> image = r120::session::detail::bitmapFrom(bytes);
    // No image is a valid answer for any input; only a returned one is checked.
    if (image) {
        R120_FUZZ_CHECK(bytes.startsWith("BM"));
        R120_FUZZ_CHECK(!image->isNull());
    }
    return 0;
}
