#pragma once

#include "platform/db/DatabaseError.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>
#include <new>
#include <sqlite3.h>

// The glue every user of the SQLite C API shares: the embedded driver, the
// Oracle functions it registers and the development server's routines.
namespace r120::db::sqlite {

// ---------------------------------------------------------------- process

// Called before every open. SQLite keeps memory statistics by default, and
// takes a process-wide lock for each of its allocations to do it; nothing
// here reads them. A sort larger than the main schema's cache goes to
// temporary files in runs of at least SortRunPages pages (the engine's own
// least is 250). The settings only take before SQLite's first use in the
// process: a process that started it earlier keeps its own settings.
inline void configureProcess() noexcept
{
    constexpr unsigned SortRunPages = 64;
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0)
        | sqlite3_config(SQLITE_CONFIG_PMASZ, SortRunPages);
    (void)configured;
}

// ---------------------------------------------------------------- handles

// Each handle is freed in exactly one place: its deleter.
struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// ---------------------------------------------------------------- arguments

// A function argument as text (numbers as SQLite writes them); a null
// string for NULL.
inline QString textArg(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

// ---------------------------------------------------------------- results

// Raises the server's error ORA-`code` with its text, as a function or
// routine that fails on the server would.
[[noreturn]] inline void oracleError(int code, const QString &text)
{
    throw DatabaseError(code, DatabaseError::oracleText(code, text));
}

// Fails the statement with `message`, which the driver reads back as the
// statement's error ("ORA-nnnnn: text" for a server error).
inline void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), utf8.size());
}

// ---------------------------------------------------------------- the guard

// Runs the body of a function or routine the engine calls through its C
// frames, which no exception may cross: whatever the body throws, a
// non-standard exception included, becomes the statement's error, and the
// statement fails instead of the process ending.
template<typename Body> void runGuarded(sqlite3_context *ctx, Body &&body) noexcept
{
    try {
        try {
            body();
        } catch (const DatabaseError &e) {
            resultError(ctx, e.message());
        } catch (const std::bad_alloc &) {
            sqlite3_result_error_nomem(ctx);
        } catch (const std::exception &e) {
            resultError(ctx, QString::fromUtf8(e.what()));
        } catch (...) {
            resultError(ctx, QStringLiteral("[R120][SQLite] unexpected failure in a routine"));
        }
    } catch (...) {
        // Even the error text could not be made.
        sqlite3_result_error_nomem(ctx);
    }
}

} // namespace r120::db::sqlite
