#pragma once

#include "platform/db/DataType.h"
#include "platform/db/Params.h"
#include "platform/db/Value.h"

#include <QString>
#include <memory>
#include <vector>

namespace r120::db {

// A whole fetched result: column descriptions as the driver reports them and
// the rows, each a vector of values in column order.
struct ResultSet
{
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows;
};

// What a connection hands its driver when it opens.
struct ConnectSettings
{
    QString database; // the part after "sqlite:" for the embedded engine
    QString userName;
    QString password;
    // Seconds a driver waits for a server to accept a login (and for any
    // other request on the connection than a statement); 0 leaves the
    // driver's own default.
    int loginTimeout = 0;
};

class DriverSession;

// A result read as it is needed: the statement stays open on its session and
// hands its rows out a batch at a time, in the order the server sends them,
// so that only what the caller holds is in memory. The session's other
// statements run meanwhile. The cursor ends at its last row, when it is
// destroyed, when its statement runs again (its next fetch then raises) and
// with its session (a fetch raises a Connection error).
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    // The result's columns, as fetchAll() would describe them.
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    // The next rows, at most `maxRows` of them (at least one is asked for);
    // fewer only at the end, none after it.
    std::vector<std::vector<Value>> fetchNext(size_t maxRows);
    // True once every row was handed out.
    bool atEnd() const { return m_ended && m_next == m_pending.size(); }

protected:
    RowCursor() = default;
    // Appends the driver's next batch (at least one row) to `rows`; false,
    // with nothing appended, once the result has no more.
    virtual bool fetchBatch(std::vector<std::vector<Value>> &rows) = 0;

    std::vector<ColumnInfo> m_columns;
    // Rows fetched and not yet handed out, from m_next on.
    std::vector<std::vector<Value>> m_pending;
    size_t m_next = 0;
    bool m_ended = false;
};

// A statement prepared once on a session and run again with new values: the
// text is parsed and planned once. It belongs to its session: when the
// session closes, the driver's statement is freed and isValid() turns false
// (whoever holds it prepares the text again on the next session).
class PreparedStatement : public std::enable_shared_from_this<PreparedStatement>
{
public:
    virtual ~PreparedStatement() = default;
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    bool isValid() const { return m_valid; }

    // Runs the statement with these values and fetches every row.
    virtual ResultSet query(const ParamList &params) = 0;
    // Runs the statement with these values and reads its rows as they are
    // asked for (see RowCursor). The default fetches every row at once and
    // hands them out from memory.
    virtual std::unique_ptr<RowCursor> openCursor(const ParamList &params);
    // Runs it as a command; returns the rows it changed (0 where unknown).
    virtual long long execute(const ParamList &params) = 0;
    // Runs it as a command once for each parameter set of `sets` (the
    // parameters without a column there take their value from `params`),
    // in one request to the server where the driver can; returns the rows
    // changed in all. Outside a transaction the sets are all or nothing: a
    // failing set leaves none of them. Inside one (a snapshot), the failure
    // leaves the transaction to the server's rules and to whoever ends it.
    // A failure names the failing set (DatabaseError::inParameterSet). The
    // default runs execute() set by set.
    virtual long long executeArray(const ParamList &params, const ParamArray &sets);

protected:
    PreparedStatement() = default;
    // Frees what the driver holds for the statement; called once, by the
    // session, before the session closes.
    virtual void release() = 0;

private:
    friend class DriverSession;
    bool m_valid = true;
};

// One open session with a database. Statements are sent as written by the
// caller (Oracle SQL); each driver adapts them as its engine needs. Every
// failure is a DatabaseError.
class DriverSession
{
public:
    DriverSession() = default;
    virtual ~DriverSession();
    DriverSession(const DriverSession &) = delete;
    DriverSession &operator=(const DriverSession &) = delete;

    // Runs a statement that returns rows and fetches all of them.
    virtual ResultSet query(const QString &sql, const ParamList &params) = 0;
    // Runs a command; returns the number of rows it changed (0 where unknown).
    virtual long long execute(const QString &sql, const ParamList &params) = 0;

    // Prepares a statement to run many times. A driver that cannot prepare
    // sends the text again at every run.
    std::shared_ptr<PreparedStatement> prepare(const QString &sql);

    // A consistent read across several statements: from beginSnapshot()
    // until endSnapshot() every statement of the session reads one committed
    // state of the database, whatever other sessions commit meanwhile, while
    // the session's own writes (its private filter keys) still work and are
    // seen by its later statements. endSnapshot() commits those writes and
    // lets the next statement read the database as it then stands; it does
    // nothing when no snapshot is open. A snapshot ends with its session.
    virtual void beginSnapshot() = 0;
    virtual void endSnapshot() = 0;
    virtual bool inSnapshot() const = 0;

protected:
    // The driver's own prepared statement, or null to send the text each
    // time.
    virtual std::shared_ptr<PreparedStatement> prepareStatement(const QString &sql);
    // Releases every prepared statement of the session that is still held.
    // A driver calls it first thing in its destructor, while its connection
    // is still open.
    void releasePrepared();

private:
    std::vector<std::weak_ptr<PreparedStatement>> m_prepared;
};

// Opens a session for the database setting: "sqlite:PATH" for the embedded
// development database, anything else an Oracle connect identifier reached
// through ODBC.
std::unique_ptr<DriverSession> openDriverSession(const ConnectSettings &settings);

} // namespace r120::db
