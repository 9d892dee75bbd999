#pragma once

#include "devdb/Accounts.h"
#include "devdb/KorvaServer.h"
#include "devdb/Schema.h"
#include "support/TempDatabase.h"

// An empty development database with one user and the role, served by the
// development server: the smallest database a session can open.
class DevDatabase : public TempDatabase
{
public:
    static constexpr const char *User = "TESTE";
    static constexpr const char *Password = "senha-teste";
    static constexpr const char *RolePassword = "papel_teste";

    DevDatabase()
    {
        r120::devdb::KorvaServer::install();
        r120::devdb::Schema::createEmpty(path());
        r120::devdb::Accounts::setUser(path(), QLatin1String(User), QLatin1String(Password),
                                       {1, 2});
        r120::devdb::Accounts::setRolePassword(path(), QStringLiteral("KORVA_USER"),
                                               QLatin1String(RolePassword));
    }
};
