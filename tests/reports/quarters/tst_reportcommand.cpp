#include "devdb/DemoPlant.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// "r120 report" run as a plant schedules it: a separate process with no
// display at all, against a small generated demo plant.
class tst_ReportCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writesThePdf();
    void failsWithoutAFile_data();
    void failsWithoutAFile();

private:
    struct Result
    {
        int exitCode = -1;
        QString err;
    };
    Result run(const QStringList &args, const QString &password = "demo-pw");
    QStringList baseArgs(const QString &pdf) const;

    QTemporaryDir m_db;
    QTemporaryDir m_out;
};

void tst_ReportCommand::initTestCase()
{
    QVERIFY(m_db.isValid() && m_out.isValid());
    r120::devdb::DemoPlantOptions options;
    options.headPerDay = 40;
    options.chambers = 3;
    options.days = 2;
    options.password = "demo-pw";
    options.rolePassword = "role-pw";
    r120::devdb::createDemoPlant(m_db.path(), options);
}

void tst_ReportCommand::init()
{
    // each case starts with an empty output folder
    QDir out(m_out.path());
    for (const QString &name : out.entryList(QDir::Files | QDir::Hidden))
        out.remove(name);
}

tst_ReportCommand::Result tst_ReportCommand::run(const QStringList &args, const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("R120_ROLE_PASSWORD", "role-pw");
    env.insert("R120_PASSWORD", password);
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(R120_CLI, QStringList {"report"} + args);
    Result r;
    if (!proc.waitForFinished(120000)) {
        r.err = "r120 did not finish";
        return r;
    }
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
}

QStringList tst_ReportCommand::baseArgs(const QString &pdf) const
{
    return {"--database",  "sqlite:" + m_db.path(),
            "--user",      "DEMO",
            "--line",      "1",
            "--slaughter", "30/11/2026",
            "--base",      "01/12/2026",
            "--pdf",       pdf};
}

void tst_ReportCommand::writesThePdf()
{
    const QString pdf = m_out.filePath("r120.pdf");
    const Result r = run(baseArgs(pdf) + QStringList {"--pieces", "traseiro,dianteiro"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(out.contains("Disponibilidade de Quartos para Desossa / Expedição"), qPrintable(out));
    QVERIFY(out.contains(QRegularExpression("Tipo Peça: +Traseiro / +Dianteiro")));
    QVERIFY(out.contains("Legenda"));
    // nothing but the PDF is left beside it
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"r120.pdf"});
}

void tst_ReportCommand::failsWithoutAFile_data()
{
    QTest::addColumn<QStringList>("change"); // option, value
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown line") << QStringList {"--line", "99"} << "demo-pw"
                                  << "linha de produção 99";
    QTest::newRow("malformed date") << QStringList {"--slaughter", "31/02/2026"} << "demo-pw"
                                    << "data inválida para --slaughter";
    QTest::newRow("chamber code that is no number") << QStringList {"--chamber", "abc"} << "demo-pw"
                                                    << "'abc' não é um número inteiro válido";
    QTest::newRow("unwritable output")
        << QStringList {"--pdf", "/nonexistent-folder/r120.pdf"} << "demo-pw"
        << "não foi possível gravar";
    QTest::newRow("wrong password") << QStringList() << "wrong"
                                    << "ORA-01017";
    QTest::newRow("no piece chosen") << QStringList {"--pieces", ","} << "demo-pw"
                                     << "é obrigatório marcarao menos uma";
}

void tst_ReportCommand::failsWithoutAFile()
{
    QFETCH(QStringList, change);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const QString pdf = m_out.filePath("failed.pdf");
    QStringList args = baseArgs(pdf);
    if (!change.isEmpty()) {
        const int at = args.indexOf(change.at(0));
        if (at >= 0)
            args[at + 1] = change.at(1);
        else
            args << change;
    }
    const Result r = run(args, password);
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!r.err.contains("role-pw"));
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(tst_ReportCommand)
#include "tst_reportcommand.moc"
