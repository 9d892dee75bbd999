/*
 * Stores user accounts, company grants and role passwords in the KORVA SQLite file. The overloads
 * that take a connection each run one statement on it and leave any transaction to the caller. The
 * overloads that take a folder check the password, open the file, make a salted digest and then
 * call the first group. Names are turned to upper case on each write, so lookups must use the same
 * form.
 */
#include "devdb/demo/Accounts.h"

#include "devdb/server/Schema.h"
#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace r120::devdb {

namespace {

// fillRange counts 32-bit words, not bytes: 16 / 4 = 4 words, which overwrite the whole
// uninitialized array.
QByteArray randomSalt()
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          salt.size() / static_cast<int>(sizeof(quint32)));
    return salt;
}

void refuseEmpty(const QString &password)
{
    if (password.isEmpty()) {
        throw db::DatabaseError(db::ErrorCategory::General, 0,
                                QStringLiteral("[R120][devdb] an empty password cannot be stored"));
    }
}

// Without SQLITE_OPEN_CREATE, SQLite does not make a missing file.
detail::DbHandle openKorva(const QString &folder)
{
    return detail::openFile(Schema::filePath(folder, QStringLiteral("KORVA")),
                            SQLITE_OPEN_READWRITE);
}

} // namespace

void Accounts::setUser(sqlite3 *korva, const QString &user, const QString &fullName,
                       const PasswordDigest &password)
{
    detail::Statement insert(korva,
                             "INSERT OR REPLACE INTO USUARIO (NOME_USUARIO, NOME_COMPLETO, "
                             "SALT, SENHA_HASH, ITERACOES) VALUES (?, ?, ?, ?, ?)");
    insert.run(user.toUpper(), fullName, password.salt, password.hash, password.iterations);
}

void Accounts::setRole(sqlite3 *korva, const QString &role, const PasswordDigest &password)
{
    detail::Statement insert(korva,
                             "INSERT OR REPLACE INTO PAPEL (NOME_PAPEL, SALT, SENHA_HASH, "
                             "ITERACOES) VALUES (?, ?, ?, ?)");
    insert.run(role.toUpper(), password.salt, password.hash, password.iterations);
}

// OR IGNORE skips a row that breaks a uniqueness constraint instead of raising an error.
void Accounts::grantCompany(sqlite3 *korva, const QString &user, int company)
{
    detail::Statement insert(korva,
                             "INSERT OR IGNORE INTO USUARIO_EMPRESA (NOME_USUARIO, "
                             "CODIGO_EMPRESA) VALUES (?, ?)");
    insert.run(user.toUpper(), company);
}

void Accounts::setUser(const QString &folder, const QString &user, const QString &password,
                       const QList<int> &companies)
{
    refuseEmpty(password);
    detail::DbHandle db = openKorva(folder);
    // The user row and the company list change together: SQLite rolls back a transaction still
    // open when its connection closes.
    detail::exec(db.get(), QStringLiteral("BEGIN"));
    setUser(db.get(), user, user.toUpper(), PasswordDigest::make(password, randomSalt()));
    // The inserts below only add rows, so companies absent from the new list must be deleted
    // first.
    detail::Statement clear(db.get(), "DELETE FROM USUARIO_EMPRESA WHERE NOME_USUARIO = ?");
    clear.run(user.toUpper());
    for (int company : companies)
        grantCompany(db.get(), user, company);
    detail::exec(db.get(), QStringLiteral("COMMIT"));
}

bool Accounts::isValidRolePassword(const QString &password)
{
    for (const QChar c : password) {
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return false;
    }
    return !password.isEmpty();
}

// The empty check runs first because isValidRolePassword also returns false for an empty password,
// which would give the wrong message.
void Accounts::setRolePassword(const QString &folder, const QString &role, const QString &password)
{
    refuseEmpty(password);
    if (!isValidRolePassword(password)) {
        throw db::DatabaseError(db::ErrorCategory::General, 0,
                                QStringLiteral("[R120][devdb] a role password cannot hold a double "
                                               "quote or a control character"));
    }
    detail::DbHandle db = openKorva(folder);
    setRole(db.get(), role, PasswordDigest::make(password, randomSalt()));
}

} // namespace r120::devdb
