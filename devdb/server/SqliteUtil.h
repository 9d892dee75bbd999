#pragma once

#include "platform/db/sqlite/SqliteHelpers.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>

// Small helpers over the SQLite C API shared by the server routines and the
// demo generator. Every failure becomes an r120::db::DatabaseError.
namespace r120::devdb::detail {

using db::sqlite::DbHandle;
using db::sqlite::StatementHandle;

[[noreturn]] void raise(sqlite3 *db, const QString &context);

// Opens one file as the main database (flags as sqlite3_open_v2).
DbHandle openFile(const QString &path, int flags);
void exec(sqlite3 *db, const QString &sql);

struct Null
{
};
struct NullableInt
{
    std::int64_t value;
    bool null;
};

// A prepared statement bound by position. `run(args...)` binds the
// arguments in order (Null{} or an empty optional for NULL), steps to the
// end and resets, which is the shape of every bulk insert.
class Statement
{
public:
    Statement(sqlite3 *db, const QByteArray &sql);

    sqlite3_stmt *get() const { return m_stmt.get(); }

    void bind(int index, Null);
    void bind(int index, int v) { bind(index, static_cast<std::int64_t>(v)); }
    void bind(int index, std::int64_t v);
    void bind(int index, double v);
    void bind(int index, const QString &v); // empty text binds NULL, as the server stores it
    void bind(int index, const char *v) { bind(index, QString::fromUtf8(v)); }
    void bind(int index, const QByteArray &blob); // empty binds NULL
    void bind(int index, NullableInt v)
    {
        if (v.null)
            bind(index, Null {});
        else
            bind(index, v.value);
    }
    template<typename T> void bind(int index, const std::optional<T> &v)
    {
        if (v)
            bind(index, *v);
        else
            bind(index, Null {});
    }

    template<typename... Args> void run(const Args &...args)
    {
        int index = 0;
        (bind(++index, args), ...);
        finish();
    }

    bool step(); // true while there is a row
    void reset();
    void finish(); // step to the end, then reset

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3 *m_db;
    StatementHandle m_stmt;
};

} // namespace r120::devdb::detail
