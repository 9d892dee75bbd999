#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace r120::session::detail {

// The picture of a logo column: a Windows bitmap file (starting "BM"),
// read as such whatever else it might look like; empty for anything else
// or a bitmap that does not read.
std::optional<QImage> bitmapFrom(const QByteArray &bytes);

} // namespace r120::session::detail
