/*
 * Starts the host executable at R120_HOST_PATH as a child process and judges it from outside, by
 * its exit code and what it writes to its two output streams. initTestCase first creates a small
 * demo plant in a temporary folder; the cases that log in pass that folder as the server. They all
 * launch through run(), which waits for the program to end. The cases share the folder but need
 * nothing from one another.
 */
#include "devdb/demo/DemoPlant.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The sample host program, run as a user runs it.
class tst_Host : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    struct Run
    {
        // Stays -1 when the wait for the program fails, so no expected code (0, 1 or 2) can match.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // The default role password must equal the one initTestCase gives the plant, or the logins
    // expected to succeed would fail.
    Run run(const QStringList &arguments, const QByteArray &rolePassword = "papel_host")
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("R120_ROLE_PASSWORD"), QString::fromLatin1(rolePassword));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(R120_HOST_PATH), arguments);
        Run r;
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits again after the kill so that the child has ended before its QProcess is
            // destroyed.
            process.waitForFinished();
            r.err = QStringLiteral("timed out");
            return r;
        }
        // A crash becomes -2, because exitCode() means something only after a normal exit.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    QString server() const { return QStringLiteral("sqlite:") + m_dir.path(); }

private slots:
    void initTestCase()
    {
        r120::devdb::DemoPlantOptions options;
        options.headPerDay = 15;
        options.chambers = 1;
        options.days = 1;
        options.password = QStringLiteral("demo");
        options.rolePassword = QStringLiteral("papel_host");
        r120::devdb::createDemoPlant(m_dir.path(), options);
    }

    void help()
    {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // The option is also the failure message, so a missing one is named.
        for (const char *option :
             {"--library", "--settings", "--server", "--user", "--password", "--company",
              "--set-empresa", "--modal", "--modeless", "--no-window"})
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
    }

    void connects()
    {
        const Run r = run({QStringLiteral("--library"), QStringLiteral(R120_LIBRARY_PATH),
                           QStringLiteral("-s"), server(), QStringLiteral("-u"),
                           QStringLiteral("DEMO"), QStringLiteral("-p"), QStringLiteral("demo"),
                           QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                           QStringLiteral("2"), QStringLiteral("--no-window")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Exit code 0 alone is not enough: the host's own prefix must be absent too, while other
        // text on stderr is tolerated.
        QVERIFY2(!r.err.contains(QLatin1String("r120-host:")), qPrintable(r.err));
    }

    void settingsFile()
    {
        QFile file(m_dir.filePath(QStringLiteral("settings.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SERVER NAME=" + server().toUtf8() + "\nUSER NAME=DEMO\nPASSWORD=demo\n");
        // Closing flushes the text, so the child process reads the whole file.
        file.close();
        QCOMPARE(
            run({QStringLiteral("-f"), file.fileName(), QStringLiteral("--no-window")}).exitCode,
            0);
        // An option comes first, so it wins over the file.
        const Run r = run({QStringLiteral("-f"), file.fileName(), QStringLiteral("-p"),
                           QStringLiteral("outra"), QStringLiteral("--no-window")});
        // The same file gave 0 above; only the added password differs, so code 1 shows that
        // "outra" replaced "demo".
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("ORA-01017")), qPrintable(r.err));
    }

    void wrongPasswordPrintsTheServersMessage()
    {
        const Run r = run({QStringLiteral("-s"), server(), QStringLiteral("-u"),
                           QStringLiteral("DEMO"), QStringLiteral("-p"), QStringLiteral("errada")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("ORA-01017: invalid username/password")),
                 qPrintable(r.err));
    }

    void wrongRolePasswordIsNeverPrinted()
    {
        const Run r = run({QStringLiteral("-s"), server(), QStringLiteral("-u"),
                           QStringLiteral("DEMO"), QStringLiteral("-p"), QStringLiteral("demo")},
                          "papel_secreto_errado");
        QCOMPARE(r.exitCode, 1);
        // Checked before the two searches below: it shows the role password was really tried and
        // refused, without which its absence from the output would prove little.
        QVERIFY2(r.err.contains(QLatin1String("ORA-01979")), qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1String("papel_secreto_errado")));
        QVERIFY(!r.out.contains(QLatin1String("papel_secreto_errado")));
    }

    void badUsage()
    {
        // Usage errors end with 2, apart from the 1 of a refused login.
        QCOMPARE(run({QStringLiteral("--no-such-option")}).exitCode, 2);
        QCOMPARE(run({QStringLiteral("--library"), m_dir.filePath(QStringLiteral("none.so")),
                      QStringLiteral("--no-window")})
                     .exitCode,
                 2);
        QCOMPARE(run({QStringLiteral("--modal"), QStringLiteral("--modeless")}).exitCode, 2);
    }
};

// The test needs no GUI of its own; windows belong to the child process, which runs on the
// offscreen platform.
QTEST_GUILESS_MAIN(tst_Host)
#include "tst_host.moc"
