#pragma once

namespace r120::library {

// What each export does once it has passed the boundary. The library's
// own bodies (ExportBodies.cpp) hand the work to LibraryModule; the Windows
// check of the boundary (tests/windows) builds the same exports over bodies
// of its own. No Qt here, for that reason.
class ExportBodies
{
public:
    static void dbSyncXE(const char *settings);
    static void setEmpresa(double codigoEmpresa);
    static void libExit();
    // `modal` is the low byte of the host's flag, which the export masks
    // where the value enters (0 to 255; any other bit never reaches here).
    static void exRDisponibilidadeQuartos(int modal);

    // The boundary's failure log: the daily log (ExportBoundary::FailureLog).
    static void logFailure(const char *exportName, const char *message) noexcept;
};

} // namespace r120::library
