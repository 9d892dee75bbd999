/*
 * Opens the session that a database setting asks for and supplies the behaviour drivers share.
 * Prepared statements fall back to sending their text again, cursors to a result held in memory,
 * and array execution to one run per set. A session tracks its statements through weak pointers,
 * so it can invalidate them when it closes without keeping them alive.
 */
#include "platform/db/Driver.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/odbc/OdbcDriver.h"
#include "platform/db/sqlite/SqliteDriver.h"

#include <QRegularExpression>
#include <algorithm>

namespace r120::db {

namespace {

// For a driver that does not prepare: the text is sent again at each run.
class TextStatement : public PreparedStatement
{
public:
    TextStatement(DriverSession &session, const QString &sql)
        : m_session(&session)
        , m_sql(sql)
    {
    }

    ResultSet query(const ParamList &params) override { return m_session->query(m_sql, params); }
    long long execute(const ParamList &params) override
    {
        return m_session->execute(m_sql, params);
    }

protected:
    // Drops the borrowed session pointer. The statement must not be run after this; holders check
    // isValid() first.
    void release() override { m_session = nullptr; }

private:
    DriverSession *m_session;
    QString m_sql;
};

// A result fetched whole, handed out from memory.
class FetchedCursor : public RowCursor
{
public:
    explicit FetchedCursor(ResultSet result)
    {
        m_columns = std::move(result.columns);
        m_pending = std::move(result.rows);
        // Marked as ended from the start, so fetchNext() serves the stored rows and does not ask
        // for a batch.
        m_ended = true;
    }

protected:
    bool fetchBatch(std::vector<std::vector<Value>> &) override { return false; }
};

} // namespace

std::vector<std::vector<Value>> RowCursor::fetchNext(size_t maxRows)
{
    maxRows = std::max<size_t>(1, maxRows);
    if (m_next == m_pending.size()) {
        m_pending.clear();
        m_next = 0;
    }
    // Batches are added until the request can be met. With 100 rows pending, 80 of them handed out
    // and 50 wanted, the 80 are erased and fetching goes on behind the remaining 20. If the last
    // batch exactly fills a request, m_ended is still false, and the next call returns no rows.
    while (!m_ended && m_pending.size() - m_next < maxRows) {
        if (m_next > 0) {
            // What was handed out goes before the next batch comes.
            m_pending.erase(m_pending.begin(),
                            m_pending.begin() + static_cast<std::ptrdiff_t>(m_next));
            m_next = 0;
        }
        if (!fetchBatch(m_pending))
            m_ended = true;
    }
    const size_t count = std::min(maxRows, m_pending.size() - m_next);
    std::vector<std::vector<Value>> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i)
        rows.push_back(std::move(m_pending[m_next + i]));
    // The rows were moved out, so those before m_next are spent and must not be read again.
    m_next += count;
    return rows;
}

std::unique_ptr<RowCursor> PreparedStatement::openCursor(const ParamList &params)
{
    return std::make_unique<FetchedCursor>(query(params));
}

long long PreparedStatement::executeArray(const ParamList &params, const ParamArray &sets)
{
    long long changed = 0;
    for (int row = 0; row < sets.rows(); ++row) {
        try {
            changed += execute(sets.paramsOf(params, row));
        } catch (const DatabaseError &e) {
            // Sets count from 0 here and from 1 in the message. The rethrown error keeps its
            // category, code and SQLSTATE, and the sets after it are not run.
            throw e.inParameterSet(row + 1, sets.rows());
        }
    }
    return changed;
}

DriverSession::~DriverSession()
{
    // Finds an empty list if the driver's destructor has already released the statements, as it
    // should while its connection is open.
    releasePrepared();
}

std::shared_ptr<PreparedStatement> DriverSession::prepare(const QString &sql)
{
    std::shared_ptr<PreparedStatement> statement = prepareStatement(sql);
    if (!statement)
        statement = std::make_shared<TextStatement>(*this, sql);
    // Statements nobody holds any more drop out of the list here.
    m_prepared.erase(
        std::remove_if(m_prepared.begin(), m_prepared.end(),
                       [](const std::weak_ptr<PreparedStatement> &p) { return p.expired(); }),
        m_prepared.end());
    // Stored as a weak pointer: the caller alone decides how long the statement lives.
    m_prepared.push_back(statement);
    return statement;
}

std::shared_ptr<PreparedStatement> DriverSession::prepareStatement(const QString &)
{
    return nullptr;
}

void DriverSession::releasePrepared()
{
    for (const std::weak_ptr<PreparedStatement> &p : m_prepared) {
        // lock() keeps the statement alive during release() and skips one that is already gone.
        // The validity flag limits release() to one call per statement.
        if (const std::shared_ptr<PreparedStatement> statement = p.lock()) {
            if (statement->m_valid) {
                statement->m_valid = false;
                statement->release();
            }
        }
    }
    m_prepared.clear();
}

std::unique_ptr<DriverSession> openDriverSession(const ConnectSettings &settings)
{
    const QString &database = settings.database;
    if (database.isEmpty()) {
        throw DatabaseError(
            ErrorCategory::Connection, 12154,
            DatabaseError::oracleText(12154,
                                      QStringLiteral("TNS:could not resolve the "
                                                     "connect identifier specified")));
    }
    // "word:" starts a driver prefix; "host:1521/service" is an Oracle
    // identifier, whose colon is followed by a port number.
    static const QRegularExpression prefix(QStringLiteral("^([A-Za-z][A-Za-z0-9_+-]*):(?!\\d)"));
    // The lookahead rejects a digit after the colon, so "host:1521/service" has no prefix, while
    // "sqlite:FOLDER" gives "sqlite" and leaves "FOLDER".
    const QRegularExpressionMatch m = prefix.match(database);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        const QString rest = database.mid(m.capturedLength(0));
        if (name == QLatin1String("sqlite"))
            return sqlite::openSession(rest, settings);
        if (name == QLatin1String("odbc"))
            return odbc::openSession(
                odbc::connectString(rest, settings.userName, settings.password),
                settings.loginTimeout);
        // An unknown word before a colon is an error unless the setting contains "=". In that case
        // it is taken for a connect string and passed on whole below.
        if (!database.contains(QLatin1Char('='))) {
            throw DatabaseError(ErrorCategory::Connection, 0,
                                QStringLiteral("[R120] Unknown database driver prefix '%1:' in the "
                                               "database setting (use sqlite:FOLDER, odbc:CONNECT "
                                               "STRING or an Oracle connect identifier)")
                                    .arg(m.captured(1)));
        }
    }
    return odbc::openSession(odbc::connectString(database, settings.userName, settings.password),
                             settings.loginTimeout);
}

} // namespace r120::db
