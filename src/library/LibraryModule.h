#pragma once

#include <QString>

namespace r120::library {

// The library's life as a loaded module and the work of its exports. The
// shared library calls load() when the system loads it and unload() when
// it is unloaded; the exports call the rest. All run on the host's thread.
class LibraryModule
{
public:
    // Load steps, in order: the module's own initialisation (library
    // application object, development database server, mapping registry); the
    // toolkit start-up; Global_Library; the record search dialog and the
    // multi-select filter dialog as soon as an application exists; the
    // short date format "dd/mm/yyyy". No database access. Never raises: a
    // failure is kept and reported by every export.
    static void load() noexcept;
    // Unload steps, in reverse: the registry is released, then the library
    // application object is destroyed with everything it still owns.
    static void unload() noexcept;

    static bool isLoaded();
    static QString loadError();

    // DBSyncXE: applies the settings text (ANSI, zero-terminated, null is
    // empty) to DBXConnection and opens it, which runs the session set-up.
    static void dbSyncXE(const char *settings);
    // SetEmpresa: a company code that is not finite is refused.
    static void setEmpresa(double codigoEmpresa);
    // LibExit: destroys the two dialogs and Global_Library, in this order,
    // then runs the toolkit shut-down. Safe to call again.
    static void libExit() noexcept;
    // Ex_F_RDisponibilidadeQuartos: opens the window, modal or not (the
    // export has kept only the low byte of the host's flag).
    static void exRDisponibilidadeQuartos(bool modal);

    // An export's failure, as the boundary hands it to the host on Windows:
    // "<export>: <message>" in the daily log "R120_" beside the host's
    // program. Never raises; a log that cannot be written is skipped.
    static void logExportFailure(const char *exportName, const char *message) noexcept;
};

} // namespace r120::library
