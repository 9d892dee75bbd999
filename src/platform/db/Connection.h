#pragma once

#include "platform/db/DataType.h"
#include "platform/db/Driver.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace r120::db {

// A database connection. Its parameters are NAME=VALUE lines (names compared
// without regard to case; setting an empty value removes the line). Setting a
// parameter while open closes the connection. With automatic connect on, the
// first statement that needs the connection opens it. The before-connect
// callback runs before the driver is asked, the after-connect callback right
// after the session opened; an after-connect failure propagates and leaves
// the connection open.
class Connection
{
public:
    using Callback = std::function<void(Connection &)>;
    // Sees each statement text as it goes to the session (values are not
    // part of it: parameters stay ":name").
    using StatementMonitor = std::function<void(const QString &sql)>;

    static constexpr const char *DatabaseParam = "Database";
    static constexpr const char *UserNameParam = "User_Name";
    static constexpr const char *PasswordParam = "Password";
    static constexpr const char *LoginTimeoutParam = "LoginTimeout"; // in seconds

    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &connectionName() const { return m_connectionName; }
    void setConnectionName(const QString &name) { m_connectionName = name; }

    // Parameter lines.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &lines); // replaces all lines
    QString param(const QString &name) const; // empty when missing
    bool hasParam(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    QString database() const { return param(QLatin1String(DatabaseParam)); }
    void setDatabase(const QString &v) { setParam(QLatin1String(DatabaseParam), v); }
    QString userName() const { return param(QLatin1String(UserNameParam)); }
    void setUserName(const QString &v) { setParam(QLatin1String(UserNameParam), v); }
    QString password() const { return param(QLatin1String(PasswordParam)); }
    void setPassword(const QString &v) { setParam(QLatin1String(PasswordParam), v); }

    bool autoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool on) { m_autoConnect = on; }

    void setBeforeConnect(Callback cb) { m_beforeConnect = std::move(cb); }
    void setAfterConnect(Callback cb) { m_afterConnect = std::move(cb); }

    void setStatementMonitor(StatementMonitor monitor) { m_monitor = std::move(monitor); }
    // Statements sent on this connection so far (each one a round trip to
    // the server), whether they succeeded or not; the session set-up's
    // included.
    quint64 statementCount() const { return m_statementCount; }

    // One consistent read for a run of statements (see DriverSession): opens
    // the session first when needed. endSnapshot() does nothing without an
    // open snapshot, also when the session closed since (a lost connection
    // ends its snapshot with it).
    void beginSnapshot();
    void endSnapshot();
    bool inSnapshot() const { return m_session && m_session->inSnapshot(); }

    const TypeMap &typeMap() const { return m_typeMap; }
    void setTypeMap(TypeMap rules) { m_typeMap = std::move(rules); }

    bool isOpen() const { return m_session != nullptr; }
    void open();
    void close();

    // The open session; opens it first when closed and automatic connect is
    // on, else raises.
    DriverSession &session();

    // Run a statement on the session (opening it as session() does). A
    // failure of category Connection means the link to the server is gone:
    // the connection closes, and the next statement connects again.
    ResultSet runQuery(const QString &sql, const ParamList &params);
    long long runCommand(const QString &sql, const ParamList &params);
    // The same with the statement kept prepared in `kept`: it runs again with
    // new values, and is prepared anew when missing or when the session it
    // belonged to closed.
    ResultSet runQuery(const QString &sql, const ParamList &params,
                       std::shared_ptr<PreparedStatement> &kept);
    long long runCommand(const QString &sql, const ParamList &params,
                         std::shared_ptr<PreparedStatement> &kept);
    // The statement kept prepared as above, opened as a cursor (see
    // RowCursor): one statement for the monitor and statementCount(). A
    // fetch that finds the link to the server gone closes the connection
    // as a statement would.
    std::unique_ptr<RowCursor> openCursor(const QString &sql, const ParamList &params,
                                          std::shared_ptr<PreparedStatement> &kept);
    // A command run once per parameter set in one array execution (see
    // PreparedStatement::executeArray), kept prepared as above. It is one
    // statement for the monitor and statementCount(); no set sends nothing.
    long long runCommandArray(const QString &sql, const ParamList &params, const ParamArray &sets,
                              std::shared_ptr<PreparedStatement> &kept);

    // Expires when the connection is destroyed: an object that may outlive
    // the connection it works on checks it before touching the connection.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    // Runs `run` on the open session; a Connection error closes it.
    template<typename Run> auto guarded(const QString &sql, Run run);

    QString m_connectionName;
    QStringList m_params;
    bool m_autoConnect = true;
    Callback m_beforeConnect;
    Callback m_afterConnect;
    TypeMap m_typeMap;
    StatementMonitor m_monitor;
    quint64 m_statementCount = 0;
    std::unique_ptr<DriverSession> m_session;
    bool m_opening = false;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

} // namespace r120::db
