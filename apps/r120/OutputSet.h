#pragma once

#include "apps/r120/NativeFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace r120::app {

// A failure of the output set, with the exit code it ends the run with: 2
// for a command line to correct (two options naming one file, a folder
// where a file goes, a name the file system refuses), 1 for a file that
// could not be written.
struct OutputError
{
    QString message;
    int code = 1;
};

// Every file one run writes, written all or nothing.
//
// Planning, before connecting: each option's target is resolved (links
// followed, with the files a folder option will receive) and compared by
// identity (folder and name) with the others and with files the run must
// never touch (the database's); a clash is refused naming both options.
// Each name is checked and each folder's writability tried before the
// first byte. Writing: each file goes to a temporary file beside its place,
// written, flushed and closed before the next is opened. Committing: the
// missing folders are made, each old file is moved aside and the new one
// moved in; only when every move has succeeded are the old files deleted.
// A failure puts everything back (old files, no new folder, no temporary);
// so does an interruption at any moment (NativeFiles.h). Folders that
// receive files are made only by a commit that succeeds.
class OutputSet
{
public:
    OutputSet();
    // Puts back whatever an unfinished commit changed, removes temporaries.
    ~OutputSet();
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // A file option (--pdf, --xlsx); returns its target's number.
    int addFile(const QString &option, const native::Path &path);
    // A folder option that receives the named files, and, when `anySuffix`
    // is given, other files ending with it whose names the run learns later
    // (a chamber's PDF): no other target may have such a name there.
    int addFolder(const QString &option, const native::Path &path, const QStringList &names,
                  const QString &anySuffix = QString());
    // A file the run must never replace (what = how messages name it).
    void protect(const QString &what, const native::Path &file);
    // Resolves and checks every target; throws OutputError.
    void check();

    // Writes a file option's file beside its place; returns its name as
    // messages show it. Throws OutputError.
    QString write(int target, const QByteArray &bytes);
    // Writes a file of a folder option.
    QString write(int target, const QString &name, const QByteArray &bytes);
    // An empty file beside the target, for a library that writes by name;
    // removed with the set's temporaries, or by discardWork().
    native::Path workFile(int target);
    void discardWork(const native::Path &file);

    // Moves every written file into place (see above); throws OutputError.
    // Old files that could not be deleted afterwards are named in
    // `warnings` (the new files are all in place).
    void commit(QStringList *warnings);

    // Testing: called before each file operation with its name; returns
    // true to make the operation fail.
    using StepHook = bool (*)(const char *operation);
    static void setStepHook(StepHook hook);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace r120::app
