#include "apps/r120/PdfOutputFile.h"

#include <QDir>
#ifdef _WIN32
// The POSIX writing below does not build on Windows: there the tool writes
// no file yet and says so.
#include <stdexcept>
namespace r120::app {
PdfOutputFile::PdfOutputFile(const QByteArray &path)
    : m_path(path)
{
    throw std::runtime_error("este programa ainda não grava arquivos no Windows");
}
PdfOutputFile::~PdfOutputFile() = default;
QString PdfOutputFile::displayName() const
{
    return QDir::toNativeSeparators(QString::fromUtf8(m_path));
}
void PdfOutputFile::commit(const QByteArray &) { }
} // namespace r120::app
#else

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace r120::app {

namespace {

// The temporary files a signal removes: a run writes several at once (the
// report, its chambers, the spreadsheet, the CSV files). Only
// async-signal-safe calls touch them from the handler.
constexpr int pendingSlots = 128;
char pendingPaths[pendingSlots][4096];
volatile sig_atomic_t pendingUsed[pendingSlots] = {};
int pendingCount = 0;

constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[3];

extern "C" void removePendingAndDie(int signal)
{
    for (int i = 0; i < pendingSlots; ++i) {
        if (pendingUsed[i])
            unlink(pendingPaths[i]);
    }
    // The default action ends the process with the signal's status.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

// Notes the file for the handler (with signals blocked); its slot, or -1
// when every slot is taken.
int watchSignals(const QByteArray &path)
{
    int slot = 0;
    while (slot < pendingSlots && pendingUsed[slot])
        ++slot;
    if (slot == pendingSlots)
        return -1;
    std::memcpy(pendingPaths[slot], path.constData(), static_cast<size_t>(path.size()) + 1);
    pendingUsed[slot] = 1;
    if (pendingCount++ == 0) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(caughtSignals[i], &action, &previousActions[i]);
    }
    return slot;
}

void unwatchSignals(int slot)
{
    if (slot < 0 || !pendingUsed[slot])
        return;
    pendingUsed[slot] = 0;
    if (--pendingCount == 0) {
        for (int i = 0; i < 3; ++i)
            sigaction(caughtSignals[i], &previousActions[i], nullptr);
    }
}

[[noreturn]] void fail(const QString &what, int error)
{
    throw std::runtime_error(QStringLiteral("%1: %2")
                                 .arg(what, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

// The mode a new file gets from the umask (read without changing it for
// good: the tool runs one thread here).
mode_t modeFromUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

PdfOutputFile::PdfOutputFile(const QByteArray &path)
    : m_path(path)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    // A short name of its own, so that any name the file system takes for
    // the file leaves room for the temporary one.
    m_temporary = folder + ".r120-XXXXXX.part";
    if (static_cast<size_t>(m_temporary.size()) >= sizeof pendingPaths[0])
        fail(QStringLiteral("não foi possível gravar em %1").arg(displayName()), ENAMETOOLONG);
    sigset_t all, old;
    sigfillset(&all);
    // No signal between creating the file and noting it for the handler.
    sigprocmask(SIG_BLOCK, &all, &old);
    m_fd = mkostemps(m_temporary.data(), 5, O_CLOEXEC);
    int error = errno;
    if (m_fd >= 0) {
        m_slot = watchSignals(m_temporary);
        if (m_slot < 0) {
            ::close(m_fd);
            ::unlink(m_temporary.constData());
            m_fd = -1;
            m_temporary.clear();
            error = EMFILE;
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (m_fd < 0)
        fail(QStringLiteral("não foi possível gravar em %1").arg(displayName()), error);
}

PdfOutputFile::~PdfOutputFile()
{
    discard();
}

QString PdfOutputFile::displayName() const
{
    return QDir::toNativeSeparators(QFile::decodeName(m_path));
}

void PdfOutputFile::commit(const QByteArray &contents)
{
    const char *data = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("não foi possível gravar %1").arg(displayName()), errno);
        }
        data += n;
        left -= n;
    }
    struct stat existing;
    const mode_t mode
        = ::stat(m_path.constData(), &existing) == 0 ? existing.st_mode & 07777 : modeFromUmask();
    if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0)
        fail(QStringLiteral("não foi possível gravar %1").arg(displayName()), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(QStringLiteral("não foi possível gravar %1").arg(displayName()), errno);
    if (::rename(m_temporary.constData(), m_path.constData()) != 0)
        fail(QStringLiteral("não foi possível gravar %1").arg(displayName()), errno);
    m_temporary.clear();
    release();
}

void PdfOutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
        release();
    }
}

void PdfOutputFile::release()
{
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    unwatchSignals(m_slot);
    m_slot = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace r120::app
#endif
