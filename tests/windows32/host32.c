/* A 32-bit host in C, with no C++ runtime, that calls r120.dll exactly as
 * the plant's host does: through the thunk of host_thunks.S, with DBSyncXE's
 * and Ex_F_RDisponibilidadeQuartos's arguments in EAX, EDX, ECX, SetEmpresa's
 * 8-byte double on the stack (stdcall), the stack pointer at each remainder
 * modulo 16, the x87 control word 0x1332 (MXCSR 0x1900), decoys in the
 * registers and stack slots that a wrong convention would read, and the
 * library's failures caught by a structured-exception frame of its own.
 * After every call it checks EBX, ESI, EDI, EBP, ESP, the direction flag and
 * the control words.
 *
 *   host32 boundary DLL
 *       the export boundary over test bodies (tests/windows/TestBodies.cpp
 *       with TestExports.cpp), which remember what reached them and raise
 *       on demand;
 *   host32 library DLL SETTINGS_FILE COMPANY [no-modal | PDF_FILE]
 *       the whole library: see libraryRun() below; with PDF_FILE (a
 *       Windows path), the modal window's "Imprime" is clicked first and
 *       the report saved there through the save dialog of a machine
 *       without printers.
 *
 * Prints one line per check ("ok: ..." or "FAILED: ..."); the exit code is
 * the number of failed checks. The library is left loaded at the end, so
 * that it sees the process exit. */

#include "HostThunks.h"
#include "host_common.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define DIRECTION_FLAG 0x400

/* The decoy: settings text for another user and company at an address whose
 * low byte is 0x5A, so that a callee reading the wrong register or slot
 * finds a valid text or a nonzero (modal) flag instead of crashing, and the
 * argument checks tell which place it read. */
static __attribute__((aligned(256))) char decoyBlock[512];
#define DECOY_LOW_BYTE 0x5A
static uint32_t decoy(void)
{
    return (uint32_t)(uintptr_t)(decoyBlock + DECOY_LOW_BYTE);
}

/* ---- The x87 control word the host's frame handler found at the raise
 * (the exception itself is in host_seen). */
static WORD seenX87;

/* The handler of the host's own frame (linked by host_call), as a
 * try/except block of the host's: every error exception (severity bits 11:
 * the library's own, an access violation) is kept, the frames above ours
 * unwound, and the host resumes after its call; the checks then tell the
 * library's exception from any other. Informational and warning exceptions
 * (a debugger's thread name, debug output) go on their way. */
EXCEPTION_DISPOSITION __cdecl host_frame_handler(EXCEPTION_RECORD *record, void *frame,
                                                 CONTEXT *context, void *dispatcher)
{
    (void)dispatcher;
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if ((record->ExceptionCode & 0xC0000000u) != 0xC0000000u)
        return ExceptionContinueSearch;
    host_keep_exception(record);
    seenX87 = (WORD)context->FloatSave.ControlWord;
    RtlUnwind(frame, NULL, record, NULL);
    host_resume();
}

/* ---- The exports, by name (called through the thunk, untyped). */
static struct
{
    HMODULE handle;
    FARPROC exports[HOST_EXPORTS];
} lib;

static int load(const char *path)
{
    lib.handle = LoadLibraryA(path);
    if (!lib.handle) {
        printf("LoadLibrary(%s): error %lu\n", path, GetLastError());
        return 0;
    }
    return host_resolve_exports(lib.handle, lib.exports);
}

/* ---- One call through the thunk, and the checks of its state. */
static uint32_t lastMisalignment;

/* Calls `which` with ESP at `misalignment` modulo 16; `text` (ECX of
 * DBSyncXE), `flag` (EDX of the report export) and `company` (SetEmpresa's
 * double) are used by the export that takes them; every other register and
 * the stack words the export must not read hold the decoy. Returns 1 when the
 * host's frame caught the library's exception. */
static int callExport(enum HostExport which, uint32_t misalignment, const char *text, uint32_t flag,
                      double company, HostCall *out)
{
    HostSetup setup;
    uint32_t words[2];
    int i;
    memcpy(words, &company, sizeof words);
    memset(&setup, 0, sizeof setup);
    setup.eax = setup.edx = setup.ecx = decoy();
    for (i = 0; i < 4; ++i)
        setup.stack[i] = decoy();
    setup.misalignment = misalignment;
    setup.x87 = HOST_X87;
    setup.mxcsr = HOST_MXCSR;
    setup.fn = (const void *)lib.exports[which];
    switch (which) {
    case HOST_DBSYNCXE:
        setup.ecx = (uint32_t)(uintptr_t)text;
        break;
    case HOST_SETEMPRESA:
        setup.stack[0] = words[0];
        setup.stack[1] = words[1];
        break;
    case HOST_REPORT:
        setup.edx = flag;
        break;
    case HOST_LIBEXIT: /* no argument */
    case HOST_EXPORTS:
        break;
    }
    lastMisalignment = misalignment;
    memset(out, 0, sizeof *out);
    host_call(&setup, out);
    return (int)out->raised;
}

/* The checks of a call that returned. */
static void checkReturned(enum HostExport which, const HostCall *call)
{
    const char *name = host_export_names[which];
    const uint32_t removed = which == HOST_SETEMPRESA ? 8 : 0;
    char line[512];
    if (call->raised)
        snprintf(line, sizeof line, "%s (ESP %% 16 = %u): returned, but raised %#lx", name,
                 lastMisalignment, (unsigned long)host_seen.code);
    else
        snprintf(line, sizeof line, "%s (ESP %% 16 = %u): returned", name, lastMisalignment);
    host_check(!call->raised, line);
    if (call->raised)
        return;
    snprintf(line, sizeof line,
             "%s (ESP %% 16 = %u): ESP %#x at the call, %#x after (removed %d bytes, expected %u); "
             "ESP %% 16 was %u",
             name, lastMisalignment, call->espBefore, call->espAfter,
             (int)(call->espAfter - call->espBefore), removed, call->espBefore % 16);
    host_check(call->espAfter - call->espBefore == removed
                   && call->espBefore % 16 == lastMisalignment,
               line);
    snprintf(line, sizeof line, "%s (ESP %% 16 = %u): EBX %#x, ESI %#x, EDI %#x, EBP %#x kept",
             name, lastMisalignment, call->ebx, call->esi, call->edi, call->ebp);
    host_check(call->ebx == HOST_EBX && call->esi == HOST_ESI && call->edi == HOST_EDI
                   && call->ebp == HOST_EBP,
               line);
    snprintf(line, sizeof line,
             "%s (ESP %% 16 = %u): direction flag clear, x87 %#06x, MXCSR %#06x (the host's)", name,
             lastMisalignment, call->x87 & X87_BITS, call->mxcsr & MXCSR_BITS);
    host_check(!(call->eflags & DIRECTION_FLAG) && (call->x87 & X87_BITS) == HOST_X87
                   && (call->mxcsr & MXCSR_BITS) == HOST_MXCSR,
               line);
}

/* The checks of a call whose exception the host's frame caught; `message`
 * NULL when any nonempty message will do (it is printed). */
static void checkCaught(enum HostExport which, int raised, const wchar_t *message)
{
    const char *name = host_export_names[which];
    char line[1536];
    char utf8[1024];
    snprintf(line, sizeof line, "%s (ESP %% 16 = %u): the host's frame caught an exception", name,
             lastMisalignment);
    host_check(raised, line);
    if (!raised)
        return;
    snprintf(line, sizeof line,
             "%s: code %#lx (the library's %#x), noncontinuable, %lu arguments; handler found x87 "
             "%#06x",
             name, (unsigned long)host_seen.code, LIBRARY_EXCEPTION,
             (unsigned long)host_seen.arguments, seenX87 & X87_BITS);
    host_check(host_seen.code == LIBRARY_EXCEPTION && (host_seen.flags & EXCEPTION_NONCONTINUABLE)
                   && host_seen.arguments == 2 && (seenX87 & X87_BITS) == HOST_X87,
               line);
    host_seen_utf8(utf8, sizeof utf8);
    snprintf(line, sizeof line, "%s: message of %lu UTF-16 units: %s", name,
             (unsigned long)host_seen.length, utf8);
    host_check(host_seen.messageFits && host_seen.length > 0
                   && (!message
                       || (host_seen.length == wcslen(message)
                           && wcscmp(host_seen.message, message) == 0)),
               line);
}

/* Prints what the host's frame caught, for a call that should have
 * returned. */
static void printCaught(enum HostExport which)
{
    char utf8[1024];
    host_seen_utf8(utf8, sizeof utf8);
    printf("%s raised %#lx: %s\n", host_export_names[which], (unsigned long)host_seen.code, utf8);
}

/* ---- The boundary over the test bodies. */
typedef const char *(*TextFn)(void);
typedef double (*DoubleFn)(void);
typedef int (*IntFn)(void);

static struct
{
    TextFn lastSettings;
    DoubleFn lastCompany;
    IntFn lastModal;
    IntFn libExits;
} probe;

static int resolveProbes(void)
{
    probe.lastSettings = (TextFn)(void (*)(void))GetProcAddress(lib.handle, "r120t_last_settings");
    probe.lastCompany = (DoubleFn)(void (*)(void))GetProcAddress(lib.handle, "r120t_last_company");
    probe.lastModal = (IntFn)(void (*)(void))GetProcAddress(lib.handle, "r120t_last_modal");
    probe.libExits = (IntFn)(void (*)(void))GetProcAddress(lib.handle, "r120t_lib_exits");
    return probe.lastSettings && probe.lastCompany && probe.lastModal && probe.libExits;
}

static void boundaryCalls(void)
{
    static const char settings[] = "SERVER NAME=plant\r\nUSER NAME=TESTE\r\n";
    static const char noFinalLineEnd[] = "SERVER NAME=plant\r\nUSER NAME=SEMFIM";
    HostCall call;
    uint32_t m;
    int exits = 0;
    char line[256];

    for (m = 0; m < 16; m += 4) {
        callExport(HOST_DBSYNCXE, m, settings, 0, 0, &call);
        checkReturned(HOST_DBSYNCXE, &call);
        snprintf(line, sizeof line, "DBSyncXE (ESP %% 16 = %u): the settings arrived from ECX", m);
        host_check(strcmp(probe.lastSettings(), settings) == 0, line);

        callExport(HOST_DBSYNCXE, m, noFinalLineEnd, 0, 0, &call);
        checkReturned(HOST_DBSYNCXE, &call);
        host_check(strcmp(probe.lastSettings(), noFinalLineEnd) == 0,
                   "DBSyncXE: a text without a final line end arrived whole");

        callExport(HOST_SETEMPRESA, m, NULL, 0, 123456789.5 + m, &call);
        checkReturned(HOST_SETEMPRESA, &call);
        snprintf(line, sizeof line, "SetEmpresa (ESP %% 16 = %u): the double arrived (%.1f)", m,
                 probe.lastCompany());
        host_check(probe.lastCompany() == 123456789.5 + m, line);

        callExport(HOST_REPORT, m, NULL, 0x100, 0, &call); /* only the low byte counts: modeless */
        checkReturned(HOST_REPORT, &call);
        snprintf(line, sizeof line,
                 "Ex_F_RDisponibilidadeQuartos (ESP %% 16 = %u): the flag's low byte arrived "
                 "from EDX (modeless)",
                 m);
        host_check(probe.lastModal() == 0, line);

        callExport(HOST_LIBEXIT, m, NULL, 0, 0, &call);
        checkReturned(HOST_LIBEXIT, &call);
        host_check(probe.libExits() == ++exits, "LibExit: reached the library");

        /* The host_failures, caught by the host's own frame. */
        checkCaught(HOST_DBSYNCXE,
                    callExport(HOST_DBSYNCXE, m,
                               "erro:ORA-01017: usuário ou senha inválidos; ação recusada "
                               "(\xe2\x82\xac \xf0\x9d\x84\x9e)",
                               0, 0, &call),
                    L"ORA-01017: usuário ou senha inválidos; ação recusada (€ 𝄞)");
        checkCaught(HOST_DBSYNCXE, callExport(HOST_DBSYNCXE, m, NULL, 0, 0, &call),
                    L"Texto de configuração nulo.");
        checkCaught(HOST_DBSYNCXE, callExport(HOST_DBSYNCXE, m, "desconhecido", 0, 0, &call),
                    L"Erro desconhecido na biblioteca R120.");
        checkCaught(HOST_SETEMPRESA, callExport(HOST_SETEMPRESA, m, NULL, 0, NAN, &call),
                    L"Código de empresa inválido.");
        checkCaught(HOST_REPORT, callExport(HOST_REPORT, m, NULL, 0xABCDEF01, 0, &call),
                    L"Janela modal recusada: o relógio do servidor difere.");
        host_check(probe.lastModal() == 1, "Ex_F_RDisponibilidadeQuartos: the modal flag arrived");
    }
    /* The host goes on after its handler. */
    callExport(HOST_DBSYNCXE, 4, settings, 0, 0, &call);
    checkReturned(HOST_DBSYNCXE, &call);
}

static int boundaryRun(const char *path)
{
    int round;
    for (round = 1; round <= 2; ++round) {
        char line[128];
        snprintf(line, sizeof line, "LoadLibrary, round %d", round);
        host_check(load(path) && resolveProbes(), line);
        if (!lib.handle)
            return host_failures;
        if (round == 2)
            host_check(probe.libExits() == 0, "the reloaded library starts afresh");
        boundaryCalls();
        snprintf(line, sizeof line, "FreeLibrary, round %d", round);
        host_check(FreeLibrary(lib.handle), line);
    }
    host_check(load(path), "LoadLibrary, kept until the process exits");
    return host_failures;
}

/* ---- The whole library. */

/* The visible top-level windows of the host's thread. */
#define MAX_WINDOWS 64
typedef struct
{
    HWND windows[MAX_WINDOWS];
    int count;
} WindowList;

static BOOL CALLBACK collectWindow(HWND window, LPARAM list)
{
    WindowList *windows = (WindowList *)list;
    if (IsWindowVisible(window) && windows->count < MAX_WINDOWS)
        windows->windows[windows->count++] = window;
    return TRUE;
}

static DWORD hostThread;

static WindowList visibleWindows(void)
{
    WindowList list;
    list.count = 0;
    EnumThreadWindows(hostThread, collectWindow, (LPARAM)&list);
    return list;
}

static int listed(const WindowList *list, HWND window)
{
    int i;
    for (i = 0; i < list->count; ++i)
        if (list->windows[i] == window)
            return 1;
    return 0;
}

/* The closer of a modal window: waits for a visible window of the host's
 * thread that was not there before the call, and posts WM_CLOSE to it, as a
 * user closing it would. Given a PDF file, it first prints the report there
 * as a person at a machine without printers does: clicks "Imprime", types
 * the file's name into the save dialog that asks for it and presses Save. */
static struct
{
    WindowList before;
    const char *pdf; /* NULL: close only */
    char caption[256];
    char dialog[256]; /* the save dialog's caption */
    volatile LONG clicked, saved, printed, closed;
} closer;

/* A visible window of the host's thread that `known` does not list; waits
 * up to `seconds`. */
static HWND newWindow(const WindowList *known, int seconds)
{
    int tries;
    for (tries = 0; tries < seconds * 10; ++tries) {
        WindowList now = visibleWindows();
        int i;
        for (i = 0; i < now.count; ++i)
            if (!listed(known, now.windows[i]))
                return now.windows[i];
        Sleep(100);
    }
    return NULL;
}

static void captionOf(HWND window, char *out, int size)
{
    WCHAR title[256];
    GetWindowTextW(window, title, 256);
    WideCharToMultiByte(CP_UTF8, 0, title, -1, out, size, NULL, NULL);
}

static BOOL CALLBACK findEdit(HWND child, LPARAM found)
{
    char cls[32];
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Edit") == 0 && IsWindowVisible(child)) {
        *(HWND *)found = child;
        return FALSE;
    }
    return TRUE;
}

/* The size of `path`, or -1. */
static long long fileSize(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

/* Clicks "Imprime" (the tool bar's second button, at 70,7 in the window's
 * client area, 65 by 26) and saves the report as closer.pdf. */
static void printToPdf(HWND window)
{
    const LPARAM imprime = MAKELPARAM(70 + 32, 7 + 13);
    WindowList beforeDialog = visibleWindows();
    HWND dialog, edit = NULL;
    WCHAR name[MAX_PATH];
    long long size = -1, last = -2;
    int tries;

    PostMessageW(window, WM_MOUSEMOVE, 0, imprime);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, imprime);
    PostMessageW(window, WM_LBUTTONUP, 0, imprime);
    closer.clicked = 1;
    /* The report is generated before the dialog shows. */
    dialog = newWindow(&beforeDialog, 180);
    if (!dialog)
        return;
    Sleep(1000); /* filled in and shown, as a person would see it */
    captionOf(dialog, closer.dialog, sizeof closer.dialog);
    EnumChildWindows(dialog, findEdit, (LPARAM)&edit);
    if (!edit)
        return;
    MultiByteToWideChar(CP_UTF8, 0, closer.pdf, -1, name, MAX_PATH);
    SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)name);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, IDOK));
    for (tries = 0; tries < 600 && IsWindow(dialog) && IsWindowVisible(dialog); ++tries)
        Sleep(100);
    closer.saved = !IsWindow(dialog) || !IsWindowVisible(dialog);
    /* Printed once the file stops growing. */
    for (tries = 0; tries < 1200; ++tries) {
        size = fileSize(closer.pdf);
        if (size > 0 && size == last)
            break;
        last = size;
        Sleep(500);
    }
    closer.printed = size > 0 && size == last;
}

static DWORD WINAPI closeNewWindow(void *unused)
{
    HWND window;
    (void)unused;
    window = newWindow(&closer.before, 120);
    if (!window)
        return 1;
    Sleep(500); /* painted once, as a person would see it */
    captionOf(window, closer.caption, sizeof closer.caption);
    if (closer.pdf)
        printToPdf(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    closer.closed = 1;
    return 0;
}

static char *readText(const char *path)
{
    FILE *file = fopen(path, "rb");
    long size;
    char *text;
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    text = calloc(1, (size_t)size + 1);
    if (text && fread(text, 1, (size_t)size, file) != (size_t)size) {
        free(text);
        text = NULL;
    }
    fclose(file);
    return text;
}

/* The settings text with the PASSWORD line's value replaced and the text's
 * final line end cut off. */
static char *wrongPasswordText(const char *settings)
{
    char *text = calloc(1, strlen(settings) + 64);
    const char *line = settings;
    while (*line) {
        const char *end = line + strcspn(line, "\r\n");
        if (strncmp(line, "PASSWORD=", 9) != 0)
            strncat(text, line, (size_t)(end - line));
        else
            strcat(text, "PASSWORD=errada");
        line = end;
        line += strspn(line, "\r\n");
        if (*line)
            strcat(text, "\r\n");
    }
    return text;
}

static void libraryRound(const char *path, const char *settings, double company, int round,
                         int withModal, const char *pdf)
{
    HostCall call;
    uint32_t m;
    char line[512];
    char *wrong = wrongPasswordText(settings);
    WindowList windows;
    HANDLE thread;
    DWORD start;

    snprintf(line, sizeof line, "LoadLibrary(%s), round %d", path, round);
    start = GetTickCount();
    host_check(load(path), line);
    printf("time: LoadLibrary %lu ms\n", GetTickCount() - start);
    if (!lib.handle)
        return;

    for (m = 0; m < 16; m += 4) {
        start = GetTickCount();
        callExport(HOST_DBSYNCXE, m, settings, 0, 0, &call);
        printf("time: DBSyncXE %lu ms\n", GetTickCount() - start);
        if (call.raised)
            printCaught(HOST_DBSYNCXE);
        checkReturned(HOST_DBSYNCXE, &call);

        callExport(HOST_SETEMPRESA, m, NULL, 0, company, &call);
        if (call.raised)
            printCaught(HOST_SETEMPRESA);
        checkReturned(HOST_SETEMPRESA, &call);
    }

    /* The report window, modeless: the call returns, the window stays. */
    windows = visibleWindows();
    start = GetTickCount();
    callExport(HOST_REPORT, 4, NULL, 0x100, 0, &call);
    printf("time: report, modeless %lu ms\n", GetTickCount() - start);
    if (call.raised)
        printCaught(HOST_REPORT);
    checkReturned(HOST_REPORT, &call);
    if (withModal) {
        WindowList after = visibleWindows();
        snprintf(line, sizeof line,
                 "report, modeless: %d visible windows of the host's thread, %d before",
                 after.count, windows.count);
        host_check(after.count > windows.count, line);
    }

    if (!withModal) {
        printf("report: the window is offscreen (no window system), not counted; modal not run\n");
        goto afterModal;
    }
    /* Modal: the call returns once the window has been closed. */
    closer.before = visibleWindows();
    closer.pdf = pdf;
    closer.clicked = closer.saved = closer.printed = closer.closed = 0;
    closer.caption[0] = closer.dialog[0] = 0;
    thread = CreateThread(NULL, 0, closeNewWindow, NULL, 0, NULL);
    start = GetTickCount();
    callExport(HOST_REPORT, 12, NULL, 1, 0, &call);
    printf("time: report, modal %lu ms\n", GetTickCount() - start);
    if (call.raised)
        printCaught(HOST_REPORT);
    checkReturned(HOST_REPORT, &call);
    WaitForSingleObject(thread, pdf ? 900000 : 130000);
    CloseHandle(thread);
    if (pdf) {
        snprintf(line, sizeof line,
                 "report, modal: \"Imprime\" asked for the PDF file in the dialog \"%s\"",
                 closer.dialog);
        host_check(closer.clicked && strstr(closer.dialog, "PDF") != NULL, line);
        host_check(closer.saved, "report, modal: the save dialog took the file's name and closed");
        snprintf(line, sizeof line, "report, modal: the report was printed to %s (%lld bytes)", pdf,
                 fileSize(pdf));
        host_check(closer.printed, line);
    }
    snprintf(line, sizeof line, "report, modal: a posted WM_CLOSE closed the window \"%s\"",
             closer.caption);
    host_check(closer.closed && strstr(closer.caption, "R120") != NULL, line);

afterModal:
    /* Failures, caught by the host's own frame; the library goes on. */
    for (m = 0; m < 16; m += 4) {
        callExport(HOST_DBSYNCXE, m, wrong, 0, 0, &call);
        checkCaught(HOST_DBSYNCXE, call.raised, NULL);
        host_check(call.raised && wcsstr(host_seen.message, L"ORA-01017") != NULL,
                   "DBSyncXE, a wrong password on a last line without a line end: the server's "
                   "ORA-01017");
    }
    callExport(HOST_DBSYNCXE, 8, NULL, 0, 0, &call);
    checkCaught(HOST_DBSYNCXE, call.raised, NULL);
    callExport(HOST_DBSYNCXE, 0, settings, 0, 0, &call);
    checkReturned(HOST_DBSYNCXE, &call);

    callExport(HOST_LIBEXIT, 4, NULL, 0, 0, &call);
    checkReturned(HOST_LIBEXIT, &call);
    snprintf(line, sizeof line, "FreeLibrary, round %d", round);
    start = GetTickCount();
    host_check(FreeLibrary(lib.handle), line);
    printf("time: FreeLibrary %lu ms\n", GetTickCount() - start);
    free(wrong);
}

static int libraryRun(const char *path, const char *settingsPath, double company, int withModal,
                      const char *pdf)
{
    char *settings = readText(settingsPath);
    host_check(settings != NULL, "the settings text was read");
    if (!settings)
        return host_failures;
    hostThread = GetCurrentThreadId();
    libraryRound(path, settings, company, 1, withModal, pdf);
    libraryRound(path, settings, company, 2, withModal, NULL);
    host_check(load(path), "LoadLibrary, kept until the process exits");
    if (lib.handle) {
        HostCall call;
        callExport(HOST_DBSYNCXE, 4, settings, 0, 0, &call);
        checkReturned(HOST_DBSYNCXE, &call);
    }
    free(settings);
    return host_failures;
}

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    SetUnhandledExceptionFilter(host_unhandled);
    memset(decoyBlock, 0, sizeof decoyBlock);
    strcpy(decoyBlock + DECOY_LOW_BYTE, "SERVER NAME=decoy\r\nUSER NAME=DECOY\r\nEMPRESA=66\r\n");
    if (argc == 2 && strcmp(argv[1], "hello") == 0) {
        printf("host32: a 32-bit Windows process runs\n");
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "boundary") == 0) {
        boundaryRun(argv[2]);
    } else if ((argc == 5 || argc == 6) && strcmp(argv[1], "library") == 0) {
        const int modal = !(argc == 6 && strcmp(argv[5], "no-modal") == 0);
        libraryRun(argv[2], argv[3], atof(argv[4]), modal, modal && argc == 6 ? argv[5] : NULL);
    } else {
        fprintf(stderr,
                "usage: host32 hello | boundary DLL | library DLL SETTINGS_FILE COMPANY "
                "[no-modal | PDF_FILE]\n");
        return 100;
    }
    printf("host32: %d failed checks; exiting with the library loaded\n", host_failures);
    return host_failures;
}
