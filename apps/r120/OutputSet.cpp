#include "apps/r120/OutputSet.h"

#include <QDir>
#include <csignal>
#include <deque>

namespace r120::app {

using native::Path;

namespace {

OutputSet::StepHook stepHook = nullptr;

// The set being written, for the interruption cleanup (one per process).
OutputSet::Private *active = nullptr;

// Where a written file is: the state the cleanup acts on. Each change
// happens under an InterruptGuard together with the step it notes.
enum Where : int {
    Nowhere, // nothing on disk yet
    Temporary, // the temporary file exists (complete or not)
    OldAside, // the old file is at `backup`, the new one still temporary
    MovedIn, // the new file is in place; the old one, if any, at `backup`
    Finished, // in place, old file deleted
};

struct Entry
{
    Path temporary;
    Path target;
    Path backup; // empty when there was no old file
    bool work = false; // a work file, never moved in
    unsigned oldPermissions = 0;
    bool hadOld = false;
    volatile std::sig_atomic_t where = Nowhere;
};

// A target as planned: what the user typed and where it resolves to.
struct Target
{
    QString option;
    Path given;
    bool folder = false;
    QStringList names; // for a folder option
    QString anySuffix;
    // Resolved: the nearest folder that exists (canonical), its identity,
    // and the folders still to make below it, outermost first.
    Path base;
    native::FileId baseId;
    std::vector<Path> missing;
};

// A file a target names, resolved: a folder (base + missing) and a name.
struct Resolved
{
    const Target *target = nullptr;
    Path base;
    native::FileId baseId;
    std::vector<Path> missing;
    Path name; // empty: any name ending with target->anySuffix
    QString shown; // as messages show it
};

QString shown(const Path &path)
{
    return QDir::toNativeSeparators(native::toText(path));
}

bool sameFolder(const Resolved &a, const Resolved &b)
{
    if (a.baseId != b.baseId || a.missing.size() != b.missing.size())
        return false;
    for (size_t i = 0; i < a.missing.size(); ++i) {
        if (!native::sameName(a.missing[i], b.missing[i]))
            return false;
    }
    return true;
}

bool endsWith(const Path &name, const Path &suffix)
{
    return name.size() >= suffix.size()
        && native::sameName(name.substr(name.size() - suffix.size()), suffix);
}

// Whether two resolved files can be the same directory entry.
bool clash(const Resolved &a, const Resolved &b)
{
    if (!sameFolder(a, b))
        return false;
    if (a.name.empty() && b.name.empty())
        return false; // two folders receiving chamber files: names decided together
    if (a.name.empty())
        return endsWith(b.name, native::fromText(a.target->anySuffix));
    if (b.name.empty())
        return endsWith(a.name, native::fromText(b.target->anySuffix));
    return native::sameName(a.name, b.name);
}

Path joinAll(const Path &base, const std::vector<Path> &names)
{
    Path out = base;
    for (const Path &n : names)
        out = native::join(out, n);
    return out;
}

} // namespace

struct OutputSet::Private
{
    std::vector<Target> targets;
    std::vector<std::pair<QString, Path>> protectedFiles;
    std::vector<Resolved> planned; // every file known before the run
    bool checked = false;
    // The journal the cleanup reads; grows only under an InterruptGuard.
    std::deque<Entry> entries;
    std::vector<Path> madeFolders;
    volatile std::sig_atomic_t committed = 0;

    // Runs one file operation, failing it when the test hook says so.
    template<typename Call> bool step(const char *operation, native::Error *error, Call call)
    {
        if (stepHook && stepHook(operation)) {
            error->code = EIO;
            error->text = QStringLiteral("falha simulada (%1)").arg(QLatin1String(operation));
            return false;
        }
        return call();
    }

    [[noreturn]] void fail(const QString &what, const native::Error &error, int code = 1)
    {
        const QString undone = undo();
        throw OutputError {QStringLiteral("%1: %2%3").arg(what, error.text, undone), code};
    }

    void resolveFolder(Target &t, const Path &folder);
    Resolved resolveFile(const Target &t, const Path &path);
    void checkNames(const Resolved &r);
    // A new temporary file in the target's folder, open.
    Entry &newTemporary(const Target &t, const Path &target, const QString &name,
                        native::Handle *handle);
    QString writeFile(const Target &t, const Path &target, const QString &shownName,
                      const QByteArray &bytes);
    // Puts back everything; the files it could not put back, as a text
    // to add to a message.
    QString undo();
    // The interruption cleanup's part: only calls safe in a signal handler.
    void undoForInterruption();
};

namespace {

void cleanUpActive()
{
    if (active)
        active->undoForInterruption();
}

} // namespace

OutputSet::OutputSet()
    : d(std::make_unique<Private>())
{
}

OutputSet::~OutputSet()
{
    if (!d->committed)
        d->undo();
    const native::InterruptGuard guard;
    if (active == d.get()) {
        native::removeInterruptCleanup();
        active = nullptr;
    }
}

void OutputSet::setStepHook(StepHook hook)
{
    stepHook = hook;
}

int OutputSet::addFile(const QString &option, const Path &path)
{
    Target t;
    t.option = option;
    t.given = path;
    d->targets.push_back(std::move(t));
    return static_cast<int>(d->targets.size()) - 1;
}

int OutputSet::addFolder(const QString &option, const Path &path, const QStringList &names,
                         const QString &anySuffix)
{
    Target t;
    t.option = option;
    t.given = path;
    t.folder = true;
    t.names = names;
    t.anySuffix = anySuffix;
    d->targets.push_back(std::move(t));
    return static_cast<int>(d->targets.size()) - 1;
}

void OutputSet::protect(const QString &what, const Path &file)
{
    d->protectedFiles.emplace_back(what, file);
}

// The nearest folder of `folder` that exists, canonical, and the names
// still missing below it. A missing name that is a link is followed.
void OutputSet::Private::resolveFolder(Target &t, const Path &folder)
{
    std::vector<Path> missing;
    Path at = folder.empty() ? Path(1, native::Char('.')) : folder;
    for (int links = 0;;) {
        native::Status st;
        native::Error error;
        if (!native::status(at, &st, &error))
            throw OutputError {QStringLiteral("--%1: não foi possível ler %2: %3")
                                   .arg(t.option, shown(at), error.text),
                               1};
        if (st.kind == native::Kind::Folder) {
            if (!native::canonicalFolder(at, &t.base, &error))
                throw OutputError {QStringLiteral("--%1: não foi possível ler %2: %3")
                                       .arg(t.option, shown(at), error.text),
                                   1};
            t.baseId = st.id;
            break;
        }
        if (st.kind != native::Kind::Missing)
            throw OutputError {QStringLiteral("--%1: %2 não é uma pasta").arg(t.option, shown(at)),
                               2};
        Path link;
        if (native::linkTarget(at, &link)) {
            if (++links > 40)
                throw OutputError {
                    QStringLiteral("--%1: links demais em %2").arg(t.option, shown(folder)), 2};
            at = link; // a link to a folder still to be made
            continue;
        }
        const Path name = native::nameOf(at);
        const Path up = native::folderOf(at);
        if (up == at || name.empty())
            throw OutputError {
                QStringLiteral("--%1: a pasta %2 não existe").arg(t.option, shown(folder)), 2};
        missing.insert(missing.begin(), name);
        at = up;
    }
    // "." and ".." among the missing names: a ".." leaves one of them.
    t.missing.clear();
    for (const Path &n : missing) {
        if (n == Path(1, native::Char('.')))
            continue;
        if (n == Path(2, native::Char('.'))) {
            if (t.missing.empty())
                throw OutputError {
                    QStringLiteral("--%1: caminho inválido: %2").arg(t.option, shown(folder)), 2};
            t.missing.pop_back();
            continue;
        }
        t.missing.push_back(n);
    }
}

// A file named by `path` for target `t`: links followed to the file they
// reach (whose folder may still be missing).
Resolved OutputSet::Private::resolveFile(const Target &t, const Path &path)
{
    Path at = path;
    Path link;
    int links = 0;
    while (native::linkTarget(at, &link)) {
        if (++links > 40)
            throw OutputError {
                QStringLiteral("--%1: links demais em %2").arg(t.option, shown(path)), 2};
        at = link;
    }
    Target folder = t;
    resolveFolder(folder, native::folderOf(at));
    Resolved r;
    r.target = &t;
    r.base = folder.base;
    r.baseId = folder.baseId;
    r.missing = folder.missing;
    r.name = native::nameOf(at);
    r.shown = shown(path);
    checkNames(r);
    native::Status st;
    native::Error error;
    const Path full = native::join(joinAll(r.base, r.missing), r.name);
    if (!native::status(full, &st, &error))
        throw OutputError {
            QStringLiteral("--%1: não foi possível ler %2: %3").arg(t.option, r.shown, error.text),
            1};
    if (st.kind == native::Kind::Folder)
        throw OutputError {
            QStringLiteral("--%1: %2 é uma pasta; informe um arquivo").arg(t.option, r.shown), 2};
    if (st.kind == native::Kind::Other)
        throw OutputError {QStringLiteral("--%1: %2 não é um arquivo comum").arg(t.option, r.shown),
                           2};
    return r;
}

void OutputSet::Private::checkNames(const Resolved &r)
{
    Path folder = r.base;
    std::vector<Path> names = r.missing;
    if (!r.name.empty())
        names.push_back(r.name);
    for (const Path &n : names) {
        const QString why = native::invalidName(r.base, n);
        if (!why.isEmpty())
            throw OutputError {
                QStringLiteral("--%1: nome inválido em %2: %3").arg(r.target->option, r.shown, why),
                2};
        folder = native::join(folder, n);
    }
    // Room for a chamber's name too, and for the temporary names.
    const QString why = native::invalidPath(native::join(folder, Path(40, native::Char('x'))));
    if (!why.isEmpty())
        throw OutputError {QStringLiteral("--%1: caminho longo demais: %2 (%3)")
                               .arg(r.target->option, r.shown, why),
                           2};
}

void OutputSet::check()
{
    d->planned.clear();
    for (Target &t : d->targets) {
        if (t.folder) {
            d->resolveFolder(t, t.given);
            Resolved any;
            any.target = &t;
            any.base = t.base;
            any.baseId = t.baseId;
            any.missing = t.missing;
            any.shown
                = shown(native::join(t.given, native::fromText(QStringLiteral("*") + t.anySuffix)));
            const Path folder = joinAll(t.base, t.missing);
            for (const QString &name : t.names)
                d->planned.push_back(
                    d->resolveFile(t, native::join(folder, native::fromText(name))));
            d->checkNames(any);
            if (!t.anySuffix.isEmpty())
                d->planned.push_back(any);
        } else {
            d->planned.push_back(d->resolveFile(t, t.given));
            const Resolved &r = d->planned.back();
            Target &resolved = t;
            resolved.base = r.base;
            resolved.baseId = r.baseId;
            resolved.missing = r.missing;
        }
    }
    for (const Resolved &r : d->planned) {
        if (!r.name.empty())
            d->checkNames(r);
    }
    for (size_t i = 0; i < d->planned.size(); ++i) {
        for (size_t j = i + 1; j < d->planned.size(); ++j) {
            const Resolved &a = d->planned[i];
            const Resolved &b = d->planned[j];
            if (!clash(a, b))
                continue;
            const Resolved &any = a.name.empty() ? a : b;
            const Resolved &file = a.name.empty() ? b : a;
            if (a.name.empty() || b.name.empty())
                throw OutputError {QStringLiteral("--%1 e --%2: %3 fica na pasta onde --%2 grava "
                                                  "um arquivo por câmara (*%4)")
                                       .arg(file.target->option, any.target->option, file.shown,
                                            any.target->anySuffix),
                                   2};
            if (a.target == b.target)
                continue; // one option's own names never repeat
            throw OutputError {QStringLiteral("--%1 e --%2 indicam o mesmo arquivo: %3")
                                   .arg(a.target->option, b.target->option, a.shown),
                               2};
        }
    }
    // The run never writes over the files it reads.
    for (const auto &[what, path] : d->protectedFiles) {
        native::Status st;
        native::Error error;
        if (!native::status(path, &st, &error) || st.kind != native::Kind::File)
            continue;
        Target owner;
        owner.option = what;
        Resolved file = d->resolveFile(owner, path);
        file.target = nullptr;
        for (const Resolved &r : d->planned) {
            file.target = r.target; // for the suffix of a folder option
            if (clash(r, file))
                throw OutputError {
                    QStringLiteral("--%1 indica um arquivo do banco de dados "
                                   "(%2): %3")
                        .arg(r.target->option, what, r.name.empty() ? shown(path) : r.shown),
                    2};
        }
    }
    // Each folder that will hold a temporary takes a file.
    std::vector<native::FileId> tried;
    for (const Target &t : d->targets) {
        if (std::find(tried.begin(), tried.end(), t.baseId) != tried.end())
            continue;
        tried.push_back(t.baseId);
        const Path probe = native::join(t.base, native::temporaryName(".part"));
        native::Handle h = native::noHandle;
        native::Error error;
        bool created = false;
        {
            const native::InterruptGuard guard;
            created
                = d->step("probe", &error, [&] { return native::createNew(probe, &h, &error); });
            if (created) {
                native::close(h, nullptr);
                native::remove(probe, nullptr);
            }
        }
        if (!created)
            throw OutputError {QStringLiteral("--%1: não foi possível gravar na pasta %2: %3")
                                   .arg(t.option, shown(t.base), error.text),
                               1};
    }
    d->checked = true;
}

Entry &OutputSet::Private::newTemporary(const Target &t, const Path &target, const QString &name,
                                        native::Handle *handle)
{
    if (!active) {
        const native::InterruptGuard guard;
        active = this;
        native::installInterruptCleanup(cleanUpActive);
    }
    Q_ASSERT(active == this);
    native::Error error;
    for (int attempt = 0;; ++attempt) {
        const Path temporary = native::join(t.base, native::temporaryName(".part"));
        const native::InterruptGuard guard;
        if (step("open", &error, [&] { return native::createNew(temporary, handle, &error); })) {
            Entry &e = entries.emplace_back();
            e.temporary = temporary;
            e.target = target;
            e.where = Temporary;
            return e;
        }
        if (!native::alreadyExists(error) || attempt > 10)
            fail(QStringLiteral("não foi possível gravar %1").arg(name), error);
    }
}

QString OutputSet::Private::writeFile(const Target &t, const Path &target, const QString &shownName,
                                      const QByteArray &bytes)
{
    Q_ASSERT(checked && !committed);
    // The same name twice (two chambers with one code) would lose a file.
    for (const Entry &e : entries) {
        if (!e.work && native::sameName(e.target, target))
            throw OutputError {QStringLiteral("--%1: o arquivo %2 seria gravado duas vezes")
                                   .arg(t.option, shownName),
                               1};
    }
    native::Status old;
    native::Error error;
    if (!native::status(target, &old, &error))
        fail(QStringLiteral("não foi possível ler %1").arg(shownName), error);
    if (old.kind == native::Kind::Folder || old.kind == native::Kind::Other)
        throw OutputError {
            QStringLiteral("--%1: %2 não é um arquivo comum").arg(t.option, shownName), 2};
    native::Handle h = native::noHandle;
    Entry &e = newTemporary(t, target, shownName, &h);
    e.hadOld = old.kind == native::Kind::File;
    e.oldPermissions = old.permissions;
    auto closeAndFail = [&](const QString &what) {
        native::close(h, nullptr);
        fail(what, error);
    };
    if (!step("write", &error, [&] {
            return native::write(h, bytes.constData(), static_cast<size_t>(bytes.size()), &error);
        }))
        closeAndFail(QStringLiteral("não foi possível gravar %1").arg(shownName));
    // A replaced file keeps its read and write bits, nothing else; a new
    // one has what the umask gives.
    if (e.hadOld && !step("permissions", &error, [&] {
            return native::setPermissions(h, e.oldPermissions & 0666, &error);
        }))
        closeAndFail(QStringLiteral("não foi possível gravar %1").arg(shownName));
    if (!step("flush", &error, [&] { return native::flush(h, &error); }))
        closeAndFail(QStringLiteral("não foi possível gravar %1").arg(shownName));
    if (!step("close", &error, [&] { return native::close(h, &error); }))
        fail(QStringLiteral("não foi possível gravar %1").arg(shownName), error);
    return shownName;
}

QString OutputSet::write(int target, const QByteArray &bytes)
{
    const Target &t = d->targets.at(static_cast<size_t>(target));
    Q_ASSERT(!t.folder);
    const Resolved &r = *std::find_if(d->planned.begin(), d->planned.end(),
                                      [&](const Resolved &p) { return p.target == &t; });
    return d->writeFile(t, native::join(joinAll(r.base, r.missing), r.name), r.shown, bytes);
}

QString OutputSet::write(int target, const QString &name, const QByteArray &bytes)
{
    const Target &t = d->targets.at(static_cast<size_t>(target));
    Q_ASSERT(t.folder);
    const Path fileName = native::fromText(name);
    const Path shownPath = native::join(t.given, fileName);
    // A name learnt only now: resolved and compared as the planned ones were.
    const Resolved r = d->resolveFile(t, native::join(joinAll(t.base, t.missing), fileName));
    d->checkNames(r);
    for (const Resolved &p : d->planned) {
        if (p.target != &t && !p.name.empty() && clash(p, r))
            throw OutputError {QStringLiteral("--%1 e --%2 indicam o mesmo arquivo: %3")
                                   .arg(t.option, p.target->option, shown(shownPath)),
                               2};
    }
    return d->writeFile(t, native::join(joinAll(r.base, r.missing), r.name), shown(shownPath),
                        bytes);
}

Path OutputSet::workFile(int target)
{
    const Target &t = d->targets.at(static_cast<size_t>(target));
    native::Handle h = native::noHandle;
    Entry &e = d->newTemporary(t, Path(), shown(t.given), &h);
    e.work = true;
    native::Error error;
    if (!d->step("close", &error, [&] { return native::close(h, &error); }))
        d->fail(QStringLiteral("não foi possível gravar %1").arg(shown(e.temporary)), error);
    return e.temporary;
}

void OutputSet::discardWork(const Path &file)
{
    for (Entry &e : d->entries) {
        if (e.work && e.temporary == file && e.where == Temporary) {
            native::Error error;
            const native::InterruptGuard guard;
            if (d->step("remove-work", &error, [&] { return native::remove(file, &error); }))
                e.where = Nowhere;
            else
                d->fail(QStringLiteral("não foi possível apagar %1").arg(shown(file)), error);
        }
    }
}

void OutputSet::commit(QStringList *warnings)
{
    Q_ASSERT(d->checked && !d->committed);
    native::Error error;
    // The folders the files go to, outermost first.
    for (const Entry &e : d->entries) {
        if (e.work)
            continue;
        std::vector<Path> chain;
        for (Path at = native::folderOf(e.target);; at = native::folderOf(at)) {
            native::Status st;
            if (!native::status(at, &st, &error))
                d->fail(QStringLiteral("não foi possível ler %1").arg(shown(at)), error);
            if (st.kind != native::Kind::Missing)
                break;
            chain.insert(chain.begin(), at);
        }
        for (const Path &folder : chain) {
            const native::InterruptGuard guard;
            if (!d->step("mkdir", &error, [&] { return native::makeFolder(folder, &error); }))
                d->fail(QStringLiteral("não foi possível criar a pasta %1").arg(shown(folder)),
                        error);
            d->madeFolders.push_back(folder);
        }
    }
    for (Entry &e : d->entries) {
        if (e.work || e.where != Temporary)
            continue;
        if (e.hadOld) {
            const Path backup
                = native::join(native::folderOf(e.target), native::temporaryName(".old"));
            const native::InterruptGuard guard;
            if (!d->step("backup", &error,
                         [&] { return native::rename(e.target, backup, &error); })) {
                // Gone meanwhile: nothing to keep aside.
                native::Status st;
                if (native::status(e.target, &st, nullptr) && st.kind == native::Kind::Missing)
                    e.hadOld = false;
                else
                    d->fail(QStringLiteral("não foi possível guardar o arquivo anterior %1")
                                .arg(shown(e.target)),
                            error);
            } else {
                e.backup = backup;
                e.where = OldAside;
            }
        }
        const native::InterruptGuard guard;
        if (!d->step("move", &error, [&] { return native::rename(e.temporary, e.target, &error); }))
            d->fail(QStringLiteral("não foi possível gravar %1").arg(shown(e.target)), error);
        e.where = MovedIn;
    }
    // The moves reach the disk before the run counts as done; a folder that
    // cannot confirm them puts everything back.
    std::vector<Path> folders;
    for (const Entry &e : d->entries) {
        const Path folder = native::folderOf(e.target);
        if (e.where == MovedIn
            && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const Path &folder : folders) {
        if (!d->step("sync-folder", &error, [&] { return native::syncFolder(folder, &error); }))
            d->fail(QStringLiteral("não foi possível gravar na pasta %1").arg(shown(folder)),
                    error);
    }
    // Every file is new now: the old ones go. A deletion that fails is
    // tried once more at the end (a virus scanner may hold the file a
    // moment); one that fails again is left, named in a warning.
    {
        const native::InterruptGuard guard;
        d->committed = 1;
    }
    for (int round = 0; round < 2; ++round) {
        for (Entry &e : d->entries) {
            if (e.where != MovedIn)
                continue;
            if (!e.backup.empty()) {
                const native::InterruptGuard guard;
                if (!d->step("remove-old", &error,
                             [&] { return native::remove(e.backup, &error); })) {
                    if (round == 0)
                        continue;
                    *warnings << QStringLiteral("não foi possível apagar a cópia anterior %1 (%2): "
                                                "apague-a")
                                     .arg(shown(e.backup), error.text);
                }
                e.backup.clear();
            }
            e.where = Finished;
        }
    }
    const native::InterruptGuard guard;
    if (active == d.get()) {
        native::removeInterruptCleanup();
        active = nullptr;
    }
}

QString OutputSet::Private::undo()
{
    QStringList lost;
    const native::InterruptGuard guard;
    if (committed)
        return QString();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Entry &e = *it;
        native::Error error;
        switch (e.where) {
        case Nowhere:
        case Finished:
            break;
        case Temporary:
            native::remove(e.temporary, &error);
            break;
        case OldAside:
            if (!native::rename(e.backup, e.target, &error))
                lost << shown(e.backup);
            native::remove(e.temporary, &error);
            break;
        case MovedIn:
            if (!e.backup.empty() ? !native::rename(e.backup, e.target, &error)
                                  : !native::remove(e.target, &error))
                lost << shown(e.target);
            break;
        }
        e.where = Nowhere;
    }
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
        native::removeFolder(*it, nullptr);
    madeFolders.clear();
    if (lost.isEmpty())
        return QString();
    return QStringLiteral(" (e não foi possível restaurar %1)")
        .arg(lost.join(QStringLiteral(", ")));
}

void OutputSet::Private::undoForInterruption()
{
    // Runs in a signal handler (or the console handler's thread, the main
    // thread held at its next step): no allocation, no lock, no Qt.
    if (committed) {
        for (Entry &e : entries) {
            if (e.where == MovedIn && !e.backup.empty())
                native::remove(e.backup, nullptr);
        }
        return;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry &e = *it;
        switch (e.where) {
        case Temporary:
            native::remove(e.temporary, nullptr);
            break;
        case OldAside:
            native::rename(e.backup, e.target, nullptr);
            native::remove(e.temporary, nullptr);
            break;
        case MovedIn:
            if (!e.backup.empty())
                native::rename(e.backup, e.target, nullptr);
            else
                native::remove(e.target, nullptr);
            break;
        default:
            break;
        }
    }
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
        native::removeFolder(*it, nullptr);
}

} // namespace r120::app
