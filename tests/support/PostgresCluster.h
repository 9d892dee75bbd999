#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// A PostgreSQL cluster of its own for one test program: created in a
// temporary folder, listening on a free loopback port only, stopped (and its
// folder removed) when the object goes, and by a watchdog should the test
// program die first. Debian's server binaries refuse to run as root, so
// under root they run as the "postgres" user, which owns the folder.
//
// The superuser "r120" logs in over TCP with a password; connectString()
// reaches the database "postgres" through the "PostgreSQL Unicode" ODBC
// driver (odbc-postgresql).
class PostgresCluster
{
public:
    static constexpr const char *User = "r120";
    static constexpr const char *Password = "pg-Test-9f3";

    ~PostgresCluster() { stop(); }

    // Why the cluster cannot run here (missing packages), or empty.
    static QString unavailableReason()
    {
        if (binDir().isEmpty())
            return QStringLiteral("the PostgreSQL server (package postgresql) is not installed");
        QFile ini(QStringLiteral("/etc/odbcinst.ini"));
        if (!ini.open(QIODevice::ReadOnly) || !ini.readAll().contains("[PostgreSQL Unicode]"))
            return QStringLiteral("the PostgreSQL ODBC driver (package odbc-postgresql) is not "
                                  "installed");
        if (::geteuid() == 0 && !::getpwnam("postgres"))
            return QStringLiteral("no postgres user to run the server as");
        return QString();
    }

    // Creates and starts the cluster; on failure `why` says what went wrong.
    bool start(QString *why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("cannot create a temporary folder");
            return false;
        }
        if (::geteuid() == 0) {
            const passwd *pg = ::getpwnam("postgres");
            if (!pg
                || ::chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid)
                    != 0) {
                *why = QStringLiteral("cannot hand the folder to the postgres user");
                return false;
            }
        }
        const QString pwfile = m_dir.filePath(QStringLiteral("pw"));
        QFile pw(pwfile);
        if (!pw.open(QIODevice::WriteOnly) || pw.write(Password) < 0) {
            *why = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.close();
        pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        if (!server(QStringLiteral("initdb"),
                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QLatin1String(User),
                     QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"),
                     QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                     QStringLiteral("--auth-host=scram-sha-256"),
                     QStringLiteral("--auth-local=trust"), QStringLiteral("--no-sync")},
                    why))
            return false;
        QFile::remove(pwfile);
        // Another program may take the free port first: try a few.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = freePort();
            if (startServer(why)) {
                watch();
                return true;
            }
        }
        return false;
    }

    // Stops the server at once, as a crash or a power cut would.
    void stop()
    {
        if (m_running) {
            QString ignored;
            server(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                    QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   &ignored);
            m_running = false;
        }
    }

    // Starts it again on the same port after stop().
    bool restart(QString *why) { return m_running || startServer(why); }

    int port() const { return m_port; }
    bool isRunning() const { return m_running; }

    QString connectString(const QString &password = QLatin1String(Password)) const
    {
        return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;"
                              "Database=postgres;UID=%2;PWD={%3};ByteaAsLongVarBinary=1")
            .arg(m_port)
            .arg(QLatin1String(User), password);
    }

    // Runs SQL with psql; false with psql's message in `why` on failure.
    bool psql(const QString &sql, QString *why, QByteArray *out = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(clientEnvironment());
        p.start(binDir() + QStringLiteral("/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                 QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            *why = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        if (out)
            *out = p.readAllStandardOutput();
        return true;
    }

    // Environment that points psql at the cluster.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("PGPORT"), QString::number(m_port));
        env.insert(QStringLiteral("PGUSER"), QLatin1String(User));
        env.insert(QStringLiteral("PGPASSWORD"), QLatin1String(Password));
        env.insert(QStringLiteral("PGDATABASE"), QStringLiteral("postgres"));
        return env;
    }

    // The newest installed server's binaries ("/usr/lib/postgresql/15/bin").
    static QString binDir()
    {
        QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &v : versions) {
            const QString bin = root.filePath(v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return QString();
    }

    // A loopback port nothing listens on right now.
    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t length = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    bool startServer(QString *why)
    {
        const QString options
            = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 "
                             "-c fsync=off -c full_page_writes=off -c max_connections=20")
                  .arg(m_port)
                  .arg(m_dir.path());
        if (!server(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                     QStringLiteral("start")},
                    why))
            return false;
        m_running = true;
        return true;
    }

    // Runs a server program, as the postgres user when we are root.
    bool server(const QString &program, const QStringList &args, QString *why) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        const QString path = binDir() + QLatin1Char('/') + program;
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList {QStringLiteral("-u"), QStringLiteral("postgres"),
                                 QStringLiteral("--"), path}
                        + args);
        else
            p.start(path, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    // Should this program end without its destructor (a crash, a time-out
    // kill), a detached shell stops the server and removes the folder.
    void watch() const
    {
        const QString pgctl = binDir() + QStringLiteral("/pg_ctl");
        const QString asPostgres
            = ::geteuid() == 0 ? QStringLiteral("runuser -u postgres -- ") : QString();
        const QString script
            = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                             "if [ -f '%3/postmaster.pid' ]; then %4'%2' -D '%3' -m immediate "
                             "stop >/dev/null 2>&1; rm -rf '%5'; fi")
                  .arg(QCoreApplication::applicationPid())
                  .arg(pgctl, dataDir(), asPostgres, m_dir.path());
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    }

    QTemporaryDir m_dir {QDir::tempPath() + QStringLiteral("/r120-pg-XXXXXX")};
    int m_port = 0;
    bool m_running = false;
};
