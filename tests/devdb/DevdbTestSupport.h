/*
 * Opens a logged-in session on a database folder and runs single statements in it with named
 * parameters, while one helper bypasses the session and uses SQLite itself. The caller owns the
 * connection and keeps it alive while the query helpers use it.
 */
#pragma once

// Helpers shared by the devdb tests: sessions on a database folder through
// the data-access layer, and raw SQL on one schema file.

#include "devdb/server/KorvaServer.h"
#include "devdb/server/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace devdbtest {

// The settings must be in place before open(), which does the login. A refused login leaves as an
// exception, and the half-made connection is freed with it.
inline std::unique_ptr<r120::db::Connection> openSession(const QString &folder, const QString &user,
                                                         const QString &password)
{
    auto c = std::make_unique<r120::db::Connection>();
    c->setDatabase(QStringLiteral("sqlite:") + folder);
    c->setUserName(user);
    c->setPassword(password);
    c->open();
    return c;
}

// First column of the first row.
inline r120::db::Value scalar(r120::db::Connection &c, const QString &sql,
                              const QList<QPair<QString, r120::db::Value>> &params = {})
{
    r120::db::Query q(c);
    q.setSql(sql);
    for (const auto &p : params)
        q.paramByName(p.first).setValue(p.second);
    const r120::db::ResultSet rs = q.fetchAll();
    // No row and a stored NULL give the same result, so a caller cannot tell them apart.
    if (rs.rows.empty() || rs.rows.front().empty())
        return r120::db::Value::null();
    return rs.rows.front().front();
}

inline long long execute(r120::db::Connection &c, const QString &sql,
                         const QList<QPair<QString, r120::db::Value>> &params = {})
{
    r120::db::Query q(c);
    q.setSql(sql);
    for (const auto &p : params)
        q.paramByName(p.first).setValue(p.second);
    return q.execute();
}

// Runs SQL straight on one schema file, outside any session.
inline bool execOnFile(const QString &folder, const QString &schema, const QString &sql)
{
    sqlite3 *db = nullptr;
    const QByteArray path = r120::devdb::Schema::filePath(folder, schema).toUtf8();
    // Without SQLITE_OPEN_CREATE a mistyped schema name is an error and not a new, empty file.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        qWarning("cannot open %s", path.constData());
        // SQLite may hand out a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return false;
    }
    char *error = nullptr;
    const bool ok
        = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning("%s: %s", qPrintable(sql.left(200)), error);
    // Freeing a null pointer does nothing, so this also fits the case without an error.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

} // namespace devdbtest
