/* A host in C, with no C++ runtime, that loads the 64-bit test build of the
 * export boundary (TestBodies.cpp, TestExports.cpp) and calls it as the
 * plant's host calls the library: it catches the library's failures as
 * structured exceptions, through a vectored handler that resumes the host
 * where it made the call (what a try/except frame does), and runs with the
 * host runtime's control words (x87 0x1332, MXCSR 0x1900: invalid
 * operation, division by zero and overflow raise).
 *
 * Usage: boundary_host LIBRARY. Prints one line per check ("ok: ..." or
 * "FAILED: ..."); DllMain of the library prints its own lines. The exit code
 * is the number of failed checks. The library is left loaded at the end, so
 * that its DllMain sees the process exit. */

#include "host_common.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef int (*AddFn)(int, int);
typedef double (*DivideFn)(double, double);
typedef const char *(*TextFn)(void);
typedef double (*DoubleFn)(void);
typedef int (*IntFn)(void);

/* The test exports of the library, resolved by name (the four exports are
 * in host_lib). */
static struct
{
    HMODULE handle;
    AddFn add;
    DivideFn divide;
    TextFn lastSettings;
    DoubleFn lastCompany;
    IntFn lastModal;
    IntFn libExits;
    TextFn lastLog;
} lib;

static int load(const char *path)
{
    lib.handle = LoadLibraryA(path);
    if (!lib.handle || !host_take_library(lib.handle))
        return 0;
#define RESOLVE(field, type, name)                                                                 \
    lib.field = (type)(void (*)(void))GetProcAddress(lib.handle, name);                            \
    if (!lib.field)                                                                                \
        return 0;
    RESOLVE(add, AddFn, "r120t_add")
    RESOLVE(divide, DivideFn, "r120t_divide")
    RESOLVE(lastSettings, TextFn, "r120t_last_settings")
    RESOLVE(lastCompany, DoubleFn, "r120t_last_company")
    RESOLVE(lastModal, IntFn, "r120t_last_modal")
    RESOLVE(libExits, IntFn, "r120t_lib_exits")
    RESOLVE(lastLog, TextFn, "r120t_last_log")
#undef RESOLVE
    return 1;
}

/* The floating-point state: the host's around each call into the library,
 * this program's own otherwise. */
static WORD ownX87;
static DWORD ownMxcsr;

static void setFpu(WORD x87, DWORD mxcsr)
{
    __asm__ volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" ::"m"(x87), "m"(mxcsr));
}
static WORD x87Now(void)
{
    WORD value;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}
static DWORD mxcsrNow(void)
{
    DWORD value;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}

/* What the handler found besides the exception: the control words at the
 * raise, and the library's log line written before it. */
static struct
{
    WORD x87;
    DWORD mxcsr;
    char log[512];
} seen;

static void keepRaiseState(PEXCEPTION_POINTERS info)
{
    seen.x87 = info->ContextRecord->FltSave.ControlWord;
    seen.mxcsr = info->ContextRecord->MxCsr;
    memset(seen.log, 0, sizeof seen.log);
    strncpy(seen.log, lib.lastLog(), sizeof seen.log - 1);
}

/* Each body runs with the host's control words. */
static void hostFpu(void)
{
    setFpu(HOST_X87, HOST_MXCSR);
}

/* The host's state after a call that returned, then this program's again. */
static void checkFpuAfterReturn(const char *what)
{
    const WORD x87 = x87Now();
    const DWORD mxcsr = mxcsrNow();
    char line[256];
    setFpu(ownX87, ownMxcsr);
    snprintf(line, sizeof line, "%s: the host's control words are back (x87 %#06x, MXCSR %#06lx)",
             what, x87 & X87_BITS, (unsigned long)(mxcsr & MXCSR_BITS));
    host_check((x87 & X87_BITS) == HOST_X87 && (mxcsr & MXCSR_BITS) == HOST_MXCSR, line);
}

/* The checks of a call that raised the library's exception with `message`
 * for the export `name`. */
static void checkCaught(int raised, const char *name, const wchar_t *message)
{
    char line[768];
    char utf8[512];
    char expectedLog[640];
    setFpu(ownX87, ownMxcsr);
    if (!raised) {
        snprintf(line, sizeof line, "%s raised nothing", name);
        host_check(0, line);
        return;
    }
    snprintf(line, sizeof line, "%s: the handler got code %#lx, the library's %#x", name,
             (unsigned long)host_seen.code, LIBRARY_EXCEPTION);
    host_check(host_seen.code == LIBRARY_EXCEPTION, line);
    snprintf(line, sizeof line, "%s: noncontinuable, with 2 arguments (%lu)", name,
             (unsigned long)host_seen.arguments);
    host_check((host_seen.flags & EXCEPTION_NONCONTINUABLE) && host_seen.arguments == 2, line);

    host_seen_utf8(utf8, sizeof utf8);
    snprintf(line, sizeof line, "%s: message intact, %lu UTF-16 units: %s", name,
             (unsigned long)host_seen.length, utf8);
    host_check(host_seen.messageFits && host_seen.length == wcslen(message)
                   && wcscmp(host_seen.message, message) == 0,
               line);

    WideCharToMultiByte(CP_UTF8, 0, message, -1, utf8, sizeof utf8, NULL, NULL);
    snprintf(expectedLog, sizeof expectedLog, "%s: %s", name, utf8);
    snprintf(line, sizeof line, "%s: logged before the raise: %s", name, seen.log);
    host_check(strcmp(seen.log, expectedLog) == 0, line);

    snprintf(line, sizeof line,
             "%s: the handler found the host's control words (x87 %#06x, MXCSR %#06lx)", name,
             seen.x87 & X87_BITS, (unsigned long)(seen.mxcsr & MXCSR_BITS));
    host_check((seen.x87 & X87_BITS) == HOST_X87 && (seen.mxcsr & MXCSR_BITS) == HOST_MXCSR, line);
}

/* The calls, each behind host_call(): the four exports through the bodies
 * of host_common.c, which take the HostArguments at the start of a Call, and
 * the test exports. */
struct Call
{
    HostArguments exports;
    int a, b;
    int result;
    double dividend;
    double real;
};

static void callAdd(void *p)
{
    struct Call *c = p;
    c->result = lib.add(c->a, c->b);
}
static void callDivide(void *p)
{
    struct Call *c = p;
    c->real = lib.divide(c->dividend, 0.0);
}

static void normalCalls(void)
{
    struct Call c = {0};
    char line[256];

    c.a = 2;
    c.b = 40;
    host_check(host_call(callAdd, &c) == 0, "r120t_add returned");
    checkFpuAfterReturn("r120t_add");
    snprintf(line, sizeof line, "r120t_add(2, 40) returned its value, %d", c.result);
    host_check(c.result == 42, line);

    c.exports.settings = "SERVER NAME=plant\r\nUSER NAME=TESTE\r\n";
    host_check(host_call(host_body_dbsyncxe, &c) == 0, "DBSyncXE returned");
    checkFpuAfterReturn("DBSyncXE");
    host_check(strcmp(lib.lastSettings(), c.exports.settings) == 0,
               "DBSyncXE: the settings arrived");

    c.exports.company = 123456789.5;
    host_check(host_call(host_body_setempresa, &c) == 0, "SetEmpresa returned");
    checkFpuAfterReturn("SetEmpresa");
    host_check(lib.lastCompany() == 123456789.5, "SetEmpresa: the company arrived");

    c.exports.flag = 0x100; /* only the low byte counts: modeless */
    host_check(host_call(host_body_report, &c) == 0, "Ex_F_RDisponibilidadeQuartos returned");
    checkFpuAfterReturn("Ex_F_RDisponibilidadeQuartos");
    host_check(lib.lastModal() == 0,
               "Ex_F_RDisponibilidadeQuartos: the low byte of the flag arrived");

    host_check(host_call(host_body_libexit, &c) == 0, "LibExit returned");
    checkFpuAfterReturn("LibExit");
    host_check(lib.libExits() == 1, "LibExit: reached the library");

    /* The host unmasks division by zero; the library masks it. */
    c.dividend = 1.0;
    host_check(host_call(callDivide, &c) == 0, "r120t_divide(1, 0) returned");
    checkFpuAfterReturn("r120t_divide");
    host_check(isinf(c.real) && c.real > 0,
               "r120t_divide(1, 0) is infinity in the library's state");
}

static void failingCalls(void)
{
    struct Call c = {0};

    c.exports.settings = "erro:ORA-01017: usuário ou senha inválidos; ação recusada (€ → ✓ 𝄞)";
    checkCaught(host_call(host_body_dbsyncxe, &c), "DBSyncXE",
                L"ORA-01017: usuário ou senha inválidos; ação recusada (€ → ✓ 𝄞)");

    c.exports.company = NAN;
    checkCaught(host_call(host_body_setempresa, &c), "SetEmpresa", L"Código de empresa inválido.");

    c.exports.flag = 0xABCDEF01; /* modal */
    checkCaught(host_call(host_body_report, &c), "Ex_F_RDisponibilidadeQuartos",
                L"Janela modal recusada: o relógio do servidor difere.");
    host_check(lib.lastModal() == 1, "Ex_F_RDisponibilidadeQuartos: the modal flag arrived");

    c.exports.settings = "desconhecido"; /* something that is not a std::exception */
    checkCaught(host_call(host_body_dbsyncxe, &c), "DBSyncXE",
                L"Erro desconhecido na biblioteca R120.");

    c.exports.settings = NULL;
    checkCaught(host_call(host_body_dbsyncxe, &c), "DBSyncXE", L"Texto de configuração nulo.");

    /* The host and the library go on. */
    c.a = 1;
    c.b = 2;
    host_check(host_call(callAdd, &c) == 0 && c.result == 3,
               "after the failures a call returns its value");
    checkFpuAfterReturn("r120t_add");
}

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 2) {
        fprintf(stderr, "usage: boundary_host LIBRARY\n");
        return 100;
    }
    ownX87 = x87Now();
    ownMxcsr = mxcsrNow();
    host_install_handler(hostFpu, keepRaiseState);

    host_check(load(argv[1]), "LoadLibrary, first time");
    if (lib.handle) {
        normalCalls();
        failingCalls();
        host_check(FreeLibrary(lib.handle), "FreeLibrary, first time");
    }

    host_check(load(argv[1]), "LoadLibrary, second time");
    if (lib.handle) {
        struct Call c = {0};
        c.a = 20;
        c.b = 22;
        host_check(host_call(callAdd, &c) == 0 && c.result == 42, "the reloaded library answers");
        setFpu(ownX87, ownMxcsr);
        host_check(lib.libExits() == 0, "the reloaded library starts afresh");
        host_check(FreeLibrary(lib.handle), "FreeLibrary, second time");
    }

    /* Loaded for the process exit. */
    host_check(load(argv[1]), "LoadLibrary, third time, kept until the process exits");
    printf("host: %d failed checks; exiting with the library loaded\n", host_failures);
    return host_failures;
}
