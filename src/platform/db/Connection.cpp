/*
 * Opens a driver session on demand and sends statements through it. The run and cursor methods go
 * through guarded(), which gets the session, counts and reports the statement, and drops the
 * session when the link is lost. Prepared statements stay with the caller in `kept`; closing
 * leaves them there, and the next run replaces one that is no longer valid. Cursor fetches happen
 * after guarded() has returned, so GuardedCursor repeats its lost-link handling for them.
 */
#include "platform/db/Connection.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/NameValueText.h"

namespace r120::db {

namespace {

// The prepared statement in `kept`, prepared on `session` when missing or
// left from a closed session.
PreparedStatement &keptStatement(DriverSession &session, const QString &sql,
                                 std::shared_ptr<PreparedStatement> &kept)
{
    // The SQL text is not compared with the one `kept` was prepared from: a caller that changes
    // its text must reset `kept`, or the old statement runs again.
    if (!kept || !kept->isValid())
        kept = session.prepare(sql);
    return *kept;
}

// A cursor whose fetches close the connection when they find the link to
// the server gone, unless the connection went first.
class GuardedCursor : public RowCursor
{
public:
    GuardedCursor(Connection &connection, std::unique_ptr<RowCursor> cursor)
        : m_connection(&connection)
        , m_alive(connection.lifetime())
        , m_cursor(std::move(cursor))
    {
        m_columns = m_cursor->columns();
    }

protected:
    bool fetchBatch(std::vector<std::vector<Value>> &rows) override
    {
        try {
            std::vector<std::vector<Value>> batch = m_cursor->fetchNext(BatchRows);
            if (batch.empty())
                return false;
            rows.insert(rows.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
            return true;
        } catch (const DatabaseError &e) {
            // The cursor holds a plain pointer to the connection, so the lifetime token is checked
            // before the pointer is used. The error itself reaches the caller in either case.
            if (e.category() == ErrorCategory::Connection && !m_alive.expired())
                m_connection->close();
            throw;
        }
    }

private:
    static constexpr size_t BatchRows = 64;
    Connection *m_connection;
    std::weak_ptr<const void> m_alive;
    std::unique_ptr<RowCursor> m_cursor;
};

} // namespace

Connection::~Connection()
{
    close();
}

void Connection::setParams(const QStringList &lines)
{
    close();
    m_params = lines;
}

QString Connection::param(const QString &name) const
{
    return NameValueText::value(m_params, name);
}

bool Connection::hasParam(const QString &name) const
{
    return NameValueText::indexOf(m_params, name) >= 0;
}

void Connection::setParam(const QString &name, const QString &value)
{
    // Closes even when the value is unchanged or the line to remove does not exist.
    close();
    const int i = NameValueText::indexOf(m_params, name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_params.removeAt(i);
        return;
    }
    // An existing line keeps its position but takes the caller's spelling of the name: setting
    // "DATABASE" to "x" over "Database=y" leaves "DATABASE=x" in the same place.
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        m_params[i] = line;
    else
        m_params << line;
}

void Connection::open()
{
    // m_opening stops recursion: a before-connect callback that runs a statement comes back here
    // through session(), returns at once, and session() then raises "is not open yet".
    if (m_session || m_opening)
        return;
    m_opening = true;
    try {
        if (m_beforeConnect)
            m_beforeConnect(*this);
        // The parameters are read after the callback, so values it sets with setParam() count for
        // this very connect.
        ConnectSettings settings;
        settings.database = database();
        settings.userName = userName();
        settings.password = password();
        // Missing or non-numeric text converts to 0 and a negative number is raised to 0, so "30"
        // gives 30 while "abc" and "-5" both give 0.
        settings.loginTimeout = qMax(0, param(QLatin1String(LoginTimeoutParam)).toInt());
        m_session = openDriverSession(settings);
    } catch (...) {
        // If the flag stayed set after a failure, every later open() would return without
        // connecting.
        m_opening = false;
        throw;
    }
    m_opening = false;
    // The session is open from here on: a failing after-connect step leaves
    // it open and reaches whoever opened it.
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Connection::close()
{
    m_session.reset();
}

DriverSession &Connection::session()
{
    if (!m_session) {
        if (!m_autoConnect) {
            throw DatabaseError(
                ErrorCategory::Connection, 0,
                QStringLiteral("[R120] Connection '%1' is closed").arg(m_connectionName));
        }
        open();
        if (!m_session) {
            // Reached from inside the before-connect step itself.
            throw DatabaseError(
                ErrorCategory::Connection, 0,
                QStringLiteral("[R120] Connection '%1' is not open yet").arg(m_connectionName));
        }
    }
    return *m_session;
}

template<typename Run> auto Connection::guarded(const QString &sql, Run run)
{
    // Fetched before counting, so a failed connect adds nothing to the count, and statements of
    // the session set-up are counted and monitored ahead of this one.
    DriverSession &open = session();
    ++m_statementCount;
    if (m_monitor)
        m_monitor(sql);
    try {
        return run(open);
    } catch (const DatabaseError &e) {
        // Closing destroys the session that `open` refers to, so nothing may use it after this
        // point. Errors of other categories leave the session open.
        if (e.category() == ErrorCategory::Connection)
            close();
        throw;
    }
}

void Connection::beginSnapshot()
{
    // Snapshot calls bypass guarded(): they are neither counted nor shown to the monitor, but a
    // lost link closes the connection in the same way.
    DriverSession &open = session();
    try {
        open.beginSnapshot();
    } catch (const DatabaseError &e) {
        if (e.category() == ErrorCategory::Connection)
            close();
        throw;
    }
}

void Connection::endSnapshot()
{
    // Tests m_session directly, because session() could open a new connection merely to end a
    // snapshot that is already gone.
    if (!m_session)
        return;
    try {
        m_session->endSnapshot();
    } catch (const DatabaseError &e) {
        if (e.category() == ErrorCategory::Connection)
            close();
        throw;
    }
}

ResultSet Connection::runQuery(const QString &sql, const ParamList &params)
{
    return guarded(sql, [&](DriverSession &open) { return open.query(sql, params); });
}

long long Connection::runCommand(const QString &sql, const ParamList &params)
{
    return guarded(sql, [&](DriverSession &open) { return open.execute(sql, params); });
}

ResultSet Connection::runQuery(const QString &sql, const ParamList &params,
                               std::shared_ptr<PreparedStatement> &kept)
{
    // Preparing happens inside the guarded call, so a link found lost at that stage also closes
    // the connection.
    return guarded(
        sql, [&](DriverSession &open) { return keptStatement(open, sql, kept).query(params); });
}

long long Connection::runCommand(const QString &sql, const ParamList &params,
                                 std::shared_ptr<PreparedStatement> &kept)
{
    return guarded(
        sql, [&](DriverSession &open) { return keptStatement(open, sql, kept).execute(params); });
}

std::unique_ptr<RowCursor> Connection::openCursor(const QString &sql, const ParamList &params,
                                                  std::shared_ptr<PreparedStatement> &kept)
{
    std::unique_ptr<RowCursor> cursor = guarded(sql, [&](DriverSession &open) {
        return keptStatement(open, sql, kept).openCursor(params);
    });
    return std::make_unique<GuardedCursor>(*this, std::move(cursor));
}

long long Connection::runCommandArray(const QString &sql, const ParamList &params,
                                      const ParamArray &sets,
                                      std::shared_ptr<PreparedStatement> &kept)
{
    // Returns before guarded(), so an empty array does not even open the connection.
    if (sets.isEmpty())
        return 0;
    return guarded(sql, [&](DriverSession &open) {
        return keptStatement(open, sql, kept).executeArray(params, sets);
    });
}

} // namespace r120::db
