#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The steps the r120 tool's test build noted in R120_TEST_STEP_LOG ("N
// name" per line), by name in their order; empty when there is no log.
inline QStringList readStepLog(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.isEmpty())
            names << QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
    }
    return names;
}
