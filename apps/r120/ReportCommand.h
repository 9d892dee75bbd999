#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace r120::app {

// "r120 report": runs the R120 report without a display (same queries,
// filter keys, layout and band events as the window) and writes it as PDF.
// The file appears only when the whole report was written. Returns the
// process exit code: 0 done, 1 failure, 2 bad arguments. `rawArguments`
// are the same arguments as the bytes the program received.
int runReport(const QStringList &arguments, const QList<QByteArray> &rawArguments);

} // namespace r120::app
