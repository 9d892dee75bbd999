#pragma once

#include "devdb/demo/Accounts.h"
#include "devdb/server/KorvaServer.h"
#include "devdb/server/Schema.h"
#include "support/TempDatabase.h"

#include <QList>
#include <QString>

// The account a DevDatabase is made with; by default the user TESTE with
// companies 1 and 2.
struct DevAccount
{
    static constexpr const char *User = "TESTE";
    static constexpr const char *Password = "senha-teste";
    static constexpr const char *RolePassword = "papel_teste";

    QString user = QLatin1String(User);
    QString password = QLatin1String(Password);
    QList<int> companies = {1, 2};
    QString rolePassword = QLatin1String(RolePassword);
};

// The second layer of the test databases: the empty development schema on a
// TempDatabase, one user and the role password, served by the development
// server. The smallest database a session can open; PlantFixture adds a
// plant on top.
class DevDatabase : public TempDatabase
{
public:
    static constexpr const char *User = DevAccount::User;
    static constexpr const char *Password = DevAccount::Password;
    static constexpr const char *RolePassword = DevAccount::RolePassword;

    // The account the database is made with.
    using Account = DevAccount;

    explicit DevDatabase(const Account &account = DevAccount())
        : m_account(account)
    {
        r120::devdb::KorvaServer::install();
        r120::devdb::Schema::createEmpty(path());
        r120::devdb::Accounts::setUser(path(), account.user, account.password, account.companies);
        r120::devdb::Accounts::setRolePassword(path(), r120::devdb::KorvaServer::RoleName,
                                               account.rolePassword);
    }

    const Account &account() const { return m_account; }

private:
    Account m_account;
};
