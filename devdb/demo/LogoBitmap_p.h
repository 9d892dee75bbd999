#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace r120::devdb::detail {

// A small company logo drawn in code and encoded as a 24-bit Windows bitmap
// (BMP) file: a framed panel, a round emblem and one or two lines of text in
// a built-in 5x7 capital font (letters without accents, digits, space, '-').
QByteArray makeLogoBitmap(const QString &title, const QString &subtitle, std::uint32_t background,
                          std::uint32_t foreground);

} // namespace r120::devdb::detail
