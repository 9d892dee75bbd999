#pragma once

#include "platform/db/Driver.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace r120::db::sqlite {

// What the Oracle-dialect rewrite needs to know of the server it imitates.
struct DialectContext
{
    // Qualified routine names in upper case ("KORVA.PKG_KORVA.GET_EMPRESA",
    // "KORVA.PERMISSAO_EMPRESA"). A call of one is rewritten to the SQL
    // function named by `sqlFunctionName`.
    QSet<QString> routines;
    // Tables that live elsewhere on the embedded engine, by upper-case
    // qualified name ("KORVA.CLAUSULA_IN" -> "temp.CLAUSULA_IN").
    QHash<QString, QString> tableRedirects;
    // SQL function f(text, column) that gives a text literal compared with a
    // column its meaning there, as the server's implicit conversion does (a
    // date text against a DATE column reads in the session's date format).
    // Empty: a text literal stays a text.
    QString comparedTextFunction;
};

// SQL function name under which the embedded engine registers a qualified
// routine: the parts joined by "__" ("KORVA__PKG_KORVA__GET_EMPRESA").
QString sqlFunctionName(const QString &qualifiedRoutine);

// The server side of the embedded development database: the schemas it
// expects, the routines it offers and the checks it makes when a session
// starts. The driver asks it after it attached the schema files and
// registered the Oracle functions; it raises DatabaseError to refuse.
class EmbeddedServer
{
public:
    virtual ~EmbeddedServer() = default;

    // Schema names whose files ("<NAME>.db") must exist in the folder.
    virtual QStringList schemas() const = 0;
    virtual const DialectContext &dialect() const = 0;
    // Login checks, per-session routines and private tables.
    virtual void startSession(sqlite3 *db, const ConnectSettings &settings) = 0;
    // Right before the session's connection closes (also when startSession
    // failed): release whatever the server keeps for it, prepared statements
    // first, so that the connection closes at once.
    virtual void endSession(sqlite3 *db) { (void)db; }
    // A statement the driver ran on `db` finished (every row read, or it
    // failed): what the routines remembered while it ran is dropped.
    virtual void statementEnded(sqlite3 *db) { (void)db; }
};

// The server every later sqlite: connection uses. Without one, the driver
// attaches every "*.db" file of the folder and checks no login.
void installEmbeddedServer(std::shared_ptr<EmbeddedServer> server);
std::shared_ptr<EmbeddedServer> installedEmbeddedServer();

} // namespace r120::db::sqlite
