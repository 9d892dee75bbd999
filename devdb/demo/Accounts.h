#pragma once

#include "devdb/server/PasswordDigest.h"

#include <QList>
#include <QString>

struct sqlite3;

namespace r120::devdb {

// Accounts of the development server, kept in the KORVA schema: users with
// their password digests and companies, and password-protected roles.
// Names are stored in upper case, as the server keeps unquoted names.
class Accounts
{
public:
    // On an open connection whose main database is the KORVA file.
    static void setUser(sqlite3 *korva, const QString &user, const QString &fullName,
                        const PasswordDigest &password);
    static void setRole(sqlite3 *korva, const QString &role, const PasswordDigest &password);
    static void grantCompany(sqlite3 *korva, const QString &user, int company);

    // On the KORVA file of a database folder, with a fresh random salt.
    // The user's company list replaces the one it had. An empty password is
    // refused: the server never accepts one.
    static void setUser(const QString &folder, const QString &user, const QString &password,
                        const QList<int> &companies);
    static void setRolePassword(const QString &folder, const QString &role,
                                const QString &password);

    // The session set-up writes the role password into "SET ROLE ...
    // IDENTIFIED BY" as a quoted name, which cannot hold a double quote or a
    // control character.
    static bool isValidRolePassword(const QString &password);
};

} // namespace r120::devdb
