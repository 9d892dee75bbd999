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

#include "host_common.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define WINDOW_TITLE L"R120 - Disponibilidade de Quartos"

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
    const HMODULE module = LoadLibraryW(path);
    memset(&host_lib, 0, sizeof host_lib);
    if (!module)
        return GetLastError();
    return host_take_library(module) ? 0 : ERROR_PROC_NOT_FOUND;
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
    HostArguments c = {0};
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
    host_check(error == 0, line);
    if (error)
        return;

    c.settings = good;
    snprintf(line, sizeof line, "round %d: DBSyncXE connected to %s", n, database);
    host_check(host_call(host_body_dbsyncxe, &c) == 0, line);
    c.company = 1;
    snprintf(line, sizeof line, "round %d: SetEmpresa(1) returned", n);
    host_check(host_call(host_body_setempresa, &c) == 0, line);

    c.flag = 0;
    snprintf(line, sizeof line, "round %d: the report export returned, modeless", n);
    host_check(host_call(host_body_report, &c) == 0, line);
    pump(1500);
    {
        HWND window = reportWindow();
        snprintf(line, sizeof line, "round %d: the modeless window is shown", n);
        host_check(window != NULL, line);
        if (window) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            for (int i = 0; i < 100 && reportWindow(); ++i)
                pump(50);
            snprintf(line, sizeof line, "round %d: WM_CLOSE closed the modeless window", n);
            host_check(reportWindow() == NULL, line);
        }
    }

    {
        HANDLE closer;
        closerPosted = 0;
        closer = CreateThread(NULL, 0, closeModal, NULL, 0, NULL);
        c.flag = 1;
        snprintf(line, sizeof line, "round %d: the modal report export returned", n);
        host_check(host_call(host_body_report, &c) == 0, line);
        WaitForSingleObject(closer, 70000);
        CloseHandle(closer);
        snprintf(line, sizeof line, "round %d: ... after the WM_CLOSE posted to its window", n);
        host_check(closerPosted == 1, line);
    }

    c.settings = wrong;
    {
        char utf8[2048];
        const int raised = host_call(host_body_dbsyncxe, &c);
        host_seen_utf8(utf8, sizeof utf8);
        snprintf(line, sizeof line,
                 "round %d: a wrong password: the host's handler caught code %#lx, "
                 "%lu arguments, noncontinuable",
                 n, (unsigned long)host_seen.code, (unsigned long)host_seen.arguments);
        host_check(raised && host_seen.code == LIBRARY_EXCEPTION && host_seen.arguments == 2
                       && (host_seen.flags & EXCEPTION_NONCONTINUABLE),
                   line);
        snprintf(line, sizeof line, "round %d: the message, %lu UTF-16 units: %s", n,
                 (unsigned long)host_seen.length, raised ? utf8 : "(none)");
        host_check(raised && host_seen.messageFits && host_seen.length == wcslen(host_seen.message)
                       && wcsncmp(host_seen.message, L"ORA-01017", 9) == 0,
                   line);
    }

    /* A Portuguese message crosses intact. */
    c.company = 0.0 / 0.0;
    {
        static const WCHAR expected[] = L"C\u00f3digo de empresa inv\u00e1lido: o valor recebido "
                                        L"n\u00e3o \u00e9 um n\u00famero finito.";
        char utf8[2048];
        const int raised = host_call(host_body_setempresa, &c);
        host_seen_utf8(utf8, sizeof utf8);
        snprintf(line, sizeof line, "round %d: SetEmpresa(NaN) raised code %#lx: %s", n,
                 (unsigned long)host_seen.code, raised ? utf8 : "(none)");
        host_check(raised && host_seen.code == LIBRARY_EXCEPTION && host_seen.messageFits
                       && wcscmp(host_seen.message, expected) == 0,
                   line);
    }

    snprintf(line, sizeof line, "round %d: LibExit returned", n);
    host_check(host_call(host_body_libexit, &c) == 0, line);
    snprintf(line, sizeof line, "round %d: FreeLibrary", n);
    host_check(FreeLibrary(host_lib.handle) != 0, line);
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
        host_install_handler(NULL, NULL);
        runRound(1, path, argv[2], user, password);
        runRound(2, path, argv[2], user, password);
        {
            const DWORD error = load(path);
            host_check(error == 0, "LoadLibraryW, third time, kept until the process exits");
        }
        printf("host: %d failed checks; exiting with the library loaded\n", host_failures);
        free(path);
    }
    return host_failures;
}
