#pragma once

#include <QStringList>

namespace r120::app {

// "r120 report": runs the R120 report without a display (same queries,
// filter keys, layout and band events as the window) and writes it as PDF.
// The file appears only when the whole report was written. Returns the
// process exit code: 0 done, 1 failure, 2 bad arguments.
int runReport(const QStringList &arguments);

} // namespace r120::app
