/*
 * Checks how the three deployment settings are gathered from a text file and from environment
 * variables, and in which folder that file is expected. Apart from the missing-file case, the
 * reading cases write their own r120.conf into a temporary folder, pass its path to
 * DeploymentSettings::read and compare the strings that come back. The environment belongs to the
 * whole process and outranks the file, so the variables are cleared before and after every case.
 */
#include "session/DeploymentSettings.h"
#include "session/ModulePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using r120::session::DeploymentSettings;
using r120::session::ModulePaths;

namespace {

// Gives a null string when the file cannot be created. The file is closed on return, so its
// content is on disk before the caller reads it; the folder lasts only as long as the caller's
// `dir`.
QString writeConf(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("r120.conf"));
    QFile f(path);
    // Without the Text flag the bytes are written as given. Text mode on Windows would turn "\n"
    // into "\r\n" and spoil the line-end cases.
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

const char *const variables[]
    = {"R120_ROLE_PASSWORD", "R120_OFFLINE_USER", "R120_OFFLINE_PASSWORD"};

} // namespace

class tst_DeploymentSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const char *v : variables)
            qunsetenv(v);
    }
    void cleanup() { init(); }

    void readsTheFile()
    {
        QTemporaryDir dir;
        // The lower-case name must match too, and its line splits at the first "=" only, leaving
        // "pa=pel " as the value.
        const QString path = writeConf(dir,
                                       "# deployment of plant 3\r\n"
                                       "\r\n"
                                       "r120_role_password=pa=pel \r\n"
                                       "R120_OFFLINE_USER=offline\n"
                                       "  R120_OFFLINE_PASSWORD =senha off\n"
                                       "R120_OFFLINE_USER=second\n"
                                       "no equals sign here\n");
        const DeploymentSettings s = DeploymentSettings::read(path);
        // Values are kept as written ("=" and the trailing blank included);
        // blanks around a name do not count; the first line of a name wins.
        QCOMPARE(s.rolePassword, QStringLiteral("pa=pel "));
        QCOMPARE(s.offlineUser, QStringLiteral("offline"));
        QCOMPARE(s.offlinePassword, QStringLiteral("senha off"));
    }

    // Windows' Notepad saves UTF-8 with a byte order mark: the first line's
    // name must still be found, whatever the line ends.
    void byteOrderMarkAndOldLineEnds()
    {
        QTemporaryDir dir;
        // The bytes c3 a9 are one character in UTF-8; read as Latin-1 they would give two. Both
        // lines end in a bare "\r".
        const QString path = writeConf(dir,
                                       "\xef\xbb\xbfR120_ROLE_PASSWORD=s\xc3\xa9\r"
                                       "R120_OFFLINE_USER=offline\r");
        const DeploymentSettings s = DeploymentSettings::read(path);
        QCOMPARE(s.rolePassword, QStringLiteral("sé"));
        QCOMPARE(s.offlineUser, QStringLiteral("offline"));
    }

    void environmentWins()
    {
        QTemporaryDir dir;
        const QString path = writeConf(dir,
                                       "R120_ROLE_PASSWORD=from-file\n"
                                       "R120_OFFLINE_USER=file-user\n");
        qputenv("R120_ROLE_PASSWORD", "from-environment");
        qputenv("R120_OFFLINE_USER", ""); // set but empty: the file still counts
        const DeploymentSettings s = DeploymentSettings::read(path);
        QCOMPARE(s.rolePassword, QStringLiteral("from-environment"));
        QCOMPARE(s.offlineUser, QStringLiteral("file-user"));
        // Neither source names this one, so it stays empty.
        QCOMPARE(s.offlinePassword, QString());
    }

    void missingFileIsEmpty()
    {
        QTemporaryDir dir;
        // The temporary folder is new, so nothing called "none" can be in it.
        const DeploymentSettings s = DeploymentSettings::read(dir.filePath(QStringLiteral("none")));
        QVERIFY(s.rolePassword.isEmpty());
        QVERIFY(s.offlineUser.isEmpty());
        QVERIFY(s.offlinePassword.isEmpty());
    }

    void configFileLiesBesideTheModule()
    {
        // Linked into this program, the module is the program itself.
        QCOMPARE(ModulePaths::libraryFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(
            DeploymentSettings::configFilePath(),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("r120.conf")));
        QCOMPARE(ModulePaths::hostExecutableFolder(), QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(tst_DeploymentSettings)
#include "tst_deploymentsettings.moc"
