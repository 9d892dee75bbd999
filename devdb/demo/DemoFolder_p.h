#pragma once

#include <QString>
#include <functional>

namespace r120::devdb {
struct DemoPlantOptions;
} // namespace r120::devdb

namespace r120::devdb::detail {

// Replaces the demo database in `folder` (created when missing) with the
// one `generate` writes into the empty build folder it is given, beside
// `folder` on its file system. One run at a time per folder (a lock file);
// an interrupted earlier run is finished or undone first. Without
// options.replace an existing database is refused and nothing changes. The
// new files are moved in only when no other process is writing to the old
// ones; any failure leaves the folder as it was. Interruptions are held
// (options.holdInterruptions) while the note and the swap change, so one
// that arrives finds either the old files or the new ones.
void replaceDemoPlantFolder(const QString &folder, const DemoPlantOptions &options,
                            const std::function<void(const QString &buildFolder)> &generate);

} // namespace r120::devdb::detail
