#pragma once

#include "platform/db/DatabaseError.h"

#include <QStringView>

// The native codes of the two engines we speak to, mapped to our error
// categories. Each driver (and the development server's own SQLite code)
// asks here, so that one failure gets one category whichever road it took.
namespace r120::db {

// What an SQLite failure means for us: its category and the Oracle number
// that says the same (0 when there is none).
struct SqliteFailure
{
    ErrorCategory category = ErrorCategory::General;
    int oracleCode = 0;
};

// `resultCode` is a primary or extended SQLite result code; `message` is
// the engine's text for it (sqlite3_errmsg), read only when the code alone
// does not tell (SQLITE_ERROR covers unknown tables, columns, functions
// and syntax errors alike).
SqliteFailure sqliteFailure(int resultCode, QStringView message);

// The category an Oracle server error ORA-nnnnn belongs to, General for a
// number that names nothing more specific.
ErrorCategory oracleCategory(int oracleCode);

// True for the numbers with which Oracle says the session is gone (killed,
// not logged on, idle time exceeded, end of file on the channel, not
// connected, lost contact): the connection must be opened again.
bool oracleSessionLost(int oracleCode);

} // namespace r120::db
