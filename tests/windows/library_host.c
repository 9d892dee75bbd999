/* A host in C, with no C++ runtime (as the plant's), that loads the real
 * r120.dll with LoadLibraryW and drives it through its four exports:
 *
 *   DBSyncXE on a database; SetEmpresa; the report window modeless (closed
 *   by a posted WM_CLOSE), then modal, closed by a WM_CLOSE that another
 *   thread posts while the export waits; DBSyncXE with a wrong password,
 *   whose structured exception (the library's code, its message in UTF-16)
 *   this host's own handler catches, and SetEmpresa with no number, whose
 *   Portuguese message arrives intact; LibExit; FreeLibrary. Twice; then the
 *   library is loaded a third time and the process exits with it loaded.
 *
 * Usage: library_host LIBRARY DATABASE [USER PASSWORD]
 *        library_host --load-only LIBRARY
 * LIBRARY is the DLL's path (UTF-8), DATABASE the "SERVER NAME" setting
 * (e.g. sqlite:Z:\tmp\demo-db). The role password comes from the library's
 * own settings (R120_ROLE_PASSWORD or r120.conf). Prints one line per
 * check ("ok: ..." or "FAILED: ..."); the exit code is the number of failed
 * checks. --load-only only loads the library and prints LoadLibraryW's
 * error code ("load error: N"; 0 when it loaded), for a deploy folder that
 * misses a DLL. The windows need a real window system (wine on an X
 * server). */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define LIBRARY_EXCEPTION 0xE0520120u /* the library's exception code */
#define WINDOW_TITLE L"R120 - Disponibilidade de Quartos"

typedef void (*DBSyncXEFn)(int, int, const char *);
typedef void (*SetEmpresaFn)(double);
typedef void (*LibExitFn)(void);
typedef void (*ReportFn)(int, int);

static int failures;

static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

static struct
{
    HMODULE handle;
    DBSyncXEFn dbSyncXE;
    SetEmpresaFn setEmpresa;
    LibExitFn libExit;
    ReportFn report;
} lib;

static WCHAR *widen(const char *utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, NULL, 0);
    WCHAR *wide = malloc(sizeof(WCHAR) * (size_t)(n > 0 ? n : 1));
    if (!wide || n <= 0 || !MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, n)) {
        fprintf(stderr, "library_host: cannot convert %s\n", utf8);
        exit(100);
    }
    return wide;
}

/* LoadLibraryW's error, 0 when the library loaded and every export was found. */
static DWORD load(const WCHAR *path)
{
    memset(&lib, 0, sizeof lib);
    lib.handle = LoadLibraryW(path);
    if (!lib.handle)
        return GetLastError();
    lib.dbSyncXE = (DBSyncXEFn)(void (*)(void))GetProcAddress(lib.handle, "DBSyncXE");
    lib.setEmpresa = (SetEmpresaFn)(void (*)(void))GetProcAddress(lib.handle, "SetEmpresa");
    lib.libExit = (LibExitFn)(void (*)(void))GetProcAddress(lib.handle, "LibExit");
    lib.report
        = (ReportFn)(void (*)(void))GetProcAddress(lib.handle, "Ex_F_RDisponibilidadeQuartos");
    if (!lib.dbSyncXE || !lib.setEmpresa || !lib.libExit || !lib.report)
        return ERROR_PROC_NOT_FOUND;
    return 0;
}

/* What the handler saw of the last exception. */
static struct
{
    DWORD code;
    DWORD flags;
    DWORD arguments;
    WCHAR message[1024];
    ULONG_PTR length;
    int messageFits;
} seen;

static CONTEXT resumeAt;
static volatile LONG armed;
static volatile LONG caught;

/* Takes the library's exception while armed and resumes the host in call()
 * as if call() had returned 1 (what the host's try/except does). The C++
 * exceptions the library throws and catches inside pass here too and go on
 * their way. */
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
    if (record->NumberParameters >= 2) {
        const WCHAR *text = (const WCHAR *)record->ExceptionInformation[0];
        seen.length = record->ExceptionInformation[1];
        seen.messageFits = text && seen.length < sizeof seen.message / sizeof(WCHAR);
        if (seen.messageFits)
            memcpy(seen.message, text, (seen.length + 1) * sizeof(WCHAR));
    }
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

/* Runs `body`: 0 when it returned, 1 when the handler caught the library's
 * exception. */
static __attribute__((noinline)) int call(void (*body)(void *), void *argument)
{
    caught = 0;
    armed = 1;
    RtlCaptureContext(&resumeAt);
    if (!caught) {
        body(argument);
        armed = 0;
        return 0;
    }
    return 1;
}

struct Call
{
    const char *settings;
    double company;
    int modal;
};

static void callDBSyncXE(void *p)
{
    lib.dbSyncXE(0, 0, ((struct Call *)p)->settings);
}
static void callSetEmpresa(void *p)
{
    lib.setEmpresa(((struct Call *)p)->company);
}
static void callReport(void *p)
{
    lib.report(0, ((struct Call *)p)->modal);
}
static void callLibExit(void *p)
{
    (void)p;
    lib.libExit();
}

/* The visible report window of this process, if any. */
struct Search
{
    HWND found;
};

static BOOL CALLBACK findReport(HWND window, LPARAM p)
{
    struct Search *search = (struct Search *)p;
    DWORD process = 0;
    WCHAR title[256];
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window))
        return TRUE;
    if (GetWindowTextW(window, title, 256) > 0
        && wcsncmp(title, WINDOW_TITLE, wcslen(WINDOW_TITLE)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

static HWND reportWindow(void)
{
    struct Search search = {NULL};
    EnumWindows(findReport, (LPARAM)&search);
    return search.found;
}

/* Delivers this thread's messages (the host's own loop) for `ms`. */
static void pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < ms) {
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

/* Waits for the modal window and posts it WM_CLOSE; the export returns once
 * it is closed. */
static volatile LONG closerPosted;
static DWORD WINAPI closeModal(LPVOID unused)
{
    (void)unused;
    for (int i = 0; i < 1200; ++i) {
        HWND window = reportWindow();
        if (window) {
            Sleep(500); /* painted and waiting in its own loop */
            closerPosted = PostMessageW(window, WM_CLOSE, 0, 0) ? 1 : 0;
            return 0;
        }
        Sleep(50);
    }
    return 1;
}

static void runRound(int n, const WCHAR *path, const char *database, const char *user,
                     const char *password)
{
    char line[1400];
    char good[1024];
    char wrong[1024];
    struct Call c = {0};
    DWORD error;
    snprintf(good, sizeof good,
             "SERVER NAME=%s\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n", database,
             user, password);
    snprintf(wrong, sizeof wrong,
             "SERVER NAME=%s\r\nUSER NAME=%s\r\nPASSWORD=%s-errada\r\nDEFAULT COMPANY=1\r\n",
             database, user, password);

    error = load(path);
    snprintf(line, sizeof line, "round %d: LoadLibraryW and the four exports (error %lu)", n,
             (unsigned long)error);
    check(error == 0, line);
    if (error)
        return;

    c.settings = good;
    snprintf(line, sizeof line, "round %d: DBSyncXE connected to %s", n, database);
    check(call(callDBSyncXE, &c) == 0, line);
    c.company = 1;
    snprintf(line, sizeof line, "round %d: SetEmpresa(1) returned", n);
    check(call(callSetEmpresa, &c) == 0, line);

    c.modal = 0;
    snprintf(line, sizeof line, "round %d: the report export returned, modeless", n);
    check(call(callReport, &c) == 0, line);
    pump(1500);
    {
        HWND window = reportWindow();
        snprintf(line, sizeof line, "round %d: the modeless window is shown", n);
        check(window != NULL, line);
        if (window) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            for (int i = 0; i < 100 && reportWindow(); ++i)
                pump(50);
            snprintf(line, sizeof line, "round %d: WM_CLOSE closed the modeless window", n);
            check(reportWindow() == NULL, line);
        }
    }

    {
        HANDLE closer;
        closerPosted = 0;
        closer = CreateThread(NULL, 0, closeModal, NULL, 0, NULL);
        c.modal = 1;
        snprintf(line, sizeof line, "round %d: the modal report export returned", n);
        check(call(callReport, &c) == 0, line);
        WaitForSingleObject(closer, 70000);
        CloseHandle(closer);
        snprintf(line, sizeof line, "round %d: ... after the WM_CLOSE posted to its window", n);
        check(closerPosted == 1, line);
    }

    c.settings = wrong;
    {
        char utf8[2048];
        const int raised = call(callDBSyncXE, &c);
        WideCharToMultiByte(CP_UTF8, 0, seen.message, -1, utf8, sizeof utf8, NULL, NULL);
        snprintf(line, sizeof line,
                 "round %d: a wrong password: the host's handler caught code %#lx, "
                 "%lu arguments, noncontinuable",
                 n, (unsigned long)seen.code, (unsigned long)seen.arguments);
        check(raised && seen.code == LIBRARY_EXCEPTION && seen.arguments == 2
                  && (seen.flags & EXCEPTION_NONCONTINUABLE),
              line);
        snprintf(line, sizeof line, "round %d: the message, %lu UTF-16 units: %s", n,
                 (unsigned long)seen.length, raised ? utf8 : "(none)");
        check(raised && seen.messageFits && seen.length == wcslen(seen.message)
                  && wcsncmp(seen.message, L"ORA-01017", 9) == 0,
              line);
    }

    /* A Portuguese message crosses intact. */
    c.company = 0.0 / 0.0;
    {
        static const WCHAR expected[] = L"C\u00f3digo de empresa inv\u00e1lido: o valor recebido "
                                        L"n\u00e3o \u00e9 um n\u00famero finito.";
        char utf8[2048];
        const int raised = call(callSetEmpresa, &c);
        WideCharToMultiByte(CP_UTF8, 0, seen.message, -1, utf8, sizeof utf8, NULL, NULL);
        snprintf(line, sizeof line, "round %d: SetEmpresa(NaN) raised code %#lx: %s", n,
                 (unsigned long)seen.code, raised ? utf8 : "(none)");
        check(raised && seen.code == LIBRARY_EXCEPTION && seen.messageFits
                  && wcscmp(seen.message, expected) == 0,
              line);
    }

    snprintf(line, sizeof line, "round %d: LibExit returned", n);
    check(call(callLibExit, &c) == 0, line);
    snprintf(line, sizeof line, "round %d: FreeLibrary", n);
    check(FreeLibrary(lib.handle) != 0, line);
}

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc == 3 && strcmp(argv[1], "--load-only") == 0) {
        WCHAR *path = widen(argv[2]);
        const DWORD error = load(path);
        printf("load error: %lu\n", (unsigned long)error);
        return error ? 1 : 0;
    }
    if (argc != 3 && argc != 5) {
        fprintf(stderr,
                "usage: library_host LIBRARY DATABASE [USER PASSWORD]\n"
                "       library_host --load-only LIBRARY\n");
        return 100;
    }
    {
        WCHAR *path = widen(argv[1]);
        const char *user = argc == 5 ? argv[3] : "DEMO";
        const char *password = argc == 5 ? argv[4] : "demo";
        AddVectoredExceptionHandler(1, handler);
        SetUnhandledExceptionFilter(unhandled);
        runRound(1, path, argv[2], user, password);
        runRound(2, path, argv[2], user, password);
        {
            const DWORD error = load(path);
            check(error == 0, "LoadLibraryW, third time, kept until the process exits");
        }
        printf("host: %d failed checks; exiting with the library loaded\n", failures);
        free(path);
    }
    return failures;
}
