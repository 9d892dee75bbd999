#include "session/DeploymentSettings.h"

#include "session/ModulePaths.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace r120::session {

namespace {

const char *const roleVariable = "R120_ROLE_PASSWORD";
const char *const offlineUserVariable = "R120_OFFLINE_USER";
const char *const offlinePasswordVariable = "R120_OFFLINE_PASSWORD";

// Upper-case name -> value, first line of a name wins.
QHash<QString, QString> readConfig(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toUpper();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    return values;
}

QString pick(const char *variable, const QHash<QString, QString> &file)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return file.value(QString::fromLatin1(variable));
}

} // namespace

DeploymentSettings DeploymentSettings::current()
{
    return read(configFilePath());
}

DeploymentSettings DeploymentSettings::read(const QString &configFile)
{
    const QHash<QString, QString> file = readConfig(configFile);
    DeploymentSettings s;
    s.rolePassword = pick(roleVariable, file);
    s.offlineUser = pick(offlineUserVariable, file);
    s.offlinePassword = pick(offlinePasswordVariable, file);
    return s;
}

QString DeploymentSettings::configFilePath()
{
    return QDir(ModulePaths::libraryFolder()).filePath(QStringLiteral("r120.conf"));
}

} // namespace r120::session
