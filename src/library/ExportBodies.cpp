/*
 * Forwards the work of the exports to LibraryModule, converting only the modal flag; what
 * LibraryModule throws passes through to the caller.
 */
#include "library/ExportBodies.h"

#include "library/LibraryModule.h"

namespace r120::library {

void ExportBodies::dbSyncXE(const char *settings)
{
    LibraryModule::dbSyncXE(settings);
}

void ExportBodies::setEmpresa(double codigoEmpresa)
{
    LibraryModule::setEmpresa(codigoEmpresa);
}

void ExportBodies::libExit()
{
    LibraryModule::libExit();
}

void ExportBodies::exRDisponibilidadeQuartos(int modal)
{
    // Any nonzero value counts as modal: 2 gives true, 0 gives false.
    LibraryModule::exRDisponibilidadeQuartos(modal != 0);
}

void ExportBodies::logFailure(const char *exportName, const char *message) noexcept
{
    LibraryModule::logExportFailure(exportName, message);
}

} // namespace r120::library
