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

// One open session with a database. Statements are sent as written by the
// caller (Oracle SQL); each driver adapts them as its engine needs. Every
// failure is a DatabaseError.
class DriverSession
{
public:
    virtual ~DriverSession() = default;

    // Runs a statement that returns rows and fetches all of them.
    virtual ResultSet query(const QString &sql, const ParamList &params) = 0;
    // Runs a command; returns the number of rows it changed (0 where unknown).
    virtual long long execute(const QString &sql, const ParamList &params) = 0;
};

// Opens a session for the database setting: "sqlite:PATH" for the embedded
// development database, anything else an Oracle connect identifier reached
// through ODBC.
std::unique_ptr<DriverSession> openDriverSession(const ConnectSettings &settings);

} // namespace r120::db
