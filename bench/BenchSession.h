#pragma once

#include "bench/BenchPlant.h"
#include "devdb/server/KorvaServer.h"
#include "platform/db/Connection.h"
#include "platform/db/DateTime.h"
#include "reports/quarters/run/QuartersRun.h"
#include "session/U_Global_Library.h"

#include <QTextStream>

// The set-up the report benchmarks share on a demo plant: the development
// server, a connection with the plant's user, and the session data module
// as the library opens it (role password from the environment, company 1).

// Generates the plant and prints its scale and how long that took.
inline void generatePlant(BenchPlant &plant, QTextStream &out)
{
    const r120::devdb::DemoPlantOptions &options = plant.options;
    out << "demo plant: " << options.headPerDay << " head/day, " << options.chambers
        << " chambers, " << options.days << " days, generated in " << qRound(plant.generate())
        << " ms\n";
}

// Installs the development server and points `connection` at the plant with
// its user; the connection opens on first use.
inline void connectToPlant(r120::db::Connection &connection, const BenchPlant &plant)
{
    r120::devdb::KorvaServer::install();
    connection.setDatabase(QStringLiteral("sqlite:") + plant.folder);
    connection.setUserName(plant.options.userName);
    connection.setPassword(plant.options.password);
}

// The session data module on the plant, not yet open.
class BenchSession
{
public:
    explicit BenchSession(const BenchPlant &plant)
    {
        qputenv("R120_ROLE_PASSWORD", plant.options.rolePassword.toUtf8());
        connectToPlant(connection(), plant);
        connection().setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    }

    r120::db::Connection &connection() { return m_session.DBXConnection; }

private:
    r120::session::TGlobal_Library m_session;
};

// The report's filter panel for the plant's busiest day, base date two days
// later.
inline r120::quarters::FilterPanel busiestDayPanel(const BenchPlant &plant)
{
    r120::quarters::FilterPanel panel;
    panel.linhaProducao = plant.busiest.line;
    panel.dataAbate = r120::db::datetime::fromDate(plant.busiest.date);
    panel.dataBase = *panel.dataAbate + 2;
    return panel;
}
