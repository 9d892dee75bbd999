#include "library/ExportBoundary.h"
#include "library/LibraryModule.h"

// Runs the library's load and unload steps when the system loads and
// unloads it.

// Named on the link line so that the linker takes this file from its archive
// last, after every other source file (see src/library/CMakeLists.txt).
extern "C" void r120_load_hook_anchor() { }

#if defined(_WIN32)

#include <windows.h>

// At process exit (DLL_PROCESS_DETACH with `reserved` set) nothing is torn
// down: the system reclaims the memory, and destroying windows or Qt objects
// there would run under the loader lock with other modules gone already.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        r120::library::LibraryModule::load();
    else if (reason == DLL_PROCESS_DETACH
             && r120::library::ExportBoundary::releasesOnDetach(reserved))
        r120::library::LibraryModule::unload();
    return TRUE;
}

#else

namespace {

__attribute__((constructor)) void loadLibrary()
{
    r120::library::LibraryModule::load();
}

// Runs before the destructors of the library's static objects.
__attribute__((destructor)) void unloadLibrary()
{
    r120::library::LibraryModule::unload();
}

} // namespace

#endif
