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

std::unique_ptr<DriverSession> openSession(const QString &connectString);

} // namespace r120::db::odbc
