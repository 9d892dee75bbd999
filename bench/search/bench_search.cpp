// The multi-select filter dialog on a long list: a 20,000-row statement on
// the embedded database, in the pickers' shape (SEL, code, description,
// active flag). Prints, for each of a few uses, the time to open the dialog
// with its rows shown, of one search from the Enter key to the redrawn grid
// (a narrowing word and the empty word that brings every row back), and of
// inverting every mark and collecting the 20,000 marked rows on OK.
//
//   bench_search [--rows N] [--uses N]
#include "devdb/demo/Accounts.h"
#include "devdb/server/KorvaServer.h"
#include "devdb/server/Schema.h"
#include "search/C_PesquisaGlobal7Report.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <sqlite3.h>

using namespace r120;

namespace {

// Adds the LOCAL_BENCH table straight to the KORVA_MAT database file through its own SQLite
// handle, which is closed again before the session connects. A false result ends the benchmark
// with exit code 1.
bool fill(const QString &folder, int rows)
{
    const QByteArray file = devdb::Schema::filePath(folder, QStringLiteral("KORVA_MAT")).toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.constData(), &db) != SQLITE_OK)
        return false;
    // The recursive N counts from 1 to the requested rows. Row 100 becomes "Câmara 00100 - Túnel
    // 20" (100 % 40 = 20) and, like every tenth row, is inactive. Codes are padded to five digits,
    // so the text "00 - T" occurs only where the code is a multiple of 100: 200 of 20,000 rows.
    const QByteArray sql
        = QStringLiteral("CREATE TABLE LOCAL_BENCH (CODIGO NUMBER(8,0), DESCRICAO "
                         "VARCHAR2(60), ATIVO NUMBER(1,0));"
                         "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
                         "WHERE I < %1) INSERT INTO LOCAL_BENCH SELECT I, 'Câmara ' || "
                         "SUBSTR('00000' || I, -5) || ' - Túnel ' || (I % 40), "
                         "CASE WHEN I % 10 = 0 THEN 0 ELSE 1 END FROM N;")
              .arg(rows)
              .toUtf8();
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "fill: %s\n", error);
    // The message belongs to SQLite and needs its own free call; after a success it is null, which
    // the call accepts.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Works on a copy, so the caller's list keeps the order of the uses for printing. An even count
// gives the upper of the two middle values: index 2 of four. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int rows = 20000;
    int uses = 5;
    const QStringList args = app.arguments();
    // Options are read in name and value pairs, so a last name without a value is ignored. A value
    // that is not a number becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--uses"))
            uses = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    // The same password is given to the KORVA_USER role below, and it has to be in the environment
    // before the session connects.
    qputenv("R120_ROLE_PASSWORD", "bench-role");
    devdb::KorvaServer::install();
    devdb::Schema::createEmpty(dir.path());
    devdb::Accounts::setUser(dir.path(), QStringLiteral("BENCH"), QStringLiteral("bench"), {1});
    devdb::Accounts::setRolePassword(dir.path(), QStringLiteral("KORVA_USER"),
                                     QStringLiteral("bench-role"));
    if (!fill(dir.path(), rows))
        return 1;

    session::TGlobal_Library module;
    session::Global_Library = &module;
    module.DBXConnection.setDatabase(QStringLiteral("sqlite:") + dir.path());
    module.DBXConnection.setUserName(QStringLiteral("BENCH"));
    module.DBXConnection.setPassword(QStringLiteral("bench"));
    module.DBXConnection.open();

    auto *dialog = new search::TF_PesquisaGlobal7Report;
    dialog->resize(800, 600);
    std::vector<double> opens, narrowing, everyRow, inverts, invertCollect;
    QElapsedTimer t;
    QTableView *grid = dialog->cxGrid1DBTableView1;
    // Reads the timer without restarting it, so the result counts from the caller's last start or
    // restart. The repaint is immediate, which puts the drawing inside the measured time.
    const auto shown = [&] {
        QApplication::processEvents(); // what the grid has queued
        grid->viewport()->repaint();
        return t.nsecsElapsed() / 1e6;
    };
    // The text is set before the timer restarts, so only the Enter key and what follows it are
    // measured.
    const auto searchFor = [&](const QString &word) {
        dialog->Word_Search->setText(word);
        t.restart();
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
        return shown();
    };

    int collected = 0;
    for (int use = 0; use < uses; ++use) {
        dialog->parametrosPesquisa.Sql = QStringLiteral(
            "SELECT 0 AS SEL, CODIGO AS \"Código\", DESCRICAO AS \"Descrição\", ATIVO "
            "FROM KORVA_MAT.LOCAL_BENCH ORDER BY CODIGO");
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        dialog->Word_Search->clear();
        // The steps run once the dialog's own show-time search is done.
        struct Steps : QObject
        {
            std::function<void()> run;
            // The filter sees the show event before the dialog does, so its first zero timer can
            // be queued ahead of the dialog's search; the second, started from the first, comes
            // after it. Returning false lets the dialog handle the event as usual.
            bool eventFilter(QObject *, QEvent *e) override
            {
                // The dialog queues its first search when shown: come after it.
                if (e->type() == QEvent::Show)
                    QTimer::singleShot(0, this,
                                       [this] { QTimer::singleShot(0, this, [this] { run(); }); });
                return false;
            }
        } steps;
        // Runs inside Open(), while the dialog waits for its user. The first reading therefore
        // counts from the start just before Open(), and the click on OK at the end is what lets
        // Open() return.
        steps.run = [&] {
            opens.push_back(shown());
            narrowing.push_back(searchFor(QStringLiteral("00 - t")));
            everyRow.push_back(searchFor(QString()));
            // This is the last restart of a use. The reading after Open() returns thus includes
            // the inversion, its redraw and the collecting of the marked rows.
            t.restart();
            QTest::mouseClick(dialog->b_InverterSelecao, Qt::LeftButton);
            inverts.push_back(shown());
            QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
        };
        dialog->installEventFilter(&steps);
        t.start();
        std::unique_ptr<QStringList> list = dialog->Open();
        invertCollect.push_back(t.nsecsElapsed() / 1e6);
        // The dialog is reused but the filter object ends with this pass, so it is taken off
        // first.
        dialog->removeEventFilter(&steps);
        // Only the last use's count is kept. A null list gives -1, which makes the exit code 1, as
        // an empty list does.
        collected = list ? list->size() : -1;
    }

    // Integer division matches the table's inactive rows: 25 rows have two of them, 10 and 20, and
    // 23 active.
    out << "multi-select filter dialog, " << rows << " rows (" << rows - rows / 10 << " active), "
        << uses << " uses, median (each use) in ms\n";
    const auto line = [&](const char *what, const std::vector<double> &v) {
        out << "  " << what << ": " << QString::number(median(v), 'f', 1) << " (";
        for (size_t i = 0; i < v.size(); ++i)
            out << (i ? " " : "") << QString::number(v[i], 'f', 1);
        out << ")\n";
    };
    line("open, rows shown            ", opens);
    line("search, narrowing word      ", narrowing);
    line("search, every row           ", everyRow);
    line("  of which invert all, shown", inverts);
    line("invert all + collect on OK  ", invertCollect);
    out << "  rows collected on OK: " << collected << "\n";
    // Figures from a shared machine mean little without its load.
    QFile load(QStringLiteral("/proc/loadavg"));
    // The first three fields are the load averages over 1, 5 and 15 minutes. Where the file does
    // not exist the line is left out.
    if (load.open(QIODevice::ReadOnly))
        out << "  load average: "
            << QString::fromLatin1(load.readAll()).section(QLatin1Char(' '), 0, 2) << "\n";
    // The dialog goes while the library object and its connection still exist; the global pointer
    // is cleared before that local object ends.
    delete dialog;
    session::Global_Library = nullptr;
    return collected > 0 ? 0 : 1;
}
