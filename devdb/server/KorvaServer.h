#pragma once

#include "platform/db/sqlite/EmbeddedServer.h"

#include <functional>
#include <map>
#include <mutex>

namespace r120::devdb {

// The suite's Oracle server as the embedded engine imitates it: the five
// schema files, the login check against KORVA's accounts, the role, the
// session's company, company permissions, the per-session filter-key table
// and the destination rule.
//
// Per session (per connection) it keeps: the user, the enabled role,
// whether the national-language procedure ran, and the company set by
// SET_EMPRESA. The SQL function DEVDB_SESSION('USER' | 'ROLE' | 'NLS' |
// 'EMPRESA') reads that state back, for tests and diagnostics.
class KorvaServer : public db::sqlite::EmbeddedServer
{
public:
    static constexpr const char *RoleName = "KORVA_USER";

    KorvaServer();

    QStringList schemas() const override;
    const db::sqlite::DialectContext &dialect() const override;
    // Refuses an unknown user or a wrong or empty password with ORA-01017
    // (DatabaseError, Authentication).
    void startSession(sqlite3 *db, const db::ConnectSettings &settings) override;
    // Finalizes the session's prepared statements so its files close at once.
    void endSession(sqlite3 *db) override;
    // Drops what the destination rule remembered while the statement ran.
    void statementEnded(sqlite3 *db) override;

    // Makes a KorvaServer the embedded engine's server.
    static void install();

private:
    db::sqlite::DialectContext m_dialect;
    std::mutex m_mutex;
    // What to release when each open session ends.
    std::map<sqlite3 *, std::function<void()>> m_sessionEnds;
    // What to forget when a statement of each open session ends.
    std::map<sqlite3 *, std::function<void()>> m_statementEnds;
};

} // namespace r120::devdb
