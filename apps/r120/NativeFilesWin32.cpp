// The Win32 side of NativeFiles.h: names are UTF-16 from the command line
// to the system call, long ones passed with the \\?\ prefix; identity is
// the volume serial number and the file index; interruptions come from the
// console (Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown).
#include "apps/r120/NativeFiles.h"

#include <QDir>
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <string>

namespace r120::app::native {

namespace {

// Longest name the system takes through \\?\ (in UTF-16 units).
constexpr std::size_t longestPath = 32767;
constexpr std::size_t longestName = 255;

bool failed(Error *error, DWORD code = GetLastError())
{
    if (error) {
        error->code = static_cast<long>(code);
        wchar_t *text = nullptr;
        const DWORD n
            = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                 | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        error->text = n > 0 ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed()
                            : QStringLiteral("erro %1 do Windows").arg(code);
        if (text)
            LocalFree(text);
    }
    SetLastError(code);
    return false;
}

// The name as the system calls take it: absolute, with "." and ".."
// resolved, and with the \\?\ prefix (\\?\UNC\ for a network share) so
// that no 260-character limit applies. (The console handler runs on a
// thread of its own, so its calls may allocate.)
Path systemPath(const Path &path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    Path full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

HANDLE openForQuery(const Path &path, DWORD flags)
{
    return CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The final name of an open file: \\?\C:\... or \\?\UNC\...
bool finalPath(HANDLE h, Path *out, Error *error)
{
    DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0)
        return failed(error);
    Path name(n, L'\0');
    n = GetFinalPathNameByHandleW(h, name.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= name.size())
        return failed(error);
    name.resize(n);
    *out = name;
    return true;
}

bool isMissing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
        || code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

void (*volatile cleanupFunction)() = nullptr;

// The lock a step holds and the console handler waits for: the handler
// runs on a thread of its own while the main thread goes on.
CRITICAL_SECTION &stepLock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return lock;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // Waits for the step under way; never lets go: the process ends here,
    // as an interrupted console program does.
    EnterCriticalSection(&stepLock());
    if (void (*cleanup)() = cleanupFunction)
        cleanup();
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool isReservedDevice(const Path &name)
{
    // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension.
    Path base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t &c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$"
        || base == L"CONOUT$")
        return true;
    return base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0)
        && base[3] >= L'1' && base[3] <= L'9';
}

} // namespace

Path fromArgument(const QByteArray &, const QString &text)
{
    return text.toStdWString();
}

Path fromText(const QString &text)
{
    return text.toStdWString();
}

QString toText(const Path &path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return QStringLiteral("\\\\") + QString::fromStdWString(path.substr(8));
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return QString::fromStdWString(path.substr(4));
    return QString::fromStdWString(path);
}

QByteArray toLibraryName(const Path &path)
{
    // The workbook library opens its files with the C library's fopen, which
    // reads a name in the ANSI code page (not UTF-8) and knows no long-path
    // prefix. A name that code page cannot hold stops the run with a message
    // rather than writing somewhere else.
    const std::wstring plain = toText(path).toStdWString();
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, plain.c_str(), -1, nullptr,
                                         0, nullptr, &lossy);
    if (size <= 0 || lossy)
        throw std::runtime_error(
            QStringLiteral("planilha: o nome \"%1\" tem caracteres que a página de código do "
                           "Windows não representa; escolha outra pasta ou outro nome")
                .arg(toText(path))
                .toStdString());
    std::string name(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, plain.c_str(), -1, name.data(), size, nullptr,
                        nullptr);
    name.resize(static_cast<size_t>(size) - 1);
    return QByteArray::fromStdString(name);
}

bool isSeparator(Char c)
{
    return c == L'/' || c == L'\\';
}

bool isAbsolute(const Path &path)
{
    return (path.size() >= 3 && path[1] == L':' && isSeparator(path[2]))
        || (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]));
}

bool sameName(const Path &a, const Path &b)
{
    // NTFS compares names without case (by its upcase table, as this does).
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

bool alreadyExists(const Error &error)
{
    return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
}

bool status(const Path &path, Status *out, Error *error)
{
    *out = Status();
    HANDLE h = openForQuery(path, 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (isMissing(code))
            return true;
        return failed(error, code);
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (!ok)
        return failed(error, code);
    out->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
        : (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)          ? Kind::Other
                                                                   : Kind::File;
    out->id = {info.dwVolumeSerialNumber,
               (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool canonicalFolder(const Path &folder, Path *out, Error *error)
{
    HANDLE h = openForQuery(folder, 0);
    if (h == INVALID_HANDLE_VALUE)
        return failed(error);
    bool ok = finalPath(h, out, error);
    CloseHandle(h);
    if (!ok && GetLastError() == ERROR_MORE_DATA) {
        // A system whose final-name call stops at 260 characters (wine
        // does): the full name, "." and ".." resolved, links within it
        // kept. Targets are still compared by file identity.
        *out = systemPath(folder);
        ok = true;
    }
    return ok;
}

bool linkTarget(const Path &path, Path *out)
{
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // A symbolic link or junction: the file it reaches, when there is one
    // (a dangling link is replaced as a name of its own).
    HANDLE h = openForQuery(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = finalPath(h, out, nullptr);
    CloseHandle(h);
    return ok && !sameName(*out, systemPath(path));
}

QString invalidName(const Path &, const Path &name)
{
    if (name.empty() || name == L"." || name == L"..")
        return QStringLiteral("nome de arquivo vazio ou reservado");
    if (name.size() > longestName)
        return QStringLiteral("nome com mais de %1 caracteres").arg(longestName);
    for (wchar_t c : name) {
        if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c))
            return QStringLiteral("o Windows não aceita o caractere %1 em nomes")
                .arg(c < 32 ? QStringLiteral("de controle") : QString(QChar(c)));
    }
    if (name.back() == L'.' || name.back() == L' ')
        return QStringLiteral("o Windows não aceita nomes terminados em ponto ou espaço");
    if (isReservedDevice(name))
        return QStringLiteral("nome reservado pelo Windows");
    return QString();
}

QString invalidPath(const Path &path)
{
    if (systemPath(path).size() >= longestPath)
        return QStringLiteral("caminho com %1 caracteres ou mais").arg(longestPath);
    return QString();
}

bool createNew(const Path &path, Handle *out, Error *error)
{
    // Not inherited by child processes; others may read and rename it.
    HANDLE h
        = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(error);
    *out = reinterpret_cast<Handle>(h);
    return true;
}

bool write(Handle file, const char *data, std::size_t size, Error *error)
{
    HANDLE h = reinterpret_cast<HANDLE>(file);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!WriteFile(h, data, chunk, &done, nullptr))
            return failed(error);
        data += done;
        size -= done;
    }
    return true;
}

bool setPermissions(Handle, unsigned, Error *)
{
    // The folder's inherited access rules apply, as to any new file.
    return true;
}

bool flush(Handle file, Error *error)
{
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(file)))
        return failed(error);
    return true;
}

bool close(Handle file, Error *error)
{
    if (!CloseHandle(reinterpret_cast<HANDLE>(file)))
        return failed(error);
    return true;
}

bool rename(const Path &from, const Path &to, Error *error)
{
    const Path a = systemPath(from);
    const Path b = systemPath(to);
    if (!MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(error);
    return true;
}

bool remove(const Path &path, Error *error)
{
    if (!DeleteFileW(systemPath(path).c_str()))
        return failed(error);
    return true;
}

bool syncFolder(const Path &, Error *)
{
    // MOVEFILE_WRITE_THROUGH has written each move through already.
    return true;
}

bool makeFolder(const Path &path, Error *error)
{
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr))
        return failed(error);
    return true;
}

bool removeFolder(const Path &path, Error *error)
{
    if (!RemoveDirectoryW(systemPath(path).c_str()))
        return failed(error);
    return true;
}

Path temporaryName(const char *suffix)
{
    static std::uint64_t state = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return mix(static_cast<std::uint64_t>(now.QuadPart)
                   ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ GetTickCount64());
    }();
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    state = mix(state);
    std::uint64_t bits = state;
    Path name = L".r120-";
    for (int i = 0; i < 12; ++i, bits /= 36)
        name += letters[bits % 36];
    for (const char *c = suffix; *c; ++c)
        name += static_cast<wchar_t>(*c);
    return name;
}

void installInterruptCleanup(void (*cleanup)())
{
    const InterruptGuard guard;
    const bool first = cleanupFunction == nullptr;
    cleanupFunction = cleanup;
    if (first)
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void removeInterruptCleanup()
{
    const InterruptGuard guard;
    if (!cleanupFunction)
        return;
    cleanupFunction = nullptr;
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

InterruptGuard::InterruptGuard()
{
    EnterCriticalSection(&stepLock());
}

InterruptGuard::~InterruptGuard()
{
    LeaveCriticalSection(&stepLock());
}

Path join(const Path &folder, const Path &name)
{
    if (folder.empty() || folder == L".")
        return name;
    return isSeparator(folder.back()) ? folder + name : folder + L'\\' + name;
}

Path folderOf(const Path &path)
{
    size_t end = path.size();
    while (end > 1 && isSeparator(path[end - 1]))
        --end;
    const size_t slash = path.find_last_of(L"/\\", end - 1);
    if (slash == Path::npos)
        return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : Path(L".");
    // The root of a drive keeps its separator: "C:\".
    if (slash == 0 || (slash == 2 && path[1] == L':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

Path nameOf(const Path &path)
{
    size_t end = path.size();
    while (end > 1 && isSeparator(path[end - 1]))
        --end;
    const size_t slash = path.find_last_of(L"/\\", end - 1);
    size_t start = slash == Path::npos ? 0 : slash + 1;
    if (slash == Path::npos && path.size() >= 2 && path[1] == L':')
        start = 2;
    return path.substr(start, end - start);
}

} // namespace r120::app::native
