#include "TestBodies_p.h"

#include "library/ExportBodies.h"
#include "library/ExportBoundary.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <windows.h>

// The bodies behind the library's four exports in the Windows check of the
// export boundary: the same Exports.cpp and ExportBoundary.cpp as the
// library, over bodies that return or raise on demand and remember what
// reached them. Built without Qt by scripts/test-windows.sh.

using r120::library::ExportBodies;
using r120::library::ExportBoundary;

namespace {

// Written straight to the standard output, so that the lines keep their
// order with the host's, also from DllMain.
void say(const char *text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
              &written, nullptr);
}

// What the library would hold between load and unload. Never destroyed by
// the runtime's exit handlers (as LibraryModule's state): only a real
// unload releases it.
struct Module
{
    bool loaded = false;
    std::string settings;
    double company = -1;
    int modal = -1;
    int libExits = 0;
    std::string log;
};

Module &module()
{
    static Module &m = *new Module;
    return m;
}

} // namespace

namespace r120::library {

void ExportBodies::dbSyncXE(const char *settings)
{
    if (!settings)
        throw std::runtime_error("Texto de configuração nulo.");
    if (std::strncmp(settings, "erro:", 5) == 0)
        throw std::runtime_error(settings + 5);
    if (std::strcmp(settings, "desconhecido") == 0)
        throw 42;
    module().settings = settings;
}

void ExportBodies::setEmpresa(double codigoEmpresa)
{
    if (!std::isfinite(codigoEmpresa))
        throw std::runtime_error("Código de empresa inválido.");
    module().company = codigoEmpresa;
}

void ExportBodies::libExit()
{
    ++module().libExits;
}

void ExportBodies::exRDisponibilidadeQuartos(int modal)
{
    module().modal = modal;
    if (modal)
        throw std::runtime_error("Janela modal recusada: o relógio do servidor difere.");
}

void ExportBodies::logFailure(const char *exportName, const char *message) noexcept
{
    module().log = std::string(exportName) + ": " + message;
}

} // namespace r120::library

const char *testLastSettings()
{
    return module().settings.c_str();
}
double testLastCompany()
{
    return module().company;
}
int testLastModal()
{
    return module().modal;
}
int testLibExits()
{
    return module().libExits;
}
const char *testLastLog()
{
    return module().log.c_str();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        module().loaded = true;
        say("DllMain: loaded\n");
    } else if (reason == DLL_PROCESS_DETACH) {
        if (ExportBoundary::releasesOnDetach(reserved)) {
            module() = Module();
            say("DllMain: unloaded, everything released\n");
        } else {
            say(module().loaded ? "DllMain: process exit, nothing torn down\n"
                                : "DllMain: process exit, but the module was released\n");
        }
    }
    return TRUE;
}
