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

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define LIBRARY_EXCEPTION 0xE0520120u /* ExportBoundary::exceptionCode */
#define HOST_X87 0x1332
#define HOST_MXCSR 0x1900
/* The bits that count: x87 bits 6 and 7 are reserved (bit 6 reads back as
 * 1 on most processors); MXCSR without its exception flags. */
#define X87_BITS 0x1F3F
#define MXCSR_BITS 0xFFC0

typedef void (*DBSyncXEFn)(int, int, const char *);
typedef void (*SetEmpresaFn)(double);
typedef void (*LibExitFn)(void);
typedef void (*ReportFn)(int, int);
typedef int (*AddFn)(int, int);
typedef double (*DivideFn)(double, double);
typedef const char *(*TextFn)(void);
typedef double (*DoubleFn)(void);
typedef int (*IntFn)(void);

static int failures;

static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

/* The library, resolved by name. */
static struct
{
    HMODULE handle;
    DBSyncXEFn dbSyncXE;
    SetEmpresaFn setEmpresa;
    LibExitFn libExit;
    ReportFn report;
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
    if (!lib.handle)
        return 0;
#define RESOLVE(field, type, name)                                                                 \
    lib.field = (type)(void (*)(void))GetProcAddress(lib.handle, name);                            \
    if (!lib.field)                                                                                \
        return 0;
    RESOLVE(dbSyncXE, DBSyncXEFn, "DBSyncXE")
    RESOLVE(setEmpresa, SetEmpresaFn, "SetEmpresa")
    RESOLVE(libExit, LibExitFn, "LibExit")
    RESOLVE(report, ReportFn, "Ex_F_RDisponibilidadeQuartos")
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

/* What the handler saw of the last exception. */
static struct
{
    DWORD code;
    DWORD flags;
    DWORD arguments;
    WCHAR message[512];
    ULONG_PTR length;
    int messageFits;
    WORD x87;
    DWORD mxcsr;
    char log[512];
} seen;

static CONTEXT resumeAt;
static volatile LONG armed;
static volatile LONG caught;

/* Takes the library's exception while armed, keeps what it carries and
 * resumes the host in call() as if call() had returned 1. Every other
 * exception goes on its way: the C++ exceptions that the library throws and
 * catches inside pass here first too, and anything else that escaped the
 * library ends in unhandled() below. */
static LONG CALLBACK handler(PEXCEPTION_POINTERS info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (!armed || record->ExceptionCode != LIBRARY_EXCEPTION)
        return EXCEPTION_CONTINUE_SEARCH;
    armed = 0;
    memset(&seen, 0, sizeof seen);
    seen.code = record->ExceptionCode;
    seen.flags = record->ExceptionFlags;
    seen.arguments = record->NumberParameters;
    if (record->ExceptionCode == LIBRARY_EXCEPTION && record->NumberParameters >= 2) {
        const WCHAR *text = (const WCHAR *)record->ExceptionInformation[0];
        seen.length = record->ExceptionInformation[1];
        seen.messageFits = text && seen.length < sizeof seen.message / sizeof(WCHAR);
        if (seen.messageFits)
            memcpy(seen.message, text, (seen.length + 1) * sizeof(WCHAR));
    }
    seen.x87 = info->ContextRecord->FltSave.ControlWord;
    seen.mxcsr = info->ContextRecord->MxCsr;
    strncpy(seen.log, lib.lastLog(), sizeof seen.log - 1);
    caught = 1;
    *info->ContextRecord = resumeAt;
    return EXCEPTION_CONTINUE_EXECUTION;
}

static LONG WINAPI unhandled(PEXCEPTION_POINTERS info)
{
    printf("FAILED: unhandled exception %#lx reached the host\n",
           (unsigned long)info->ExceptionRecord->ExceptionCode);
    ExitProcess(101);
}

/* Runs `body` with the host's control words: 0 when it returned, 1 when the
 * handler caught an exception. */
static __attribute__((noinline)) int call(void (*body)(void *), void *argument)
{
    caught = 0;
    armed = 1;
    RtlCaptureContext(&resumeAt);
    if (!caught) {
        setFpu(HOST_X87, HOST_MXCSR);
        body(argument);
        armed = 0;
        return 0;
    }
    return 1;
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
    check((x87 & X87_BITS) == HOST_X87 && (mxcsr & MXCSR_BITS) == HOST_MXCSR, line);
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
        check(0, line);
        return;
    }
    snprintf(line, sizeof line, "%s: the handler got code %#lx, the library's %#x", name,
             (unsigned long)seen.code, LIBRARY_EXCEPTION);
    check(seen.code == LIBRARY_EXCEPTION, line);
    snprintf(line, sizeof line, "%s: noncontinuable, with 2 arguments (%lu)", name,
             (unsigned long)seen.arguments);
    check((seen.flags & EXCEPTION_NONCONTINUABLE) && seen.arguments == 2, line);

    WideCharToMultiByte(CP_UTF8, 0, seen.message, -1, utf8, sizeof utf8, NULL, NULL);
    snprintf(line, sizeof line, "%s: message intact, %lu UTF-16 units: %s", name,
             (unsigned long)seen.length, utf8);
    check(seen.messageFits && seen.length == wcslen(message) && wcscmp(seen.message, message) == 0,
          line);

    WideCharToMultiByte(CP_UTF8, 0, message, -1, utf8, sizeof utf8, NULL, NULL);
    snprintf(expectedLog, sizeof expectedLog, "%s: %s", name, utf8);
    snprintf(line, sizeof line, "%s: logged before the raise: %s", name, seen.log);
    check(strcmp(seen.log, expectedLog) == 0, line);

    snprintf(line, sizeof line,
             "%s: the handler found the host's control words (x87 %#06x, MXCSR %#06lx)", name,
             seen.x87 & X87_BITS, (unsigned long)(seen.mxcsr & MXCSR_BITS));
    check((seen.x87 & X87_BITS) == HOST_X87 && (seen.mxcsr & MXCSR_BITS) == HOST_MXCSR, line);
}

/* The calls, each behind call(). */
struct Call
{
    const char *text;
    double number;
    int a, b;
    int result;
    double real;
};

static void callDBSyncXE(void *p)
{
    lib.dbSyncXE(0x11111111, 0x22222222, ((struct Call *)p)->text);
}
static void callSetEmpresa(void *p)
{
    lib.setEmpresa(((struct Call *)p)->number);
}
static void callLibExit(void *p)
{
    (void)p;
    lib.libExit();
}
static void callReport(void *p)
{
    lib.report(0, ((struct Call *)p)->a);
}
static void callAdd(void *p)
{
    struct Call *c = p;
    c->result = lib.add(c->a, c->b);
}
static void callDivide(void *p)
{
    struct Call *c = p;
    c->real = lib.divide(c->number, 0.0);
}

static void normalCalls(void)
{
    struct Call c = {0};
    char line[256];

    c.a = 2;
    c.b = 40;
    check(call(callAdd, &c) == 0, "r120t_add returned");
    checkFpuAfterReturn("r120t_add");
    snprintf(line, sizeof line, "r120t_add(2, 40) returned its value, %d", c.result);
    check(c.result == 42, line);

    c.text = "SERVER NAME=plant\r\nUSER NAME=TESTE\r\n";
    check(call(callDBSyncXE, &c) == 0, "DBSyncXE returned");
    checkFpuAfterReturn("DBSyncXE");
    check(strcmp(lib.lastSettings(), c.text) == 0, "DBSyncXE: the settings arrived");

    c.number = 123456789.5;
    check(call(callSetEmpresa, &c) == 0, "SetEmpresa returned");
    checkFpuAfterReturn("SetEmpresa");
    check(lib.lastCompany() == 123456789.5, "SetEmpresa: the company arrived");

    c.a = 0x100; /* only the low byte counts: modeless */
    check(call(callReport, &c) == 0, "Ex_F_RDisponibilidadeQuartos returned");
    checkFpuAfterReturn("Ex_F_RDisponibilidadeQuartos");
    check(lib.lastModal() == 0, "Ex_F_RDisponibilidadeQuartos: the low byte of the flag arrived");

    check(call(callLibExit, &c) == 0, "LibExit returned");
    checkFpuAfterReturn("LibExit");
    check(lib.libExits() == 1, "LibExit: reached the library");

    /* The host unmasks division by zero; the library masks it. */
    c.number = 1.0;
    check(call(callDivide, &c) == 0, "r120t_divide(1, 0) returned");
    checkFpuAfterReturn("r120t_divide");
    check(isinf(c.real) && c.real > 0, "r120t_divide(1, 0) is infinity in the library's state");
}

static void failingCalls(void)
{
    struct Call c = {0};

    c.text = "erro:ORA-01017: usuário ou senha inválidos; ação recusada (€ → ✓ 𝄞)";
    checkCaught(call(callDBSyncXE, &c), "DBSyncXE",
                L"ORA-01017: usuário ou senha inválidos; ação recusada (€ → ✓ 𝄞)");

    c.number = NAN;
    checkCaught(call(callSetEmpresa, &c), "SetEmpresa", L"Código de empresa inválido.");

    c.a = 0xABCDEF01; /* modal */
    checkCaught(call(callReport, &c), "Ex_F_RDisponibilidadeQuartos",
                L"Janela modal recusada: o relógio do servidor difere.");
    check(lib.lastModal() == 1, "Ex_F_RDisponibilidadeQuartos: the modal flag arrived");

    c.text = "desconhecido"; /* something that is not a std::exception */
    checkCaught(call(callDBSyncXE, &c), "DBSyncXE", L"Erro desconhecido na biblioteca R120.");

    c.text = NULL;
    checkCaught(call(callDBSyncXE, &c), "DBSyncXE", L"Texto de configuração nulo.");

    /* The host and the library go on. */
    c.a = 1;
    c.b = 2;
    check(call(callAdd, &c) == 0 && c.result == 3, "after the failures a call returns its value");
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
    AddVectoredExceptionHandler(1, handler);
    SetUnhandledExceptionFilter(unhandled);

    check(load(argv[1]), "LoadLibrary, first time");
    if (lib.handle) {
        normalCalls();
        failingCalls();
        check(FreeLibrary(lib.handle), "FreeLibrary, first time");
    }

    check(load(argv[1]), "LoadLibrary, second time");
    if (lib.handle) {
        struct Call c = {0};
        c.a = 20;
        c.b = 22;
        check(call(callAdd, &c) == 0 && c.result == 42, "the reloaded library answers");
        setFpu(ownX87, ownMxcsr);
        check(lib.libExits() == 0, "the reloaded library starts afresh");
        check(FreeLibrary(lib.handle), "FreeLibrary, second time");
    }

    /* Loaded for the process exit. */
    check(load(argv[1]), "LoadLibrary, third time, kept until the process exits");
    printf("host: %d failed checks; exiting with the library loaded\n", failures);
    return failures;
}
