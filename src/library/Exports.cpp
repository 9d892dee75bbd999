/*
 * Gives the host its C entry points. Each one captures its arguments in a lambda and runs it
 * through ExportBoundary, together with the export's name and the log function for failures.
 */
#include "library/Exports.h"

#include "library/ExportBodies.h"
#include "library/ExportBoundary.h"

using r120::library::ExportBodies;
using r120::library::ExportBoundary;

extern "C" {

// The two unread integers fill EAX and EDX on 32-bit x86, so that settings is taken from ECX.
R120_REGISTER void DBSyncXE(std::int32_t, std::int32_t, const char *settings)
{
    ExportBoundary::run("DBSyncXE", &ExportBodies::logFailure,
                        [settings] { ExportBodies::dbSyncXE(settings); });
}

R120_STDCALL void SetEmpresa(double codigoEmpresa)
{
    ExportBoundary::run("SetEmpresa", &ExportBodies::logFailure,
                        [codigoEmpresa] { ExportBodies::setEmpresa(codigoEmpresa); });
}

void LibExit()
{
    ExportBoundary::run("LibExit", &ExportBodies::logFailure, [] { ExportBodies::libExit(); });
}

R120_REGISTER void Ex_F_RDisponibilidadeQuartos(std::int32_t, std::int32_t modal)
{
    // The mask drops the upper bytes: 0x100 becomes 0, not modal, while 0x101 becomes 1, modal.
    ExportBoundary::run("Ex_F_RDisponibilidadeQuartos", &ExportBodies::logFailure,
                        [modal] { ExportBodies::exRDisponibilidadeQuartos(modal & 0xff); });
}

} // extern "C"
