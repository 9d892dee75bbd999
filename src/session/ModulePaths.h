#pragma once

#include <QString>

namespace r120::session {

// Where the running program and this library lie on disk.
class ModulePaths
{
public:
    // Folder of the running process's program file (the host's executable,
    // not the library).
    static QString hostExecutableFolder();
    // Folder of the module that holds this code: the shared library when the
    // library is loaded by a host, the program itself when linked in.
    static QString libraryFolder();
};

} // namespace r120::session
