#include "platform/db/ErrorCodes.h"

#include <QLatin1String>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sqlite3.h>

namespace r120::db {

namespace {

struct OracleCode
{
    int code;
    ErrorCategory category;
};

// Every Oracle number with a category of its own; the rest are General.
// Sorted by number.
constexpr OracleCode oracleCodes[] = {
    {1, ErrorCategory::Constraint}, // unique constraint violated
    {28, ErrorCategory::Connection}, // your session has been killed
    {904, ErrorCategory::NotFound}, // invalid identifier
    {942, ErrorCategory::NotFound}, // table or view does not exist
    {1005, ErrorCategory::Authentication}, // null password given; logon denied
    {1012, ErrorCategory::Connection}, // not logged on
    {1017, ErrorCategory::Authentication}, // invalid username/password; logon denied
    {1031, ErrorCategory::Authentication}, // insufficient privileges
    {1919, ErrorCategory::Authentication}, // role does not exist
    {1979, ErrorCategory::Authentication}, // missing or invalid password for role
    {2396, ErrorCategory::Connection}, // exceeded maximum idle time
    {3113, ErrorCategory::Connection}, // end-of-file on communication channel
    {3114, ErrorCategory::Connection}, // not connected to ORACLE
    {3135, ErrorCategory::Connection}, // connection lost contact
};

constexpr bool sortedByNumber()
{
    for (std::size_t i = 1; i < std::size(oracleCodes); ++i)
        if (oracleCodes[i - 1].code >= oracleCodes[i].code)
            return false;
    return true;
}
static_assert(sortedByNumber(),
              "findOracle searches the list by halves: keep it sorted, no repeats");

const OracleCode *findOracle(int code)
{
    const auto end = std::end(oracleCodes);
    const auto it = std::lower_bound(std::begin(oracleCodes), end, code,
                                     [](const OracleCode &c, int n) { return c.code < n; });
    return it != end && it->code == code ? it : nullptr;
}

} // namespace

SqliteFailure sqliteFailure(int resultCode, QStringView message)
{
    switch (resultCode & 0xff) {
    case SQLITE_CONSTRAINT:
        return {ErrorCategory::Constraint, 1};
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return {ErrorCategory::Connection, 0};
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
        return {ErrorCategory::Io, 0};
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")))
        return {ErrorCategory::NotFound, 942};
    if (message.startsWith(QLatin1String("no such column"))
        || message.startsWith(QLatin1String("no such function")))
        return {ErrorCategory::NotFound, 904};
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("near"))
        || message.startsWith(QLatin1String("incomplete input")))
        return {ErrorCategory::Syntax, 900};
    return {};
}

ErrorCategory oracleCategory(int oracleCode)
{
    const OracleCode *found = findOracle(oracleCode);
    return found ? found->category : ErrorCategory::General;
}

bool oracleSessionLost(int oracleCode)
{
    return oracleCategory(oracleCode) == ErrorCategory::Connection;
}

} // namespace r120::db
