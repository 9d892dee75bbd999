#include "library/Exports.h"

#include "library/LibraryModule.h"

using r120::library::LibraryModule;

extern "C" {

R120_REGISTER void DBSyncXE(std::int32_t, std::int32_t, const char *settings)
{
    LibraryModule::dbSyncXE(settings);
}

R120_STDCALL void SetEmpresa(double codigoEmpresa)
{
    LibraryModule::setEmpresa(codigoEmpresa);
}

void LibExit()
{
    LibraryModule::libExit();
}

R120_REGISTER void Ex_F_RDisponibilidadeQuartos(std::int32_t, std::int32_t modal)
{
    LibraryModule::exRDisponibilidadeQuartos(modal & 0xff);
}

} // extern "C"
