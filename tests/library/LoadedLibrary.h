#pragma once

#include <QString>
#include <QtTest>
#include <cstdint>
#include <dlfcn.h>
#include <exception>
#include <string>

// The library loaded as a host loads it: dlopen, the exported symbols, and
// exceptions caught as std::exception. Every call returns the error text
// (empty on success), copied out so that nothing of the library is used
// after unload. The destructor calls LibExit unless the test did, then
// unloads.
class LoadedLibrary
{
public:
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
        m_handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            m_error = QString::fromLocal8Bit(dlerror());
            return;
        }
        m_dbSyncXE = reinterpret_cast<DBSyncXEFn>(dlsym(m_handle, "DBSyncXE"));
        m_setEmpresa = reinterpret_cast<SetEmpresaFn>(dlsym(m_handle, "SetEmpresa"));
        m_libExit = reinterpret_cast<LibExitFn>(dlsym(m_handle, "LibExit"));
        m_report = reinterpret_cast<ReportFn>(dlsym(m_handle, "Ex_F_RDisponibilidadeQuartos"));
        m_query = reinterpret_cast<QueryFn>(dlsym(m_handle, "r120_test_session_query"));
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
        dlclose(m_handle);
        m_handle = nullptr;
    }

    // Another symbol of the library (a test hook of the test build); null
    // when it is missing.
    template<typename Fn> Fn symbol(const char *name) const
    {
        return m_handle ? reinterpret_cast<Fn>(dlsym(m_handle, name)) : nullptr;
    }

    // True while the system still holds the library in this process.
    static bool isResident(const QByteArray &path = QByteArray(R120_LIBRARY_PATH))
    {
        void *h = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    }

private:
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

    QByteArray m_path;
    void *m_handle = nullptr;
    QString m_error;
    bool m_exited = false;
    DBSyncXEFn m_dbSyncXE = nullptr;
    SetEmpresaFn m_setEmpresa = nullptr;
    LibExitFn m_libExit = nullptr;
    ReportFn m_report = nullptr;
    QueryFn m_query = nullptr;
};
