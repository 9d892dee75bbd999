/* What the C hosts of the library (library_host.c, boundary_host.c and the
 * 32-bit tests/windows32/host32.c) share: the checks they print, the
 * library's structured exception as a host's handler receives it, the four
 * exports by name and, on x86_64, a call that the host's vectored handler
 * resumes when the library raises. Plain C with no C++ runtime, as the
 * plant's host is. */
#ifndef R120_HOST_COMMON_H
#define R120_HOST_COMMON_H

#include <windows.h>

#define LIBRARY_EXCEPTION 0xE0520120u /* ExportBoundary::exceptionCode */
/* The host runtime's control words: invalid operation, division by zero and
 * overflow raise. */
#define HOST_X87 0x1332
#define HOST_MXCSR 0x1900
/* The bits that count: x87 bits 6 and 7 are reserved (bit 6 reads back as
 * 1 on most processors); MXCSR without its exception flags. */
#define X87_BITS 0x1F3F
#define MXCSR_BITS 0xFFC0

/* ---- Checks: one line each, "ok: WHAT" or "FAILED: WHAT". */
extern int host_failures;
void host_check(int ok, const char *what);

/* The unhandled-exception filter of every host: an exception that escaped
 * the library and the host's own handler fails the run (exit code 101). */
LONG WINAPI host_unhandled(PEXCEPTION_POINTERS info);

/* ---- The library's exception: code LIBRARY_EXCEPTION, noncontinuable, two
 * arguments (the message in UTF-16, its length in UTF-16 units). */
typedef struct
{
    DWORD code;
    DWORD flags;
    DWORD arguments;
    WCHAR message[1024]; /* zero-terminated */
    ULONG_PTR length;
    int messageFits;
} HostException;

/* What the handler saw of the last exception. */
extern HostException host_seen;

/* Keeps what `record` carries in host_seen: its code, flags and argument
 * count and, with two arguments or more, the message they point to, copied
 * when it fits and the library zero-terminated it (messageFits). */
void host_keep_exception(const EXCEPTION_RECORD *record);

/* host_seen's message in UTF-8 into `out` (`size` bytes), empty when it did
 * not fit. */
void host_seen_utf8(char *out, int size);

/* ---- The four exports, resolved by name. */
enum HostExport { HOST_DBSYNCXE, HOST_SETEMPRESA, HOST_LIBEXIT, HOST_REPORT, HOST_EXPORTS };
extern const char *const host_export_names[HOST_EXPORTS];

/* Resolves the four exports of `module` into `procs` (NULL where one is
 * missing); 1 when all four were found. */
int host_resolve_exports(HMODULE module, FARPROC procs[HOST_EXPORTS]);

#ifdef _WIN64
/* ---- The four exports with their x86_64 types, and a body for each (a
 * HostBody) that calls it with the HostArguments it is given. */
typedef void (*DBSyncXEFn)(int, int, const char *);
typedef void (*SetEmpresaFn)(double);
typedef void (*LibExitFn)(void);
typedef void (*ReportFn)(int, int);
typedef struct
{
    HMODULE handle;
    DBSyncXEFn dbSyncXE;
    SetEmpresaFn setEmpresa;
    LibExitFn libExit;
    ReportFn report;
} HostLibrary;
extern HostLibrary host_lib;

/* Takes the exports of `module` (loaded by the caller) into host_lib; 1 when
 * all four were found. */
int host_take_library(HMODULE module);

typedef struct
{
    const char *settings; /* DBSyncXE's text */
    double company; /* SetEmpresa's number */
    int flag; /* the report export's modal flag (its low byte counts) */
} HostArguments;

/* DBSyncXE gets decoys in the two arguments it does not read. */
void host_body_dbsyncxe(void *arguments);
void host_body_setempresa(void *arguments);
void host_body_libexit(void *arguments);
void host_body_report(void *arguments);

/* ---- A call into the library that the host's vectored handler resumes, as
 * the host's try/except does: host_call() returns 0 when `body` returned,
 * 1 when the library raised LIBRARY_EXCEPTION (kept in host_seen). Every
 * other exception goes on its way: the C++ exceptions that the library
 * throws and catches inside pass the handler first too, and anything else
 * that escaped the library ends in host_unhandled(). */
typedef void (*HostBody)(void *argument);

/* Installs the vectored handler and host_unhandled(). `beforeBody`, when
 * given, runs in host_call() right before each body (the host's control
 * words); `onCaught`, when given, runs in the handler once the exception is
 * kept, with the state at the raise. */
void host_install_handler(void (*beforeBody)(void), void (*onCaught)(PEXCEPTION_POINTERS info));

int host_call(HostBody body, void *argument);
#endif

#endif
