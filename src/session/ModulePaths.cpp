/*
 * Finds on disk the folder of the running program and that of the module holding this code,
 * through the Windows module functions or, elsewhere, /proc and dladdr. When no file name can be
 * had, folderOf() answers with the current directory.
 */
#include "session/ModulePaths.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <dlfcn.h>
#endif

namespace r120::session {

namespace {

#ifdef Q_OS_WIN

QString moduleFile(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n
            = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return QString();
        // A result that fills the buffer means the path was cut short, so the buffer doubles and
        // the call repeats: 260, 520, 1040 characters.
        if (n < buffer.size())
            return QString::fromWCharArray(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 2);
    }
}

#else

QString processExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

#endif

QString folderOf(const QString &file)
{
    return file.isEmpty() ? QDir::currentPath() : QFileInfo(file).absolutePath();
}

} // namespace

QString ModulePaths::hostExecutableFolder()
{
#ifdef Q_OS_WIN
    return folderOf(QDir::fromNativeSeparators(moduleFile(nullptr)));
#else
    return folderOf(processExecutable());
#endif
}

QString ModulePaths::libraryFolder()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    // The flag leaves the module's reference count alone, so there is no handle to release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                           | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModulePaths::libraryFolder), &module);
    return folderOf(QDir::fromNativeSeparators(moduleFile(module)));
#else
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&ModulePaths::libraryFolder), &info) && info.dli_fname
        && *info.dli_fname) {
        const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
        // The reported name may be relative; one that does not exist falls through to the
        // program's folder.
        if (file.exists())
            return file.absolutePath();
    }
    return folderOf(processExecutable());
#endif
}

} // namespace r120::session
