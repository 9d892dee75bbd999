#pragma once

// Private to the ODBC driver: the handles, texts and error reporting its
// files share.

#include "platform/db/DatabaseError.h"

#include <QString>
#include <memory>
#include <string>
#ifdef _WIN32
// Windows' ODBC headers use its base types without including them.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace r120::db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

constexpr char driverTag[] = "[R120][ODBC] ";

// ---------------------------------------------------------------- handles

// Each handle is freed in exactly one place: its deleter.
struct EnvFree
{
    void operator()(SQLHENV h) const { SQLFreeHandle(SQL_HANDLE_ENV, h); }
};
struct DbcFree
{
    void operator()(SQLHDBC h) const
    {
        SQLDisconnect(h);
        SQLFreeHandle(SQL_HANDLE_DBC, h);
    }
};
struct StmtFree
{
    void operator()(SQLHSTMT h) const { SQLFreeHandle(SQL_HANDLE_STMT, h); }
};
using EnvHandle = std::unique_ptr<void, EnvFree>;
using DbcHandle = std::unique_ptr<void, DbcFree>;
using StmtHandle = std::unique_ptr<void, StmtFree>;

inline std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

inline SQLWCHAR *wptr(std::u16string &text)
{
    return reinterpret_cast<SQLWCHAR *>(text.data());
}

// ---------------------------------------------------------------- errors

// What a driver said about its last failure on a handle.
struct Diagnostics
{
    QString sqlState;
    int native = 0;
    QString message;
};

// What the driver says about the last failure on the handle (up to three
// records, the first naming the cause); empty for a null handle.
Diagnostics diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The one place that maps a driver's diagnostics to a DatabaseError (see
// the definition for the rules).
[[noreturn]] void raise(const Diagnostics &d, const QString &what,
                        ErrorCategory fallback = ErrorCategory::General, bool lost = false);
[[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString &what,
                        ErrorCategory fallback = ErrorCategory::General);

// Raises the handle's diagnostics unless `rc` succeeded or is SQL_NO_DATA.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &what);

// Whether the driver finds the connection dead.
bool connectionDead(SQLHDBC dbc);

// A failed call on a statement of `dbc`: when the driver finds the
// connection dead, the error says so and is a Connection error, so that the
// connection opens a new session for the next statement.
void checkStatement(SQLRETURN rc, SQLHSTMT stmt, SQLHDBC dbc, const QString &what);

// The same error with every occurrence of `secret` masked.
[[noreturn]] void rethrowWithout(const DatabaseError &e, const QString &secret);

// ---------------------------------------------------------------- connect string

// The password of a connect string, so that no message repeats it.
QString passwordOf(const QString &connect);

} // namespace r120::db::odbc
