/*
 * Builds the connect string for a database and finds the password inside one. connectString()
 * takes a string holding "=" as it is or makes one from a plain name, then adds user and password
 * only where their keys are absent. passwordOf() undoes the brace quoting applied here.
 */
#include "platform/db/odbc/OdbcDriver.h"

#include "platform/db/odbc/OdbcCommon_p.h"

#include <QRegularExpression>

namespace r120::db::odbc {

namespace {

// A closing brace inside the value is doubled: a}b becomes {a}}b}.
QString braced(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + out + QLatin1Char('}');
}

bool hasKey(const QString &connect, const QString &key)
{
    const QRegularExpression re(QStringLiteral("(^|;)\\s*%1\\s*=").arg(key),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(connect).hasMatch();
}

} // namespace

// The password of a connect string, so that no message repeats it.
QString passwordOf(const QString &connect)
{
    // The braced form is tried first, so a semicolon inside braces stays in the value:
    // PWD={a;b}}c} is captured whole and unquotes to a;b}c.
    static const QRegularExpression pwd(
        QStringLiteral("(?:^|;)\\s*PWD\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pwd.match(connect);
    if (!m.hasMatch())
        return QString();
    QString value = m.captured(1).trimmed();
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'))) {
        value = value.mid(1, value.size() - 2);
        value.replace(QLatin1String("}}"), QLatin1String("}"));
    }
    return value;
}

QString connectString(const QString &database, const QString &userName, const QString &password)
{
    QString connect;
    if (database.contains(QLatin1Char('='))) {
        connect = database;
    } else {
        const QString driver = qEnvironmentVariable("R120_ODBC_DRIVER");
        // DBQ belongs to the driver form alone, because + binds tighter than ?:.
        connect = driver.isEmpty() ? QStringLiteral("DSN=") + braced(database)
                                   : QStringLiteral("Driver=") + braced(driver)
                + QStringLiteral(";DBQ=") + braced(database);
    }
    if (!userName.isEmpty() && !hasKey(connect, QStringLiteral("UID")))
        connect += QStringLiteral(";UID=") + braced(userName);
    if (!password.isEmpty() && !hasKey(connect, QStringLiteral("PWD")))
        connect += QStringLiteral(";PWD=") + braced(password);
    return connect;
}

} // namespace r120::db::odbc
