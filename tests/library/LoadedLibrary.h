#pragma once

#include <QFile>
#include <QString>
#include <QtTest>
#include <cstdint>
#include <exception>
#include <string>
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The library loaded as a host loads it: dlopen (LoadLibraryW on Windows),
// the exported symbols, and its failures caught as the host catches them:
// std::exception here, the library's structured exception on Windows. Every
// call returns the error text (empty on success), copied out so that
// nothing of the library is used after unload. The destructor calls LibExit
// unless the test did, then unloads.
class LoadedLibrary
{
public:
#if defined(_WIN32)
    using Handle = HMODULE;
    static constexpr const char *fileName = "r120.dll";
#else
    using Handle = void *;
    static constexpr const char *fileName = "libr120.so";
#endif
    // The system's own calls, for tests that load the library by hand.
    static Handle open(const QByteArray &path)
    {
#if defined(_WIN32)
        const QString name = QFile::decodeName(path);
        return LoadLibraryW(reinterpret_cast<const wchar_t *>(name.utf16()));
#else
        return dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    template<typename Fn> static Fn find(Handle handle, const char *name)
    {
#if defined(_WIN32)
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
#else
        return reinterpret_cast<Fn>(dlsym(handle, name));
#endif
    }
    static void close(Handle handle)
    {
#if defined(_WIN32)
        FreeLibrary(handle);
#else
        dlclose(handle);
#endif
    }

#if defined(__i386__)
    using DBSyncXEFn
        = void(__attribute__((regparm(3))) *)(std::int32_t, std::int32_t, const char *);
    using SetEmpresaFn = void(__attribute__((stdcall)) *)(double);
    using ReportFn = void(__attribute__((regparm(3))) *)(std::int32_t, std::int32_t);
#else
    using DBSyncXEFn = void (*)(std::int32_t, std::int32_t, const char *);
    using SetEmpresaFn = void (*)(double);
    using ReportFn = void (*)(std::int32_t, std::int32_t);
#endif
    using LibExitFn = void (*)();
    using QueryFn = const char *(*)(const char *);

    explicit LoadedLibrary(const QByteArray &path = QByteArray(R120_LIBRARY_PATH))
        : m_path(path)
    {
        m_handle = open(path);
        if (!m_handle) {
#if defined(_WIN32)
            m_error = QStringLiteral("LoadLibraryW failed (%1)").arg(GetLastError());
#else
            m_error = QString::fromLocal8Bit(dlerror());
#endif
            return;
        }
        m_dbSyncXE = find<DBSyncXEFn>(m_handle, "DBSyncXE");
        m_setEmpresa = find<SetEmpresaFn>(m_handle, "SetEmpresa");
        m_libExit = find<LibExitFn>(m_handle, "LibExit");
        m_report = find<ReportFn>(m_handle, "Ex_F_RDisponibilidadeQuartos");
        m_query = find<QueryFn>(m_handle, "r120_test_session_query");
        if (!m_dbSyncXE || !m_setEmpresa || !m_libExit || !m_report || !m_query)
            m_error = QStringLiteral("a symbol is missing");
    }
    ~LoadedLibrary()
    {
        unload();
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    bool isValid() const
    {
        return m_handle && m_error.isEmpty();
    }
    const QString &error() const
    {
        return m_error;
    }

    QString dbSyncXE(const char *settings)
    {
        return guarded([&] { m_dbSyncXE(0x11111111, 0x22222222, settings); });
    }
    QString dbSyncXE(const QByteArray &settings)
    {
        return dbSyncXE(settings.constData());
    }
    QString setEmpresa(double code)
    {
        return guarded([&] { m_setEmpresa(code); });
    }
    QString report(std::int32_t modal)
    {
        return guarded([&] { m_report(0, modal); });
    }
    void libExit()
    {
        m_libExit();
        m_exited = true;
    }
    // The first row of `sql` on the session, "a|b|c"; "ERROR: ..." on failure.
    QString query(const char *sql)
    {
        QString out;
        const QString error = guarded([&] { out = QString::fromUtf8(m_query(sql)); });
        return error.isEmpty() ? out : QStringLiteral("ERROR: ") + error;
    }

    void unload()
    {
        if (!m_handle)
            return;
        if (!m_exited && m_libExit)
            m_libExit();
        close(m_handle);
        m_handle = nullptr;
    }

    // Another symbol of the library (a test hook of the test build); null
    // when it is missing.
    template<typename Fn> Fn symbol(const char *name) const
    {
        return m_handle ? find<Fn>(m_handle, name) : nullptr;
    }

    // True while the system still holds the library in this process.
    static bool isResident(const QByteArray &path = QByteArray(R120_LIBRARY_PATH))
    {
#if defined(_WIN32)
        const QString name = QFile::decodeName(path);
        return GetModuleHandleW(reinterpret_cast<const wchar_t *>(name.utf16())) != nullptr;
#else
        void *h = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
#endif
    }

private:
#if defined(_WIN32)
    // The library's failure, as the host's handler sees it: the structured
    // exception's UTF-16 message. The handler resumes guarded() where it
    // made the call (what the host's try/except does); the library's frames
    // between hold nothing to destroy.
    struct Caught
    {
        CONTEXT resumeAt;
        volatile LONG armed = 0;
        volatile LONG caught = 0;
        QString message;
    };
    static Caught &caught()
    {
        static Caught c;
        return c;
    }
    static LONG CALLBACK onException(PEXCEPTION_POINTERS info)
    {
        Caught &c = caught();
        const EXCEPTION_RECORD *record = info->ExceptionRecord;
        if (!c.armed || record->ExceptionCode != 0xE0520120u)
            return EXCEPTION_CONTINUE_SEARCH;
        c.armed = 0;
        c.message = record->NumberParameters >= 2 ? QString::fromWCharArray(
                        reinterpret_cast<const wchar_t *>(record->ExceptionInformation[0]),
                        static_cast<int>(record->ExceptionInformation[1]))
                                                  : QStringLiteral("<no message>");
        c.caught = 1;
        *info->ContextRecord = c.resumeAt;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    static __attribute__((noinline)) bool raised(void (*body)(void *), void *argument)
    {
        Caught &c = caught();
        c.caught = 0;
        c.armed = 1;
        RtlCaptureContext(&c.resumeAt);
        if (!c.caught) {
            body(argument);
            c.armed = 0;
            return false;
        }
        return true;
    }
    template<typename Call> static QString guarded(Call call)
    {
        static PVOID handler = AddVectoredExceptionHandler(1, onException);
        Q_UNUSED(handler);
        // A test hook that is no export throws its C++ exception as it is.
        struct Run
        {
            Call &call;
            std::string thrown;
            bool threw = false;
        } run {call, {}, false};
        const bool raisedHere = raised(
            [](void *p) {
                Run &r = *static_cast<Run *>(p);
                try {
                    r.call();
                } catch (const std::exception &e) {
                    r.thrown = e.what();
                    r.threw = true;
                } catch (...) {
                    r.thrown = "<not a std::exception>";
                    r.threw = true;
                }
            },
            &run);
        QString message;
        if (raisedHere)
            message = caught().message;
        else if (run.threw)
            message = QString::fromStdString(run.thrown);
        else
            return QString();
        return message.isEmpty() ? QStringLiteral("<empty message>") : message;
    }
#else
    template<typename Call> static QString guarded(Call call)
    {
        std::string message;
        try {
            call();
            return QString();
        } catch (const std::exception &e) {
            message = e.what();
        } catch (...) {
            message = "<not a std::exception>";
        }
        return message.empty() ? QStringLiteral("<empty message>")
                               : QString::fromStdString(message);
    }
#endif

    QByteArray m_path;
    Handle m_handle = nullptr;
    QString m_error;
    bool m_exited = false;
    DBSyncXEFn m_dbSyncXE = nullptr;
    SetEmpresaFn m_setEmpresa = nullptr;
    LibExitFn m_libExit = nullptr;
    ReportFn m_report = nullptr;
    QueryFn m_query = nullptr;
};
