// The POSIX side of NativeFiles.h: names are bytes, identity is device
// and inode, interruptions are signals.
#include "apps/r120/NativeFiles.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace r120::app::native {

namespace {

// Call it straight after the failed system call, before anything else can change errno. It returns
// false so that callers can report and leave in one statement.
bool failed(Error *error)
{
    // A null error skips building the text, which would allocate memory.
    if (error) {
        error->code = errno;
        error->text = QString::fromLocal8Bit(std::strerror(errno));
    }
    return false;
}

// The signals that end a run and after which its files are cleaned up.
constexpr std::array<int, 11> endingSignals {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,  SIGALRM,
                                             SIGUSR1, SIGUSR2, SIGXCPU, SIGPROF, SIGVTALRM};
// Holds the actions found at installation, at the same indexes as endingSignals, for
// removeInterruptCleanup to put back.
struct sigaction previousActions[endingSignals.size()];
struct sigaction previousFileSize;
// Read inside the signal handler, hence volatile. Null also means that nothing is installed.
void (*volatile cleanupFunction)() = nullptr;
// The number of living guards; guardSaved holds the signal mask from before the outermost one.
int guardDepth = 0;
sigset_t guardSaved;

// Both the guards and the handler's mask use this set, so one ending signal cannot break into the
// cleanup started by another.
sigset_t endingSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals)
        sigaddset(&set, s);
    return set;
}

// Runs in signal context at an arbitrary point of the program, which is why the cleanup is limited
// to the calls the header marks.
extern "C" void cleanUpAndEnd(int signal)
{
    const int saved = errno;
    if (void (*cleanup)() = cleanupFunction)
        cleanup();
    // The default action ends the process with the signal's status once
    // the handler returns (the signal is blocked until then).
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
    errno = saved;
}

// Scrambles the value so that close inputs, such as two consecutive clock readings, give very
// different results. The arithmetic is unsigned and wraps by definition.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

// The decoded text is ignored: the bytes as typed reach the file even when they are not valid in
// the current encoding.
Path fromArgument(const QByteArray &bytes, const QString &)
{
    return bytes.toStdString();
}

Path fromText(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

QString toText(const Path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QByteArray toLibraryName(const Path &path)
{
    return QByteArray::fromStdString(path);
}

bool isSeparator(Char c)
{
    return c == '/';
}

bool isAbsolute(const Path &path)
{
    return !path.empty() && path.front() == '/';
}

bool sameName(const Path &a, const Path &b)
{
    return a == b;
}

bool alreadyExists(const Error &error)
{
    return error.code == EEXIST;
}

// A missing entry is a successful answer with Kind::Missing; other failures return false. stat()
// follows links, so a link to nothing counts as missing too.
bool status(const Path &path, Status *out, Error *error)
{
    struct stat st;
    *out = Status();
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        return failed(error);
    }
    out->kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
    out->id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    out->permissions = st.st_mode & 0777;
    return true;
}

bool canonicalFolder(const Path &folder, Path *out, Error *error)
{
    // With a null buffer realpath() allocates the result, which is copied before it is freed.
    char *resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return failed(error);
    *out = resolved;
    std::free(resolved);
    return true;
}

// Resolves one link only: /a/b pointing to "c" gives /a/c, even if that is a link itself. A failed
// lookup also returns false.
bool linkTarget(const Path &path, Path *out)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink() cuts a long target silently and adds no terminator. A completely filled buffer
    // may therefore be a cut one and is refused; otherwise the string is trimmed to the bytes
    // read.
    if (n <= 0 || static_cast<size_t>(n) >= target.size())
        return false;
    target.resize(static_cast<size_t>(n));
    *out = isAbsolute(target) ? target : join(folderOf(path), target);
    return true;
}

QString invalidName(const Path &folder, const Path &name)
{
    if (name.empty() || name == "." || name == "..")
        return QStringLiteral("nome de arquivo vazio ou reservado");
    // A zero byte would end the name early in the system calls, and a slash would lead into
    // another folder.
    if (name.find('\0') != Path::npos || name.find('/') != Path::npos)
        return QStringLiteral("caractere inválido no nome");
    // pathconf() gives -1 on an error or when there is no limit; NAME_MAX is used then. The limit
    // counts bytes: "câmara" takes 7 in UTF-8.
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    if (static_cast<long>(name.size()) > longest)
        return QStringLiteral("nome com mais de %1 bytes").arg(longest);
    return QString();
}

QString invalidPath(const Path &path)
{
    // PATH_MAX includes the terminating zero, so the longest accepted path is one byte shorter.
    if (path.size() >= PATH_MAX)
        return QStringLiteral("caminho com %1 bytes ou mais").arg(PATH_MAX);
    return QString();
}

bool createNew(const Path &path, Handle *out, Error *error)
{
    // O_EXCL makes the call fail with EEXIST if the name is taken, even by a link, so an existing
    // file is not truncated. alreadyExists() recognises that code.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return failed(error);
    *out = fd;
    return true;
}

// One call may take only part of the data: if 4096 of 10000 bytes are written, the loop goes on
// with the other 5904. A call interrupted before writing is repeated.
bool write(Handle file, const char *data, std::size_t size, Error *error)
{
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(file), data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(error);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Unlike the mode given to open(), fchmod() is not reduced by the umask, so the file gets exactly
// these bits.
bool setPermissions(Handle file, unsigned permissions, Error *error)
{
    // Permission bits only: never setuid, setgid or sticky.
    if (::fchmod(static_cast<int>(file), static_cast<mode_t>(permissions & 0777)) != 0)
        return failed(error);
    return true;
}

bool flush(Handle file, Error *error)
{
    if (::fsync(static_cast<int>(file)) != 0)
        return failed(error);
    return true;
}

bool close(Handle file, Error *error)
{
    // A delayed write error can surface here, so the result matters. The handle must not be used
    // again even after a failure.
    if (::close(static_cast<int>(file)) != 0)
        return failed(error);
    return true;
}

bool rename(const Path &from, const Path &to, Error *error)
{
    // The replacement is atomic, so the target name shows either the old file or the new one. Both
    // paths must be on one file system.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failed(error);
    return true;
}

bool remove(const Path &path, Error *error)
{
    // unlink() removes a symbolic link itself, not the file it points to.
    if (::unlink(path.c_str()) != 0)
        return failed(error);
    return true;
}

bool syncFolder(const Path &folder, Error *error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(error);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems sync no folder
    // Closing may change errno, which failed() still has to read.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok || failed(error);
}

bool makeFolder(const Path &path, Error *error)
{
    if (::mkdir(path.c_str(), 0777) != 0)
        return failed(error);
    return true;
}

bool removeFolder(const Path &path, Error *error)
{
    if (::rmdir(path.c_str()) != 0)
        return failed(error);
    return true;
}

Path temporaryName(const char *suffix)
{
    // Seeded once, on the first call, from the clock and the process id; later calls move the
    // state on.
    static std::uint64_t state = [] {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        return mix(static_cast<std::uint64_t>(now.tv_nsec)
                   ^ (static_cast<std::uint64_t>(now.tv_sec) << 20)
                   ^ (static_cast<std::uint64_t>(getpid()) << 40));
    }();
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    state = mix(state);
    std::uint64_t bits = state;
    Path name = ".r120-";
    // Each round takes one base-36 digit. Twelve digits need about 4.7e18 values, which 64 bits
    // can hold. A clash is not tested here, but createNew() refuses a taken name.
    for (int i = 0; i < 12; ++i, bits /= 36)
        name += letters[bits % 36];
    return name + suffix;
}

void installInterruptCleanup(void (*cleanup)())
{
    // Holds signals back until the function and the handlers are all in place.
    const InterruptGuard guard;
    // A second installation just swaps the function. Saving the actions again would record this
    // layer's own handler as the previous one.
    const bool first = cleanupFunction == nullptr;
    cleanupFunction = cleanup;
    if (!first)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = cleanUpAndEnd;
    action.sa_mask = endingSet();
    for (size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &action, &previousActions[i]);
    // Past a file-size limit a write fails (EFBIG) and the run cleans up as
    // after any other write error, instead of dying with its files.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousFileSize);
}

// Does nothing when no cleanup is installed, since the saved actions would then be stale or unset.
void removeInterruptCleanup()
{
    const InterruptGuard guard;
    if (!cleanupFunction)
        return;
    cleanupFunction = nullptr;
    for (size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &previousActions[i], nullptr);
    sigaction(SIGXFSZ, &previousFileSize, nullptr);
}

InterruptGuard::InterruptGuard()
{
    // Only the outermost guard blocks the signals and saves the mask; an inner one would save the
    // blocked mask.
    if (guardDepth++ == 0) {
        const sigset_t set = endingSet();
        sigprocmask(SIG_BLOCK, &set, &guardSaved);
    }
}

InterruptGuard::~InterruptGuard()
{
    // Restoring the mask delivers a signal that arrived meanwhile, so a held interruption takes
    // effect here.
    if (--guardDepth == 0)
        sigprocmask(SIG_SETMASK, &guardSaved, nullptr);
}

Path join(const Path &folder, const Path &name)
{
    // A bare name stays bare, which undoes folderOf() giving "." for it.
    if (folder.empty() || folder == ".")
        return name;
    return isSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

Path folderOf(const Path &path)
{
    size_t end = path.size();
    // Trailing separators are ignored, but a lone "/" is kept: "/a/b/" gives "/a", "/b" gives "/"
    // and "b" gives ".".
    while (end > 1 && isSeparator(path[end - 1]))
        --end;
    const size_t slash = path.find_last_of('/', end - 1);
    if (slash == Path::npos)
        return ".";
    return slash == 0 ? Path("/") : path.substr(0, slash);
}

Path nameOf(const Path &path)
{
    size_t end = path.size();
    while (end > 1 && isSeparator(path[end - 1]))
        --end;
    const size_t slash = path.find_last_of('/', end - 1);
    // Stops at end to leave out trailing separators: "/a/b/" gives "b", while "/" gives an empty
    // name.
    return path.substr(slash == Path::npos ? 0 : slash + 1,
                       end - (slash == Path::npos ? 0 : slash + 1));
}

} // namespace r120::app::native
