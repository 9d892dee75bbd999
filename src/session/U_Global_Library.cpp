/*
 * Keeps the library's two database connections and prepares their sessions. The constructor only
 * wires handlers and parameters; outside offline mode, opening either connection then sets the
 * role, the NLS parameters and the company, in that order. The second connection takes its
 * parameters from the main one just before it opens, so those must be in place by then. The
 * offline flag is read when a connection opens, so changing it leaves sessions already open as
 * they are.
 */
#include "session/U_Global_Library.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/ui/RegionalSettings.h"
#include "session/DailyLog.h"
#include "session/DeploymentSettings.h"
#include "session/ModulePaths.h"

#include <QDir>

namespace r120::session {

// The constructor does not set this pointer; the destructor clears it only if it still points to
// the object being destroyed.
TGlobal_Library *Global_Library = nullptr;

namespace {

const char *const setRoleCommand = "SET ROLE KORVA_USER IDENTIFIED BY ";
const char *const setNlsCommand = "BEGIN KORVA.SET_NLS_PARAMETERS; END;";
const char *const setEmpresaCommand = "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;";
const char *const defaultCompanyParam = "DEFAULT COMPANY";

// The role password must never reach a message, whatever the driver puts
// into its error text.
[[noreturn]] void rethrowWithout(const db::DatabaseError &e, const QString &secret)
{
    QString message = e.message();
    // An empty text is contained in any message, so it is ruled out before the search.
    if (!secret.isEmpty() && message.contains(secret))
        message.replace(secret, QStringLiteral("***"));
    // Category and code pass on unchanged, so handlers that test them see the same error.
    throw db::DatabaseError(e.category(), e.code(), message);
}

} // namespace

TGlobal_Library::TGlobal_Library(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("Global_Library"));

    DBXConnection.setConnectionName(QStringLiteral("OracleConnection"));
    DBXConnection.setParams({QStringLiteral("DriverID=Ora")});
    DBXConnection.setTypeMap(db::plantTypeMap());
    DBXConnection.setAfterConnect([this](db::Connection &c) { DBXConnectionAfterConnect(c); });

    SQLconectionThreads.setConnectionName(QStringLiteral("OracleConnection"));
    // Placeholders for database, user and password: the before-connect
    // step always replaces them.
    SQLconectionThreads.setParams({
        QStringLiteral("DriverName=Oracle"),
        QStringLiteral("Database=<database>"),
        QStringLiteral("User_Name=<user>"),
        QStringLiteral("Password=<password>"),
        QStringLiteral("RowsetSize=20"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("Oracle TransIsolation=ReadCommited"),
        QStringLiteral("OS Authentication=False"),
        QStringLiteral("Multiple Transaction=False"),
        QStringLiteral("Trim Char=False"),
    });
    SQLconectionThreads.setBeforeConnect(
        [this](db::Connection &c) { SQLconectionThreadsBeforeConnect(c); });
    // Should something open it, its session gets the same set-up.
    SQLconectionThreads.setAfterConnect(
        [this](db::Connection &c) { DBXConnectionAfterConnect(c); });

    FormCreate(this);
}

TGlobal_Library::~TGlobal_Library()
{
    // Both connections close before the pointer is cleared, so code that runs during the closing
    // still finds the instance.
    SQLconectionThreads.close();
    DBXConnection.close();
    if (Global_Library == this)
        Global_Library = nullptr;
}

void TGlobal_Library::FormCreate(QObject *)
{
    SQLconectionThreads.close();
}

double TGlobal_Library::defaultCompany(const db::Connection &connection)
{
    double company = 0;
    // Returns an explicit 0 on failure, so it does not matter what a failed conversion leaves in
    // the variable.
    if (!ui::RegionalSettings::textToFloat(connection.param(QLatin1String(defaultCompanyParam)),
                                           &company))
        return 0;
    return company;
}

void TGlobal_Library::DBXConnectionAfterConnect(db::Connection &Sender)
{
    // An offline session keeps what the server gave it at login; none of the three statements
    // below is sent.
    if (FePDVOFFLine)
        return;
    // Runs on the connection that has just opened, not on DBXConnection by name, because both
    // connections share this handler.
    db::Query query(Sender);

    // The password travels as a quoted name, so that no character of it can
    // change what the command does; a quoted name cannot hold a quote.
    const QString rolePassword = DeploymentSettings::current().rolePassword;
    if (rolePassword.isEmpty()) {
        // Sent as it is, the server would only refuse a zero-length name.
        throw db::DatabaseError(db::ErrorCategory::Authentication, 1979,
                                QStringLiteral("[R120] A senha do papel KORVA_USER não está "
                                               "configurada: defina R120_ROLE_PASSWORD no "
                                               "ambiente ou no arquivo r120.conf ao lado da "
                                               "biblioteca"));
    }
    // Checks before anything is sent: a password such as x"y raises here, since its quote would
    // end the name early.
    for (const QChar c : rolePassword) {
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control) {
            throw db::DatabaseError(db::ErrorCategory::Authentication, 1979,
                                    QStringLiteral("[R120] A senha do papel KORVA_USER "
                                                   "configurada contém aspas ou caracteres de "
                                                   "controle e não pode ser usada"));
        }
    }
    // A password x y;z is sent as "x y;z", one name with its blank and semicolon. In Oracle, SET
    // ROLE also turns off the session's roles that it does not name.
    query.setSql(QLatin1String(setRoleCommand) + QLatin1Char('"') + rolePassword
                 + QLatin1Char('"'));
    // Only this statement carries the password in its text, so only its errors are rewritten. A
    // failure leaves the handler, and the NLS and company steps do not run.
    try {
        query.execute();
    } catch (const db::DatabaseError &e) {
        rethrowWithout(e, rolePassword);
    }

    query.setSql(QLatin1String(setNlsCommand));
    query.execute();

    query.setSql(QLatin1String(setEmpresaCommand));
    // The code comes from the connection's parameters, so a reconnect returns to DEFAULT COMPANY
    // even if SetEmpresa() had chosen another.
    query.paramByName(QStringLiteral("empresa")).setAsFloat(defaultCompany(Sender));
    query.execute();
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect(db::Connection &Sender)
{
    // The offline branch sets parameters one by one and leaves the rest of the list, such as
    // RowsetSize=20, as it was; the other branch replaces the whole list with the main
    // connection's.
    if (FePDVOFFLine) {
        const DeploymentSettings deployment = DeploymentSettings::current();
        Sender.setParam(QStringLiteral("DriverName"), QStringLiteral("Oracle (Core Lab)"));
        Sender.setParam(QStringLiteral("ConnectionName"), QStringLiteral("Oracle (Core Lab)"));
        Sender.setParam(QStringLiteral("LibraryName"), QStringLiteral("dbexpoda.dll"));
        Sender.setParam(QStringLiteral("GetDriverFunc"), QStringLiteral("getSQLDriverORA"));
        Sender.setParam(QStringLiteral("DATABASE"),
                        DBXConnection.param(QStringLiteral("DATABASE")));
        Sender.setParam(QStringLiteral("USER_NAME"), deployment.offlineUser);
        Sender.setParam(QStringLiteral("PASSWORD"), deployment.offlinePassword);
        Sender.setParam(QLatin1String(defaultCompanyParam),
                        DBXConnection.param(QLatin1String(defaultCompanyParam)));
    } else {
        Sender.setParams(DBXConnection.params());
    }
    // Comes after both branches, because setParams() above would drop a value set earlier.
    Sender.setParam(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

// Makes the same call as the session set-up, but on the main connection only, and does not store
// the code in its parameters.
void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(DBXConnection);
    query.setSql(QLatin1String(setEmpresaCommand));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execute();
}

QString TGlobal_Library::logFolder()
{
    return QDir(ModulePaths::hostExecutableFolder()).filePath(QStringLiteral("LogPDV"));
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    // Each message gets its own DailyLog, so nothing about the log is kept between calls.
    DailyLog(logFolder()).write(msg, Nome);
}

} // namespace r120::session
