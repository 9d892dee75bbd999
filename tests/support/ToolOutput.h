#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What a command-line tool prints, for tests that read back a file through
// one (pdftotext, most of all). A tool that fails or takes over a minute
// gives a text that names the failure, which no check expects.
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(proc.readAllStandardError()));
    return QString::fromUtf8(proc.readAllStandardOutput());
}

// The text of a PDF laid out as its pages print it; pages end with '\f'.
inline QString pdfText(const QString &file)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), file, QStringLiteral("-")});
}
