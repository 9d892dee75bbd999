#pragma once

#include <QString>

namespace r120::app {

// An argument as a message shows it: between double quotes, cut to a length
// a terminal line can hold (the cut marked with "...").
QString quoted(const QString &value);

// A what() text: the library's exceptions carry UTF-8.
QString exceptionText(const char *what);

} // namespace r120::app
