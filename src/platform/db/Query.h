#pragma once

#include "platform/db/Driver.h"
#include "platform/db/Params.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace r120::db {

class Connection;

// A statement on a connection: a list of lines sent joined by line breaks,
// with `:name` parameters matched without regard to case, one parameter per
// name however often it occurs. Values are always bound, never written into
// the text. The statement is prepared at its first run and run again with
// the values then set, until its text changes or the session closes.
class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Connection &connection() const { return *m_connection; }

    const QStringList &sql() const { return m_lines; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text); // one line (which may hold line breaks)
    void addLine(const QString &line);
    void clearSql();
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    Param &paramByName(const QString &name) { return m_params.byName(name); }

    // Runs the statement and fetches every row, with the connection's type map
    // applied to the columns and their values.
    ResultSet fetchAll();
    // Runs the statement and reads its rows as they are asked for (see
    // RowCursor), with the type map applied as fetchAll() applies it. The
    // cursor ends when the statement runs again or its text changes.
    std::unique_ptr<RowCursor> openCursor();
    // Runs a command without a result set; returns the rows it changed.
    long long execute();
    // Runs the command once for each parameter set of `sets`, in one array
    // execution (one round trip where the driver can); parameters without a
    // column in `sets` take their value from params(). Returns the rows
    // changed in all; see PreparedStatement::executeArray for failures.
    long long executeArray(const ParamArray &sets);

    // Queries that exist in the process (a test checks that none is left
    // behind).
    static int liveCount();

private:
    Connection *m_connection;
    QStringList m_lines;
    ParamList m_params;
    std::shared_ptr<PreparedStatement> m_prepared;
};

} // namespace r120::db
