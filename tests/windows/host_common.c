/* The pieces the C hosts share; host_common.h says what each does. */

#include "host_common.h"

#include <stdio.h>
#include <string.h>

/* Prints and counts checks, keeps a copy of the library's last exception and resolves its exports
   by name. In the 64-bit build it also calls them so that a raised exception comes back as a
   return value: host_install_handler() must run first, then host_take_library(), and then
   host_call() runs one body at a time. The handler and host_call() share the static state below,
   which holds a single call, so calls must not nest or overlap between threads. */
int host_failures;

void host_check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++host_failures;
}

LONG WINAPI host_unhandled(PEXCEPTION_POINTERS info)
{
    printf("FAILED: unhandled exception %#lx reached the host\n",
           (unsigned long)info->ExceptionRecord->ExceptionCode);
    fflush(stdout);
    ExitProcess(101);
}

HostException host_seen;

void host_keep_exception(const EXCEPTION_RECORD *record)
{
    memset(&host_seen, 0, sizeof host_seen);
    host_seen.code = record->ExceptionCode;
    host_seen.flags = record->ExceptionFlags;
    host_seen.arguments = record->NumberParameters;
    if (record->NumberParameters >= 2) {
        const WCHAR *text = (const WCHAR *)record->ExceptionInformation[0];
        /* The length is kept even when the text is not copied, so a message too long for the
           buffer shows as its real length with messageFits still 0. */
        host_seen.length = record->ExceptionInformation[1];
        /* The text with its terminator, which the library writes too. */
        if (text && host_seen.length < sizeof host_seen.message / sizeof(WCHAR)) {
            /* Length 27 copies 28 units; the strict bound above leaves room for that last one. */
            memcpy(host_seen.message, text, (host_seen.length + 1) * sizeof(WCHAR));
            host_seen.messageFits = host_seen.message[host_seen.length] == 0;
            host_seen.message[host_seen.length] = 0;
        }
    }
}

void host_seen_utf8(char *out, int size)
{
    out[0] = 0;
    if (host_seen.messageFits
        && !WideCharToMultiByte(CP_UTF8, 0, host_seen.message, -1, out, size, NULL, NULL))
        out[0] = 0;
}

const char *const host_export_names[HOST_EXPORTS]
    = {"DBSyncXE", "SetEmpresa", "LibExit", "Ex_F_RDisponibilidadeQuartos"};

int host_resolve_exports(HMODULE module, FARPROC procs[HOST_EXPORTS])
{
    int found = 0;
    int i;
    for (i = 0; i < HOST_EXPORTS; ++i) {
        procs[i] = module ? GetProcAddress(module, host_export_names[i]) : NULL;
        found += procs[i] != NULL;
    }
    return found == HOST_EXPORTS;
}

#ifdef _WIN64
HostLibrary host_lib;

/* The pointers are stored even when the result is 0, so some may be NULL; call the bodies only
   after a 1. */
int host_take_library(HMODULE module)
{
    FARPROC procs[HOST_EXPORTS];
    const int found = host_resolve_exports(module, procs);
    host_lib.handle = module;
    host_lib.dbSyncXE = (DBSyncXEFn)(void (*)(void))procs[HOST_DBSYNCXE];
    host_lib.setEmpresa = (SetEmpresaFn)(void (*)(void))procs[HOST_SETEMPRESA];
    host_lib.libExit = (LibExitFn)(void (*)(void))procs[HOST_LIBEXIT];
    host_lib.report = (ReportFn)(void (*)(void))procs[HOST_REPORT];
    return found;
}

void host_body_dbsyncxe(void *arguments)
{
    host_lib.dbSyncXE(0x11111111, 0x22222222, ((HostArguments *)arguments)->settings);
}

void host_body_setempresa(void *arguments)
{
    host_lib.setEmpresa(((HostArguments *)arguments)->company);
}

void host_body_libexit(void *arguments)
{
    (void)arguments;
    host_lib.libExit();
}

void host_body_report(void *arguments)
{
    host_lib.report(0, ((HostArguments *)arguments)->flag);
}

static CONTEXT resumeAt;
static volatile LONG armed;
static volatile LONG caught;
static void (*hostBeforeBody)(void);
static void (*hostOnCaught)(PEXCEPTION_POINTERS);

/* Takes the library's exception while armed, keeps what it carries and
 * resumes the host in host_call() as if it had returned 1. */
static LONG CALLBACK handler(PEXCEPTION_POINTERS info)
{
    if (!armed || info->ExceptionRecord->ExceptionCode != LIBRARY_EXCEPTION)
        return EXCEPTION_CONTINUE_SEARCH;
    /* Disarmed first, so that a second such exception, raised while this one is being kept, is
       passed on. */
    armed = 0;
    host_keep_exception(info->ExceptionRecord);
    /* Must come before the context is overwritten below, since the callback reads the control
       words at the raise from it. */
    if (hostOnCaught)
        hostOnCaught(info);
    caught = 1;
    *info->ContextRecord = resumeAt;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void host_install_handler(void (*beforeBody)(void), void (*onCaught)(PEXCEPTION_POINTERS info))
{
    hostBeforeBody = beforeBody;
    hostOnCaught = onCaught;
    /* The 1 puts this handler first in the vectored list, and that list runs before any
       frame-based handler. */
    AddVectoredExceptionHandler(1, handler);
    SetUnhandledExceptionFilter(host_unhandled);
}

/* Not inlined: the context captured here is where the handler resumes, so
 * this frame must stay the one that runs the body. */
__attribute__((noinline)) int host_call(HostBody body, void *argument)
{
    caught = 0;
    armed = 1;
    RtlCaptureContext(&resumeAt);
    /* Reached twice when the body raises: first with caught 0, then, once the handler has restored
       resumeAt, with caught 1. Being volatile, caught is read afresh each time. */
    if (!caught) {
        if (hostBeforeBody)
            hostBeforeBody();
        body(argument);
        armed = 0;
        return 0;
    }
    return 1;
}
#endif
