/*
 * Wraps opening, executing, binding and reading in SQLite so that a failing call ends in raise(),
 * which turns the connection's last error into a DatabaseError. A Statement is prepared once and
 * then reused: bind the positions, step through the rows, reset. Column reads apply to the row the
 * last step() stopped on.
 */
#include "devdb/server/SqliteUtil.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/ErrorCodes.h"

namespace r120::devdb::detail {

using r120::db::DatabaseError;

void raise(sqlite3 *db, const QString &context)
{
    // SQLite leaves a null handle when it cannot allocate the connection, so that case gets its
    // own message and code. The text is copied at once because later calls on the connection may
    // overwrite it.
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    const int rc = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    const db::SqliteFailure failure = db::sqliteFailure(rc, message);
    throw DatabaseError(failure.category, failure.oracleCode,
                        QStringLiteral("[R120][devdb] %1: %2").arg(context, message));
}

DbHandle openFile(const QString &path, int flags)
{
    db::sqlite::configureProcess();
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must still be closed,
    // so the handle takes ownership before rc is checked. It stays alive while raise() reads the
    // error.
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        raise(raw, QStringLiteral("cannot open '%1'").arg(path));
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

void exec(sqlite3 *db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // Runs every statement in the text, one after another, and stops at the first that fails. No
    // message pointer is passed because raise() reads the error from the connection.
    if (sqlite3_exec(db, utf8.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(db, QStringLiteral("statement failed"));
}

Statement::Statement(sqlite3 *db, const QByteArray &sql)
    : m_db(db)
{
    sqlite3_stmt *raw = nullptr;
    // Compiles only the first statement in sql; the end position of that statement is not asked
    // for.
    const int rc = sqlite3_prepare_v3(db, sql.constData(), sql.size(), 0, &raw, nullptr);
    m_stmt.reset(raw);
    if (rc != SQLITE_OK)
        raise(db, QStringLiteral("cannot prepare \"%1\"").arg(QString::fromUtf8(sql).simplified()));
}

void Statement::bind(int index, Null)
{
    if (sqlite3_bind_null(m_stmt.get(), index) != SQLITE_OK)
        raise(m_db, QStringLiteral("bind"));
}

void Statement::bind(int index, std::int64_t v)
{
    if (sqlite3_bind_int64(m_stmt.get(), index, v) != SQLITE_OK)
        raise(m_db, QStringLiteral("bind"));
}

void Statement::bind(int index, double v)
{
    if (sqlite3_bind_double(m_stmt.get(), index, v) != SQLITE_OK)
        raise(m_db, QStringLiteral("bind"));
}

void Statement::bind(int index, const QString &v)
{
    if (v.isEmpty()) {
        bind(index, Null {});
        return;
    }
    const QByteArray utf8 = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // method returns.
    if (sqlite3_bind_text(m_stmt.get(), index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT)
        != SQLITE_OK)
        raise(m_db, QStringLiteral("bind"));
}

void Statement::bind(int index, const QByteArray &blob)
{
    if (blob.isEmpty()) {
        bind(index, Null {});
        return;
    }
    if (sqlite3_bind_blob(m_stmt.get(), index, blob.constData(), blob.size(), SQLITE_TRANSIENT)
        != SQLITE_OK)
        raise(m_db, QStringLiteral("bind"));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString sql = QString::fromUtf8(sqlite3_sql(m_stmt.get())).simplified();
    // Ends the failed run so the statement can be used again; the bindings stay. SQLite reports
    // the step's error again on reset, so raise() still finds it.
    sqlite3_reset(m_stmt.get());
    raise(m_db, QStringLiteral("\"%1\" failed").arg(sql.left(120)));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
    // A reset alone keeps the old values. Clearing them makes a position left unbound in the next
    // run NULL instead of the previous row's value.
    sqlite3_clear_bindings(m_stmt.get());
}

void Statement::finish()
{
    while (step()) { }
    reset();
}

bool Statement::isNull(int column) const
{
    // Ask this before reading the column: once a read has converted the value, SQLite no longer
    // defines the reported type.
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt.get(), column);
}

QString Statement::text(int column) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), column));
    // The byte count is taken after the text call, which may convert the value to UTF-8 and change
    // its length.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt.get(), column)) : QString();
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt.get(), column));
    // SQLite returns a null pointer for a zero-length blob as well, so it reads the same as NULL.
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt.get(), column)) : QByteArray();
}

} // namespace r120::devdb::detail
