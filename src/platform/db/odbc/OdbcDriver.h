#pragma once

#include "platform/db/Driver.h"

#include <memory>

namespace r120::db::odbc {

// Builds the ODBC connect string for a database setting: a text that holds
// "=" is a connect string of its own; anything else is an Oracle connect
// identifier, reached through the driver named by R120_ODBC_DRIVER
// ("Driver={...};DBQ=<id>") or else as a data source name ("DSN=<id>").
// User and password are added unless the string has them; values are braced
// so that ';' or '}' in a password cannot change the string.
QString connectString(const QString &database, const QString &userName, const QString &password);

// Seconds the driver waits for a login (and for any request on the
// connection other than a statement) when the settings name none.
constexpr int DefaultLoginTimeout = 20;

// Connects without prompting. A refused or timed-out login, an unknown data
// source or driver raise DatabaseError (category Connection or
// Authentication) naming the cause and never the password. Results are
// fetched in blocks of rows where the columns allow it.
std::unique_ptr<DriverSession> openSession(const QString &connectString, int loginTimeout = 0);

} // namespace r120::db::odbc
