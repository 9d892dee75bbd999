// Fetch speed of the ODBC driver from a real server: a PostgreSQL cluster of
// its own on a loopback port, a table of 10 mixed columns (numbers with and
// without decimals, a double, a date, texts of several sizes, nulls), every
// row fetched through ODBC with block fetch, against psql's COPY TO STDOUT of
// the same query measured in the same run.
//   bench_odbc [--rows N] [--runs N] [--options "Key=Value;..."]
// The fetch is measured with psqlODBC's defaults and streaming in blocks of
// 5000 rows, or with the given options at the end of the connect string.

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "support/PostgresCluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace r120::db;

namespace {

const char *const selectAll
    = "SELECT ID, LOTE, SEQUENCIA, PESO, VALOR, DATA, SIGLA, DESCRICAO, BANDA, OBSERVACAO "
      "FROM QUARTO ORDER BY ID";

void print(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

[[noreturn]] void fail(const QString &why)
{
    QTextStream(stderr) << "bench_odbc: " << why << Qt::endl;
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 100000;
    int runs = 3;
    QString options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--options"))
            options = args[i + 1];
    }
    const QString missing = PostgresCluster::unavailableReason();
    if (!missing.isEmpty())
        fail(missing);

    PostgresCluster cluster;
    QString why;
    QElapsedTimer clock;
    clock.start();
    if (!cluster.start(&why))
        fail(why);
    const qint64 startMs = clock.elapsed();
    const QString create
        = QStringLiteral(
              "CREATE TABLE QUARTO (ID NUMERIC(8,0) PRIMARY KEY, LOTE NUMERIC(4,0), "
              "SEQUENCIA NUMERIC(2,0), PESO NUMERIC(12,3), VALOR DOUBLE PRECISION, "
              "DATA TIMESTAMP(0), SIGLA VARCHAR(10), DESCRICAO VARCHAR(60), BANDA VARCHAR(2), "
              "OBSERVACAO VARCHAR(100)); "
              "INSERT INTO QUARTO SELECT G, G % 5000, G % 60, (G % 997) * 1.125 + 50.5, "
              "G / 7.0, TIMESTAMP '2024-01-01 06:00:00' + (G % 720) * INTERVAL '1 hour', "
              "(ARRAY['UE','CHINA','MI','HILTON'])[1 + G % 4], "
              "'Quarto traseiro do lote ' || (G % 5000) || ' - câmara ' || (G % 40), "
              "(ARRAY['A','B','AB'])[1 + G % 3], "
              "CASE WHEN G % 2 = 0 THEN NULL ELSE 'Anomalia registrada no abate ' || G END "
              "FROM GENERATE_SERIES(1, %1) G; ANALYZE QUARTO;")
              .arg(rows);
    if (!cluster.psql(create, &why))
        fail(why);
    print(QStringLiteral("PostgreSQL cluster on 127.0.0.1:%1 started in %2 ms; %3 rows of 10 "
                         "columns loaded")
              .arg(cluster.port())
              .arg(startMs)
              .arg(rows));

    // psql writes the rows as text to a pipe we read and drop.
    qint64 copyBest = -1;
    qint64 copyBytes = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess psql;
        psql.setProcessEnvironment(cluster.clientEnvironment());
        clock.restart();
        psql.start(PostgresCluster::binDir() + QStringLiteral("/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                    QStringLiteral("COPY (%1) TO STDOUT").arg(QLatin1String(selectAll))});
        qint64 bytes = 0;
        while (psql.state() != QProcess::NotRunning || psql.bytesAvailable() > 0) {
            psql.waitForReadyRead(100);
            bytes += psql.readAllStandardOutput().size();
        }
        psql.waitForFinished(-1);
        const qint64 ms = clock.elapsed();
        if (psql.exitCode() != 0)
            fail(QString::fromUtf8(psql.readAllStandardError()));
        copyBest = copyBest < 0 ? ms : std::min(copyBest, ms);
        copyBytes = bytes;
    }

    print(QStringLiteral("psql COPY ... TO STDOUT: %1 ms (best of %2), %3 bytes")
              .arg(copyBest)
              .arg(runs)
              .arg(copyBytes));

    // psqlODBC keeps the whole result in memory before the first row by
    // default; with declare/fetch it streams blocks, as Oracle's driver does.
    const QStringList settings = options.isEmpty()
        ? QStringList {QString(), QStringLiteral("UseDeclareFetch=1;Fetch=5000")}
        : QStringList {options};
    for (const QString &extra : settings) {
        qint64 odbcBest = -1;
        size_t fetched = 0;
        try {
            Connection c;
            c.setDatabase(cluster.connectString()
                          + (extra.isEmpty() ? QString() : QLatin1Char(';') + extra));
            c.open();
            for (int run = 0; run < runs; ++run) {
                Query q(c);
                q.setSql(QLatin1String(selectAll));
                clock.restart();
                const ResultSet r = q.fetchAll();
                const qint64 ms = clock.elapsed();
                fetched = r.rows.size();
                odbcBest = odbcBest < 0 ? ms : std::min(odbcBest, ms);
            }
        } catch (const DatabaseError &e) {
            fail(e.message());
        }
        if (fetched != size_t(rows))
            fail(QStringLiteral("fetched %1 rows of %2").arg(fetched).arg(rows));
        const double perSecond = odbcBest > 0 ? rows * 1000.0 / odbcBest : 0;
        print(QStringLiteral("ODBC block fetch (%1): %2 ms (best of %3), %4 rows/s, %5x the "
                             "COPY time")
                  .arg(extra.isEmpty() ? QStringLiteral("driver defaults") : extra)
                  .arg(odbcBest)
                  .arg(runs)
                  .arg(qRound(perSecond))
                  .arg(copyBest > 0 ? double(odbcBest) / copyBest : 0.0, 0, 'f', 2));
    }
    return 0;
}
