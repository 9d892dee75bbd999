#pragma once

#include "devdb/demo/DemoPlantSummary.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace r120::devdb {

// Scale and access of a generated demo plant. The same options give the
// same database, byte for byte in every table, whatever the day or machine.
struct DemoPlantOptions
{
    int headPerDay = 1200; // head slaughtered per day on the main plant's line
    int chambers = 30; // active carcass chambers of the main plant (1 to 90)
    int days = 6; // slaughter days from firstDay, Sundays skipped
    std::uint64_t seed = 120;
    QDate firstDay = QDate(2026, 11, 30);
    QString userName = QStringLiteral("DEMO");
    QString password; // required
    QString rolePassword; // password of the role KORVA_USER; required; no double quote
    bool replace = false; // an existing database in the folder is replaced, not refused
    // Holds the process's interruptions back while it returns a living
    // object (a program that cleans up after them with
    // cleanUpInterruptedDemoPlant sets it): the swap of the files happens
    // whole. Empty: nothing held.
    std::function<std::shared_ptr<void>()> holdInterruptions;
};

// For an interruption handler (a signal handler, the console's handler
// thread) of a process that is generating a demo plant: removes the files
// being built, or the old files once the new ones are in, the swap's note
// and the lock, with no allocation and no lock. The swap itself runs with
// interruptions held. A run killed outright (no handler) leaves the note:
// the next run on the folder finishes its swap or removes its build.
void cleanUpInterruptedDemoPlant();

// Finishes what a run killed outright left in `folder` (see above), unless
// another process is generating there now.
void finishInterruptedDemoPlant(const QString &folder);

// Testing: called before each step of a replacement's swap with its name.
using DemoPlantStepHook = void (*)(const char *step);
void setDemoPlantStepHook(DemoPlantStepHook hook);

// Progress of a generation: percent done (0 to 100) and the current step.
using DemoPlantProgress = std::function<void(int percent, const QString &step)>;

// Generates a demo plant into `folder` (created when missing): three
// companies (the user may work for two), their production lines,
// warehouses, chambers and storage addresses, destinations, and for each
// slaughter day the purchase orders, lots, carcasses with typings,
// identification and anomalies, six quarters per carcass with their entry
// lots and exits spread over the following days, and chamber openings.
// The main line slaughters headPerDay head a day; the second company's line
// a quarter and the third company's a fifth of that (at least 15 each).
//
// The five schema files are built in a temporary folder beside `folder` and
// then moved in, under a lock file that keeps a second generation out of the
// folder for the whole run. Schema files already in the folder are replaced
// only with `replace`, and only when no process holds a transaction on
// them; other files are left alone. On any failure the folder keeps what it
// had. Raises std::invalid_argument for options out of range and
// DatabaseError when the folder is busy, holds a database not to be
// replaced, or a file cannot be written.
// True when `folder` holds any of the schema files.
bool demoPlantExists(const QString &folder);

DemoPlantSummary createDemoPlant(const QString &folder, const DemoPlantOptions &options,
                                 const DemoPlantProgress &progress = {});

} // namespace r120::devdb
