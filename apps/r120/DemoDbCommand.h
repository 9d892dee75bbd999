#pragma once

#include <QStringList>

namespace r120::app {

// "r120 demo-db FOLDER": generates the demo plant and prints what it holds.
// Returns the process exit code.
int runDemoDb(const QStringList &arguments);

} // namespace r120::app
