#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

// Every operating-system call the command-line tool makes on the files it
// writes, in one place: a POSIX implementation (NativeFilesPosix.cpp) and a
// Win32 one (NativeFilesWin32.cpp). Names stay in the system's own form end
// to end: bytes on POSIX (whatever their encoding), UTF-16 on Windows.
// Each call returns false with `error` set on failure, never throws, and
// is safe to call from the interruption cleanup only where it says so.
namespace r120::app::native {

#ifdef _WIN32
using Path = std::wstring;
#else
using Path = std::string;
#endif
using Char = Path::value_type;

// A failed call: the system's code (errno, GetLastError) and its text.
struct Error
{
    long code = 0;
    QString text;
};

// Which directory entry a name reaches: device and inode on POSIX, volume
// serial number and file index on Windows.
struct FileId
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId &o) const { return volume == o.volume && index == o.index; }
    bool operator!=(const FileId &o) const { return !(*this == o); }
};

enum class Kind { Missing, File, Folder, Other };

struct Status
{
    Kind kind = Kind::Missing;
    FileId id;
    unsigned permissions = 0; // POSIX permission bits (0 on Windows)
};

// A name the user typed: on POSIX its bytes, on Windows its text.
Path fromArgument(const QByteArray &bytes, const QString &text);
// A name made by the tool (a chamber's file, a CSV file): in the file
// system's encoding.
Path fromText(const QString &text);
QString toText(const Path &path);
// The name for a C library that opens files by a char name: the bytes on
// POSIX, UTF-8 on Windows.
QByteArray toLibraryName(const Path &path);

bool isSeparator(Char c);
Path join(const Path &folder, const Path &name);
// The folder part ("." for a bare name) and the last name of a path.
Path folderOf(const Path &path);
Path nameOf(const Path &path);
bool isAbsolute(const Path &path);
// Names compare as the file system does: bytes on POSIX, without case on
// Windows.
bool sameName(const Path &a, const Path &b);

// Whether the call failed because the name was taken.
bool alreadyExists(const Error &error);

// What `path` is, symlinks followed; Kind::Missing when nothing is there.
bool status(const Path &path, Status *out, Error *error);
// The path of an existing folder with every link and "." or ".." resolved.
bool canonicalFolder(const Path &folder, Path *out, Error *error);
// When `path` names a symbolic link: where it points (relative links
// against the link's folder). Returns false when it is no link.
bool linkTarget(const Path &path, Path *out);
// Why `name` cannot name a file in `folder` (too long, a character or a
// name the system refuses); empty when it can.
QString invalidName(const Path &folder, const Path &name);
// Whether a path of this length can be passed to the system at all.
QString invalidPath(const Path &path);

// A file handle of this layer.
using Handle = std::intptr_t;
constexpr Handle noHandle = -1;

// Creates a new file that must not exist, for writing; the mode a new file
// gets from the umask (never setuid/setgid); no handle leaks to children.
bool createNew(const Path &path, Handle *out, Error *error);
bool write(Handle file, const char *data, std::size_t size, Error *error);
// Sets the permission bits the file will have (POSIX; nothing on Windows).
bool setPermissions(Handle file, unsigned permissions, Error *error);
// Data and metadata on the disk.
bool flush(Handle file, Error *error);
bool close(Handle file, Error *error);
// Moves `from` to `to`, replacing a file there, written through to the
// disk. Safe in the interruption cleanup.
bool rename(const Path &from, const Path &to, Error *error);
// Safe in the interruption cleanup.
bool remove(const Path &path, Error *error);
// Writes the folder's entries (the names moved in) through to the disk.
bool syncFolder(const Path &folder, Error *error);
bool makeFolder(const Path &path, Error *error);
// Removes an empty folder. Safe in the interruption cleanup.
bool removeFolder(const Path &path, Error *error);
// A name no file of this run has yet: ".r120-" and random letters.
Path temporaryName(const char *suffix);

// Interruptions: Ctrl+C, termination and hang-up on POSIX (and a file-size
// limit, which becomes a write error), Ctrl+C, Ctrl+Break and the console's
// closing on Windows. While installed, an interruption runs `cleanup` (which
// may use only the calls marked safe above) and ends the process as the
// interruption would have.
void installInterruptCleanup(void (*cleanup)());
void removeInterruptCleanup();

// Holds interruptions back while it lives: a step and the note of its
// result happen together, never half. Nests.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;
};

} // namespace r120::app::native
