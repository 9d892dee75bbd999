// Generates a demo plant at plant scale and prints how long it took, the
// rows per table, the size on disk, and what the destination rule costs per
// quarter through a real session.
//
//   bench_devdb [--head N] [--chambers N] [--days N] [--seed N] [--keep FOLDER]

#include "devdb/demo/DemoPlant.h"
#include "devdb/server/KorvaServer.h"
#include "devdb/server/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sqlite3.h>

using namespace r120;

namespace {

// Shared by both helpers and main. Text sits in its buffer until a flush or until the stream is
// destroyed at program exit.
QTextStream out(stdout);

// Reads the plant's files directly through SQLite, one database per schema, without a session on
// the development server. Row and byte totals build up across the schemas for the closing line.
void printTables(const QString &folder)
{
    qint64 totalRows = 0;
    qint64 totalBytes = 0;
    for (const QString &schema : devdb::Schema::names()) {
        const QString path = devdb::Schema::filePath(folder, schema);
        const qint64 bytes = QFileInfo(path).size();
        totalBytes += bytes;
        // Integer division drops the remainder, so 1536 bytes print as 1 KiB. The total below is
        // built from exact bytes and can exceed the sum of these lines.
        out << QStringLiteral("%1.db  %2 KiB\n").arg(schema).arg(bytes / 1024);
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *tables = nullptr;
        // The name filter leaves out SQLite's own bookkeeping tables, such as sqlite_sequence.
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY name",
                           -1, &tables, nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            // SQLite owns the column text only until the statement steps again or is finalized;
            // fromUtf8 makes a copy that outlives it.
            const QString table
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
            sqlite3_stmt *count = nullptr;
            // A table name cannot be a bound parameter, so it goes into the text, in double quotes
            // as an identifier.
            const QByteArray sql
                = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table).toUtf8();
            sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr);
            sqlite3_step(count);
            const qint64 rows = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
            totalRows += rows;
            out << QStringLiteral("    %1 %2\n").arg(table, -28).arg(rows, 10);
        }
        // Statements are finalized before the close, because sqlite3_close refuses a connection
        // that still has open ones.
        sqlite3_finalize(tables);
        sqlite3_close(db);
    }
    out << QStringLiteral("total: %1 rows, %2 MiB on disk\n")
               .arg(totalRows)
               .arg(static_cast<double>(totalBytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// The report calls the destination rule once per quarter row; time it over
// every quarter of the last slaughter day through a real session.
void timeDestinationRule(const QString &folder, const devdb::DemoPlantOptions &options,
                         const QDate &day)
{
    devdb::KorvaServer::install();
    db::Connection connection;
    connection.setDatabase(QStringLiteral("sqlite:") + folder);
    connection.setUserName(options.userName);
    connection.setPassword(options.password);
    QElapsedTimer timer;
    // Covers opening the connection and the three set-up commands together, reported as one
    // figure.
    timer.start();
    connection.open();
    // The library's session set-up.
    for (const QString &command :
         {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + options.rolePassword,
          QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"),
          QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;")}) {
        db::Query setUp(connection);
        setUp.setSql(command);
        setUp.execute();
    }
    const qint64 openMs = timer.elapsed();

    db::Query query(connection);
    // COUNT over the function call makes it run for each joined row, while only one row comes
    // back. COUNT(1) gives the number of quarters, and that is the only column read below.
    query.setSql(QStringList {
        QStringLiteral("SELECT COUNT(1), COUNT(KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO("),
        QStringLiteral("         R.ID_REGISTRO_ABATE, 'A', Q.ID_LOTE_ENTRADA))"),
        QStringLiteral("  FROM KORVA_PEC.REGISTRO_ABATE R"),
        QStringLiteral("  JOIN KORVA_PCP.QUARTEIO Q ON Q.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE"),
        QStringLiteral(" WHERE R.DATA_ABATE = :DATA_ABATE")});
    // The date goes in as whole days since 30 December 1899, so 1 January 1900 is 2, with no
    // fraction for the time of day.
    query.paramByName(QStringLiteral("DATA_ABATE"))
        .setAsDateTime(static_cast<double>(QDate(1899, 12, 30).daysTo(day)));
    // Starting over here keeps session set-up out of the figure, but it still includes the scan
    // and the join.
    timer.restart();
    const db::ResultSet result = query.fetchAll();
    const qint64 ms = timer.elapsed();
    const qint64 calls = result.rows.at(0).at(0).toInt64();
    out << QStringLiteral("session open and set-up: %1 ms\n").arg(openMs);
    // Milliseconds become microseconds per call: 50 ms over 16000 quarters prints 3.1. A day
    // without quarters prints 0.0 instead of dividing by zero.
    out << QStringLiteral("CONCATENA_DESTINO over %1 quarters of %2: %3 ms (%4 us per call)\n")
               .arg(calls)
               .arg(day.toString(QStringLiteral("dd/MM/yyyy")))
               .arg(ms)
               .arg(calls ? 1000.0 * static_cast<double>(ms) / static_cast<double>(calls) : 0.0, 0,
                    'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    devdb::DemoPlantOptions options;
    options.headPerDay = 4000;
    options.chambers = 40;
    options.password = QStringLiteral("bench");
    options.rolePassword = QStringLiteral("BenchRole1");
    QString keep;
    const QStringList args = app.arguments();
    // Arguments are read as name and value pairs. With "--days 3 --seed" the last name has no
    // value and is ignored; an unknown name is skipped along with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QLatin1String("--head"))
            options.headPerDay = value.toInt();
        else if (name == QLatin1String("--chambers"))
            options.chambers = value.toInt();
        else if (name == QLatin1String("--days"))
            options.days = value.toInt();
        else if (name == QLatin1String("--seed"))
            options.seed = value.toULongLong();
        else if (name == QLatin1String("--keep"))
            keep = value;
    }

    // Must live until main returns: its destructor deletes the folder, which the table counts and
    // the timed session still read. A folder given with --keep lies outside it and stays.
    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    out << QStringLiteral("demo plant: %1 head/day, %2 chambers, %3 days, seed %4 -> %5\n")
               .arg(options.headPerDay)
               .arg(options.chambers)
               .arg(options.days)
               .arg(options.seed)
               .arg(folder);
    // Shows the scale before the generation starts, not after it.
    out.flush();

    QElapsedTimer timer;
    timer.start();
    const devdb::DemoPlantSummary summary = devdb::createDemoPlant(folder, options);
    const qint64 ms = timer.elapsed();
    out << QStringLiteral("generation: %1 ms\n").arg(ms);
    out << summary.toText();
    printTables(folder);
    // Uses the same options the plant was created with, so that user name and passwords match.
    timeDestinationRule(folder, options, summary.days.last().date);
    return 0;
}
