#pragma once

#include <QString>
#include <stdexcept>

namespace r120::db {

// What kind of failure a driver reported; each driver maps its native codes
// to these in one place.
enum class ErrorCategory {
    General,
    Connection, // folder, file or server unreachable, unknown driver
    Authentication, // login, role or permission refused
    Syntax, // a statement the engine cannot parse
    Constraint,
    NotFound, // a table, column, field or routine that does not exist
    Io,
};

// Every failure of the data-access layer. `code` is the server's number
// (the ORA-nnnnn number for the Oracle dialect, 0 when the layer itself
// refuses), `message` the full text shown to a user.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(ErrorCategory category, int code, const QString &message,
                  const QString &sqlState = QString());
    DatabaseError(int code, const QString &message); // category General

    ErrorCategory category() const { return m_category; }
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    // The five-character SQLSTATE an ODBC driver reported; empty elsewhere.
    const QString &sqlState() const { return m_sqlState; }

    // The same error, its message naming the parameter set of an array
    // execution that failed (1-based, of `rows`).
    DatabaseError inParameterSet(int row, int rows) const;

    // "ORA-01017: ..." style text for a server code.
    static QString oracleText(int code, const QString &text);

private:
    ErrorCategory m_category;
    int m_code;
    QString m_message;
    QString m_sqlState;
};

} // namespace r120::db
