#include "devdb/demo/DemoFolder_p.h"

#include "devdb/demo/DemoPlant.h"
#include "devdb/server/Schema.h"
#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <vector>
#ifdef _WIN32
#include <cstdio>
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace r120::devdb {

namespace {

// ---- Moving the new files in -----------------------------------------

// Write locks on the schema files a folder holds, taken before they are
// moved away: a process in the middle of a transaction on one of them makes
// the replacement fail instead of losing its update.
class HeldSchemaFiles
{
public:
    explicit HeldSchemaFiles(const QString &folder)
    {
        for (const QString &schema : Schema::names()) {
            const QString path = Schema::filePath(folder, schema);
            if (QFileInfo::exists(path))
                hold(path);
        }
    }

private:
    void hold(const QString &path)
    {
        db::sqlite::configureProcess();
        sqlite3 *raw = nullptr;
        const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                           SQLITE_OPEN_READWRITE, nullptr);
        detail::DbHandle db(raw);
        if (opened != SQLITE_OK)
            return; // not a database anybody can hold
        sqlite3_busy_timeout(raw, 0);
        const int rc = sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw db::DatabaseError(db::ErrorCategory::Io, 0,
                                    QStringLiteral("o arquivo %1 está em uso por outro processo; "
                                                   "nada foi alterado")
                                        .arg(QDir::toNativeSeparators(path)));
        if (rc == SQLITE_OK)
            m_files.push_back(std::move(db));
        // Any other answer: the file is no database (a damaged one), so no
        // process can be writing to it.
    }

    std::vector<detail::DbHandle> m_files;
};

// ---- Interruptions -----------------------------------------------------

#ifdef _WIN32
using NativeName = std::wstring;
NativeName nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
void removeFile(const NativeName &name)
{
    _wremove(name.c_str());
}
void removeFolder(const NativeName &name)
{
    _wrmdir(name.c_str());
}
#else
using NativeName = std::string;
NativeName nativeName(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}
void removeFile(const NativeName &name)
{
    ::unlink(name.c_str());
}
void removeFolder(const NativeName &name)
{
    ::rmdir(name.c_str());
}
#endif

// What an interruption finds: the names are set while interruptions are
// held, and only read by the cleanup.
enum SwapState : int {
    Idle,
    Building, // the new files are being made; the old ones are in place
    Swapped, // the new files are in place; the old ones wait to be deleted
};

struct InterruptedRun
{
    volatile std::sig_atomic_t state = Idle;
    NativeName build;
    NativeName old;
    std::vector<NativeName> buildFiles; // every name the build folder may hold
    std::vector<NativeName> oldFiles;
    NativeName note;
    NativeName lock;
};

InterruptedRun interrupted;
DemoPlantStepHook stepHook = nullptr;

void step(const char *name)
{
    if (stepHook)
        stepHook(name);
}

const QStringList fileSuffixes
    = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

std::vector<NativeName> schemaFilesIn(const QString &folder)
{
    std::vector<NativeName> names;
    for (const QString &schema : Schema::names()) {
        for (const QString &suffix : fileSuffixes)
            names.push_back(nativeName(QDir(folder).filePath(Schema::fileName(schema) + suffix)));
    }
    return names;
}

const QString notePrefix = QStringLiteral(".r120-demo-db.");
QString notePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".r120-demo-db.swap"));
}

// The note of a run on `folder`: its build folder, the folder of the old
// files, and whether the swap may have begun ("swap") or not ("build").
// Written whole (a new file renamed over the old one).
void writeNote(const QString &folder, const QString &build, const QString &old, bool swapping)
{
    QSaveFile note(notePath(folder));
    const QString text = (swapping ? QStringLiteral("swap") : QStringLiteral("build"))
        + QLatin1Char('\n') + build + QLatin1Char('\n') + old + QLatin1Char('\n');
    if (!note.open(QIODevice::WriteOnly) || note.write(text.toUtf8()) < 0 || !note.commit())
        throw db::DatabaseError(
            db::ErrorCategory::Io, 0,
            QStringLiteral("não foi possível gravar %1: %2")
                .arg(QDir::toNativeSeparators(note.fileName()), note.errorString()));
}

// A folder a note names, when it is one of ours beside `folder`.
bool isOurs(const QString &path, const QString &folder)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.fileName().startsWith(notePrefix)
        && info.absolutePath() == QFileInfo(folder).absolutePath();
}

// A run on `folder` that ended without cleaning up (killed outright, the
// machine stopped): its swap is finished when it had begun (the new files
// were complete), and its folders removed.
void recoverInterruptedRun(const QString &folder)
{
    QFile note(notePath(folder));
    if (!note.exists())
        return;
    if (!note.open(QIODevice::ReadOnly))
        throw db::DatabaseError(
            db::ErrorCategory::Io, 0,
            QStringLiteral("não foi possível ler %1: %2")
                .arg(QDir::toNativeSeparators(note.fileName()), note.errorString()));
    const QStringList lines = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'));
    note.close();
    const bool swapping = lines.value(0) == QLatin1String("swap");
    const QString build = lines.value(1);
    const QString old = lines.value(2);
    if (swapping && isOurs(old, folder) && isOurs(build, folder)) {
        for (const QString &schema : Schema::names()) {
            const QString name = Schema::fileName(schema);
            const QString fresh = QDir(build).filePath(name);
            if (!QFileInfo::exists(fresh))
                continue;
            for (const QString &suffix : fileSuffixes) {
                const QString current = QDir(folder).filePath(name + suffix);
                if (QFileInfo::exists(current)
                    && !QFile::rename(current, QDir(old).filePath(name + suffix)))
                    QFile::remove(current);
            }
            if (!QFile::rename(fresh, QDir(folder).filePath(name)))
                throw db::DatabaseError(db::ErrorCategory::Io, 0,
                                        QStringLiteral("não foi possível terminar a troca "
                                                       "interrompida do banco em %1")
                                            .arg(QDir::toNativeSeparators(folder)));
        }
    }
    for (const QString &left : {build, old}) {
        if (isOurs(left, folder))
            QDir(left).removeRecursively();
    }
    note.remove();
}

// A temporary folder beside `folder` (on its file system), removed with
// what it holds when released.
std::unique_ptr<QTemporaryDir> siblingFolder(const QString &folder)
{
    auto dir = std::make_unique<QTemporaryDir>(QFileInfo(folder).absolutePath()
                                               + QStringLiteral("/.r120-demo-db.XXXXXX"));
    if (!dir->isValid())
        throw db::DatabaseError(db::ErrorCategory::Io, 0,
                                QStringLiteral("não foi possível criar uma pasta temporária ao "
                                               "lado de %1: %2")
                                    .arg(QDir::toNativeSeparators(folder), dir->errorString()));
    return dir;
}

// Moves the schema files built in `build` into `folder`. The files they
// replace (with any journal beside them) go to `old` first and are deleted
// by the caller; a failed move puts back what was moved. Runs with
// interruptions held: an interruption finds the old files or the new ones.
void installSchemaFiles(const QString &build, const QString &folder, const QString &old)
{
#ifdef _WIN32
    // Windows moves no file that a process holds open, this one included:
    // the locks only check that nobody is writing, and a process that opens
    // a file after them makes its move fail, which puts everything back.
    {
        const HeldSchemaFiles check(folder);
    }
#else
    const HeldSchemaFiles held(folder);
#endif
    std::vector<std::pair<QString, QString>> moved; // from, to
    auto move = [&moved](const QString &from, const QString &to) {
        if (!QFile::rename(from, to))
            throw db::DatabaseError(
                db::ErrorCategory::Io, 0,
                QStringLiteral("não foi possível mover %1 para %2")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
        moved.emplace_back(from, to);
    };
    try {
        for (const QString &schema : Schema::names()) {
            const QString name = Schema::fileName(schema);
            step("aside");
            for (const QString &suffix : fileSuffixes) {
                const QString current = QDir(folder).filePath(name + suffix);
                if (QFileInfo::exists(current))
                    move(current, QDir(old).filePath(name + suffix));
            }
            step("move");
            move(QDir(build).filePath(name), QDir(folder).filePath(name));
        }
    } catch (...) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            QFile::rename(it->second, it->first);
        throw;
    }
}

} // namespace

void cleanUpInterruptedDemoPlant()
{
    const int state = interrupted.state;
    if (state == Idle)
        return;
    for (const NativeName &name : interrupted.buildFiles)
        removeFile(name);
    removeFolder(interrupted.build);
    if (state == Swapped) {
        for (const NativeName &name : interrupted.oldFiles)
            removeFile(name);
    }
    removeFolder(interrupted.old);
    removeFile(interrupted.note);
    removeFile(interrupted.lock);
}

void finishInterruptedDemoPlant(const QString &folder)
{
    const QString target = QDir(folder).absolutePath();
    if (!QFileInfo::exists(notePath(target)))
        return;
    QLockFile lock(QDir(target).filePath(QStringLiteral(".r120-demo-db.lock")));
    if (lock.tryLock(0))
        recoverInterruptedRun(target);
}

void setDemoPlantStepHook(DemoPlantStepHook hook)
{
    stepHook = hook;
}

bool demoPlantExists(const QString &folder)
{
    for (const QString &schema : Schema::names()) {
        if (QFileInfo::exists(Schema::filePath(folder, schema)))
            return true;
    }
    return false;
}

namespace detail {

void replaceDemoPlantFolder(const QString &folder, const DemoPlantOptions &options,
                            const std::function<void(const QString &buildFolder)> &generate)
{
    const QString target = QDir(folder).absolutePath();
    if (!QDir().mkpath(target))
        throw db::DatabaseError(db::ErrorCategory::Io, 0,
                                QStringLiteral("não foi possível criar a pasta %1")
                                    .arg(QDir::toNativeSeparators(target)));
    // One generation at a time per folder, for the whole run.
    QLockFile lock(QDir(target).filePath(QStringLiteral(".r120-demo-db.lock")));
    if (!lock.tryLock(0)) {
        throw db::DatabaseError(
            db::ErrorCategory::Io, 0,
            lock.error() == QLockFile::LockFailedError
                ? QStringLiteral("outro processo está criando o banco em %1; nada foi alterado")
                      .arg(QDir::toNativeSeparators(target))
                : QStringLiteral("não foi possível travar a pasta %1 para gravar o banco")
                      .arg(QDir::toNativeSeparators(target)));
    }
    recoverInterruptedRun(target);
    if (!options.replace && demoPlantExists(target))
        throw db::DatabaseError(db::ErrorCategory::Io, 0,
                                QStringLiteral("já existe um banco de desenvolvimento em %1; nada "
                                               "foi alterado")
                                    .arg(QDir::toNativeSeparators(target)));
    auto hold = [&options] {
        return options.holdInterruptions ? options.holdInterruptions() : std::shared_ptr<void>();
    };
    // A failure removes the build, the old folder (both empty of old files
    // by then) and the note.
    struct Forget
    {
        QString note;
        ~Forget()
        {
            if (interrupted.state != Idle)
                QFile::remove(note);
            interrupted.state = Idle;
        }
    } forget {notePath(target)};

    // The new files are built beside the folder, on the same file system, so
    // that moving them in is a rename; a failure leaves the folder as it was.
    std::unique_ptr<QTemporaryDir> build;
    std::unique_ptr<QTemporaryDir> old;
    {
        const auto held = hold();
        build = siblingFolder(target);
        old = siblingFolder(target);
        writeNote(target, build->path(), old->path(), false);
        interrupted.build = nativeName(build->path());
        interrupted.old = nativeName(old->path());
        interrupted.buildFiles = schemaFilesIn(build->path());
        interrupted.oldFiles = schemaFilesIn(old->path());
        interrupted.note = nativeName(notePath(target));
        interrupted.lock = nativeName(QDir(target).filePath(QStringLiteral(".r120-demo-db.lock")));
        interrupted.state = Building;
    }
    step("build");
    generate(build->path());
    {
        const auto held = hold();
        step("note");
        writeNote(target, build->path(), old->path(), true);
        try {
            installSchemaFiles(build->path(), target, old->path());
        } catch (...) {
            writeNote(target, build->path(), old->path(), false);
            throw;
        }
        interrupted.state = Swapped;
    }
    step("cleanup");
    old.reset();
    build.reset();
    {
        const auto held = hold();
        QFile::remove(notePath(target));
        interrupted.state = Idle;
    }
}

} // namespace detail

} // namespace r120::devdb
