#pragma once

#include "devdb/DemoPlant.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/resource.h>

// What the report benchmarks share: the demo plant they run on (plant scale
// unless the command line says otherwise), its busiest day, and the two
// measures they print.
//   [--head N] [--chambers N] [--days N] [--keep FOLDER]
struct BenchPlant
{
    r120::devdb::DemoPlantOptions options;
    QString folder;
    r120::devdb::DemoPlantSummary summary;
    r120::devdb::DemoPlantSummary::Day busiest; // the day with most head

    BenchPlant(const QStringList &args, int days)
    {
        options.headPerDay = 4000;
        options.chambers = 40;
        options.days = days;
        options.password = QStringLiteral("bench");
        options.rolePassword = QStringLiteral("bench-role");
        for (int i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == QLatin1String("--head"))
                options.headPerDay = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--chambers"))
                options.chambers = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--days"))
                options.days = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--keep"))
                folder = args[i + 1];
        }
        if (folder.isEmpty())
            folder = m_temp.path();
    }

    // Generates the plant; returns the milliseconds it took.
    double generate()
    {
        QElapsedTimer t;
        t.start();
        summary = r120::devdb::createDemoPlant(folder, options);
        for (const auto &day : summary.days) {
            if (day.head > busiest.head)
                busiest = day;
        }
        return t.nsecsElapsed() / 1e6;
    }

    QString tempPath(const QString &name) const { return m_temp.filePath(name); }

private:
    QTemporaryDir m_temp;
};

// Milliseconds since the timer's start, restarting it.
inline double lapMs(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

inline long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
