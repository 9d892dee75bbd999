/*
 * Looks up three deployment values, each on its own, in the process environment first and then in
 * a text file. current() resolves the file's path and hands it to read(), which loads the file
 * once and passes its lines to pick() for each value.
 */
#include "session/DeploymentSettings.h"

#include "platform/db/NameValueText.h"
#include "session/ModulePaths.h"

#include <QDir>
#include <QFile>

namespace r120::session {

namespace {

const char *const roleVariable = "R120_ROLE_PASSWORD";
const char *const offlineUserVariable = "R120_OFFLINE_USER";
const char *const offlinePasswordVariable = "R120_OFFLINE_PASSWORD";

QStringList readConfig(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty list, so values from the environment still
    // count.
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    return db::NameValueText::splitLines(QString::fromUtf8(file.readAll()));
}

QString pick(const char *variable, const QStringList &file)
{
    // Unset and empty look alike here: a variable set to nothing does not override the file.
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Written by hand beside the library: blanks around a name do not count.
    return db::NameValueText::value(file, QString::fromLatin1(variable),
                                    db::NameValueText::Names::Trimmed);
}

} // namespace

DeploymentSettings DeploymentSettings::current()
{
    return read(configFilePath());
}

DeploymentSettings DeploymentSettings::read(const QString &configFile)
{
    const QStringList file = readConfig(configFile);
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
