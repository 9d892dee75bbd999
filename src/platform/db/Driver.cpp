#include "platform/db/Driver.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/odbc/OdbcDriver.h"
#include "platform/db/sqlite/SqliteDriver.h"

#include <QRegularExpression>

namespace r120::db {

std::unique_ptr<DriverSession> openDriverSession(const ConnectSettings &settings)
{
    const QString &database = settings.database;
    if (database.isEmpty()) {
        throw DatabaseError(
            ErrorCategory::Connection, 12154,
            DatabaseError::oracleText(12154,
                                      QStringLiteral("TNS:could not resolve the "
                                                     "connect identifier specified")));
    }
    // "word:" starts a driver prefix; "host:1521/service" is an Oracle
    // identifier, whose colon is followed by a port number.
    static const QRegularExpression prefix(QStringLiteral("^([A-Za-z][A-Za-z0-9_+-]*):(?!\\d)"));
    const QRegularExpressionMatch m = prefix.match(database);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        const QString rest = database.mid(m.capturedLength(0));
        if (name == QLatin1String("sqlite"))
            return sqlite::openSession(rest, settings);
        if (name == QLatin1String("odbc"))
            return odbc::openSession(
                odbc::connectString(rest, settings.userName, settings.password),
                settings.loginTimeout);
        if (!database.contains(QLatin1Char('='))) {
            throw DatabaseError(ErrorCategory::Connection, 0,
                                QStringLiteral("[R120] Unknown database driver prefix '%1:' in the "
                                               "database setting (use sqlite:FOLDER, odbc:CONNECT "
                                               "STRING or an Oracle connect identifier)")
                                    .arg(m.captured(1)));
        }
    }
    return odbc::openSession(odbc::connectString(database, settings.userName, settings.password),
                             settings.loginTimeout);
}

} // namespace r120::db
