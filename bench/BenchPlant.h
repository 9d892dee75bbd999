#pragma once

#include "devdb/demo/DemoPlant.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

// What the report benchmarks share: the demo plant they run on (plant scale
// unless the command line says otherwise), its busiest day, and the two
// measures they print. --reuse runs on a plant an earlier --keep left (with
// the benchmarks' passwords) instead of generating one, e.g. one written by
// an older build.
//   [--head N] [--chambers N] [--days N] [--keep FOLDER | --reuse FOLDER]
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
            else if (args[i] == QLatin1String("--reuse")) {
                folder = args[i + 1];
                m_reuse = true;
            }
        }
        if (folder.isEmpty())
            folder = m_temp.path();
    }

    // Generates the plant; returns the milliseconds it took.
    double generate()
    {
        QElapsedTimer t;
        t.start();
        summary = m_reuse ? r120::devdb::DemoPlantSummary::read(folder)
                          : r120::devdb::createDemoPlant(folder, options);
        for (const auto &day : summary.days) {
            if (day.head > busiest.head)
                busiest = day;
        }
        return t.nsecsElapsed() / 1e6;
    }

    QString tempPath(const QString &name) const { return m_temp.filePath(name); }

private:
    QTemporaryDir m_temp;
    bool m_reuse = false;
};

// Milliseconds since the timer's start, restarting it.
inline double lapMs(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

// Processor milliseconds this process used so far: beside the wall-clock
// figures, a measure that other programs on a busy machine disturb less.
inline double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process's peak resident memory since it started, or since the last
// resetPeakMemory() where the kernel can reset it.
inline long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Starts the peak over from the memory in use now, so that a report's peak
// is not the demo plant generator's: the allocator first gives freed memory
// back, then the kernel resets the high-water mark. False where it cannot.
inline bool resetPeakMemory()
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
