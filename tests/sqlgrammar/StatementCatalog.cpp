/*
 * Gathers the SQL texts the library sends and renders them as one text for comparison with a
 * stored file. Statements issued by session and utility calls are captured by running those calls
 * against a development server with a monitor on the connection; the report's statements are taken
 * from their builders and not run. collect() does the gathering and golden() the rendering, both
 * in the order in which the entries were added, so moving a call changes the output.
 */
#include "StatementCatalog.h"

#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "reports/quarters/run/QuartersSql.h"
#include "session/DatabaseUtils.h"
#include "session/U_Global_Library.h"
#include "support/DevDatabase.h"

#include <QStringList>
#include <functional>

using namespace r120;

namespace {

// Holds a reference to the connection, which must outlive it.
class Collector
{
public:
    explicit Collector(db::Connection &connection)
        : m_connection(connection)
    {
    }

    // A statement a builder returns as lines.
    void add(const QString &name, const QStringList &lines)
    {
        m_statements.push_back({name, lines.join(QLatin1Char('\n'))});
    }

    // Every statement `run` sends on the collecting connection; numbered
    // "name 1/3" when it sends more than one.
    void sent(const QString &name, const std::function<void()> &run)
    {
        QStringList texts;
        // The monitor writes into a local list through a reference, so it has to be removed on
        // every way out, the exception path included. Otherwise the next statement would write to
        // a list that no longer exists.
        m_connection.setStatementMonitor([&texts](const QString &sql) { texts << sql; });
        try {
            run();
        } catch (...) {
            m_connection.setStatementMonitor(nullptr);
            throw;
        }
        m_connection.setStatementMonitor(nullptr);
        // Numbering waits until the run is over because the total is part of the name: two texts
        // sent under "X" become "X 1/2" and "X 2/2", a single one stays "X". A run that throws
        // adds nothing.
        for (int i = 0; i < texts.size(); ++i) {
            const QString numbered = texts.size() == 1
                ? name
                : QStringLiteral("%1 %2/%3").arg(name).arg(i + 1).arg(texts.size());
            m_statements.push_back({numbered, texts.at(i)});
        }
    }

    // Moves the list out, so it is called once, after the last entry.
    std::vector<CatalogStatement> take() { return std::move(m_statements); }

private:
    db::Connection &m_connection;
    std::vector<CatalogStatement> m_statements;
};

} // namespace

std::vector<CatalogStatement> StatementCatalog::collect()
{
    DevDatabase database;
    // The server and the environment get the same password, otherwise the opening below would be
    // refused. Using the known constant also lets golden() find it in the captured text.
    qputenv("R120_ROLE_PASSWORD", RolePassword);
    r120::devdb::Accounts::setRolePassword(database.path(), QStringLiteral("KORVA_USER"),
                                           QLatin1String(RolePassword));
    // Declared after the database, so it is destroyed first and its connections are gone before
    // the server's files are.
    session::TGlobal_Library module;
    db::Connection &connection = module.DBXConnection;
    connection.setDatabase(database.setting());
    connection.setUserName(QLatin1String(DevDatabase::User));
    connection.setPassword(QLatin1String(DevDatabase::Password));
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));

    Collector c(connection);

    // Session set-up, run by every opening of the main connection, and the
    // company switch.
    c.sent(QStringLiteral("session set-up"), [&] { connection.open(); });
    c.sent(QStringLiteral("SetEmpresa"), [&] { module.SetEmpresa(2); });

    // Database utilities and the filter-key table, once per value column.
    c.sent(QStringLiteral("GetDataServidor"), [&] { session::GetDataServidor(connection); });
    c.sent(QStringLiteral("GetLogotipoEmpresa"), [&] { session::GetLogotipoEmpresa(connection); });
    c.sent(QStringLiteral("DeleteClausulaIn"), [&] { session::DeleteClausulaIn(connection, 1); });
    c.sent(QStringLiteral("InsertClausulaIn NUMERO"),
           [&] { session::InsertClausulaIn(connection, 1, db::Value::fromInt32(7)); });
    c.sent(QStringLiteral("InsertClausulaIn DATA"),
           [&] { session::InsertClausulaIn(connection, 1, db::Value::fromDateTime(46000)); });
    c.sent(QStringLiteral("InsertClausulaIn CARACTER"),
           [&] { session::InsertClausulaIn(connection, 1, db::Value::fromString("MI")); });

    // The R120 report's data sets.
    using namespace quarters;
    c.add(QStringLiteral("QuartersSql linhaProducao"), sql::linhaProducao());
    c.add(QStringLiteral("QuartersSql opcaoImpressao"), sql::opcaoImpressao());
    c.add(QStringLiteral("QuartersSql relatorio"), sql::relatorio());
    c.add(QStringLiteral("QuartersSql classificado"), sql::classificado());
    c.add(QStringLiteral("QuartersSql lotes"), sql::lotes());
    c.add(QStringLiteral("QuartersSql resumo"), sql::resumo());
    c.add(QStringLiteral("QuartersSql legenda"), sql::legenda());
    c.add(QStringLiteral("QuartersSql codigoCamara"), sql::codigoCamara());
    // The window's pickers: the statements the multi-select filter dialog
    // opens (it reads them as the inner part of its own search statement).
    c.add(QStringLiteral("QuartersSql camaraPicker"), sql::camaraPicker());
    c.add(QStringLiteral("QuartersSql destinoPicker"), sql::destinoPicker());

    return c.take();
}

QString StatementCatalog::golden(const std::vector<CatalogStatement> &statements)
{
    QString out = QStringLiteral(
        "-- Every statement text the R120 library sends to the plant's Oracle server, as the\n"
        "-- server receives it (:name marks a bound value). Each is checked against Oracle's\n"
        "-- grammar by tst_oraclegrammar, which fails while a text differs from this file.\n"
        "-- The role password is shown masked.\n");
    for (const CatalogStatement &s : statements) {
        QString text = s.text;
        // Masking is done here, not while collecting: the entries from collect() still hold the
        // password. Each occurrence becomes eight asterisks, whatever its length.
        text.replace(QLatin1String(RolePassword), QStringLiteral("********"));
        // Each entry is a blank line, a "-- name" line, the statement, and a line with a single
        // "/", which SQL*Plus takes as the end of a statement.
        out += QStringLiteral("\n-- ") + s.name + QLatin1Char('\n') + text
            + QStringLiteral("\n/\n");
    }
    return out;
}
