/*
 * Runs SQL through ODBC and returns results as Value rows. openSession() connects an OdbcSession;
 * a statement then goes through prepareHandle(), which swaps named parameters for markers, and
 * executeHandle(), which binds the values, before readResult() or changedRows() collects the
 * outcome. The one-shot calls drop their statement afterwards, while OdbcStatement keeps it for
 * more runs. Failed calls that are checked end in raise(), which throws a DatabaseError. Handles
 * must go in the order statement, connection, environment.
 */
#include "platform/db/odbc/OdbcDriver.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/db/SqlLexer.h"

#include <QRegularExpression>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace r120::db::odbc {

namespace {

// wptr() and the fromUtf16() calls cast between the two character types, which works only while
// they have the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

const QString driverTag = QStringLiteral("[R120][ODBC] ");

struct EnvFree
{
    void operator()(SQLHENV h) const { SQLFreeHandle(SQL_HANDLE_ENV, h); }
};
struct DbcFree
{
    // ODBC refuses to free a connection handle that is still connected, so the disconnect has to
    // come first.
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

// Makes a copy because the ODBC calls want a pointer to writable characters. The size counts
// UTF-16 units, the same unit in which SQLDriverConnectW and SQLPrepareW take their lengths.
std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// The pointer is good only until the string is changed or destroyed, so the caller keeps the
// string in a named variable across the call.
SQLWCHAR *wptr(std::u16string &text)
{
    return reinterpret_cast<SQLWCHAR *>(text.data());
}

// The one place that maps a driver's diagnostics to a DatabaseError: the
// server's ORA- number where the message carries one, else the native code,
// and the category from the SQLSTATE class.
[[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString &what,
                        ErrorCategory fallback = ErrorCategory::General)
{
    // Room for the five characters of an SQLSTATE and the terminating zero.
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR text[1024] = {0};
    SQLSMALLINT length = 0;
    QString sqlState;
    QString message;
    // Only the first diagnostic record is read. With a null handle, or when the driver has no
    // record, `what` stands in as the message and the SQLSTATE stays empty, so the category is
    // normally the fallback.
    if (handle
        && SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, 1, state, &native, text,
                                        static_cast<SQLSMALLINT>(sizeof text / sizeof text[0]),
                                        &length))) {
        sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
    } else {
        message = what;
    }
    int code = static_cast<int>(native);
    // The five digits are read as a decimal number, leading zeros dropped: ORA-01017 gives 1017,
    // which replaces the native code.
    static const QRegularExpression oracle(QStringLiteral("ORA-(\\d{5})"));
    const QRegularExpressionMatch m = oracle.match(message);
    if (m.hasMatch())
        code = m.captured(1).toInt();
    ErrorCategory category = fallback;
    // The order matters. The two codes win over any SQLSTATE, and the narrower class 42S must be
    // tested before 42, or a missing table would be reported as a syntax error.
    if (sqlState.startsWith(QLatin1String("28")) || code == 1017 || code == 1979)
        category = ErrorCategory::Authentication;
    else if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("IM002"))
        category = ErrorCategory::Connection;
    else if (sqlState.startsWith(QLatin1String("42S")))
        category = ErrorCategory::NotFound;
    else if (sqlState.startsWith(QLatin1String("42")))
        category = ErrorCategory::Syntax;
    else if (sqlState.startsWith(QLatin1String("23")))
        category = ErrorCategory::Constraint;
    // A full text looks like "[R120][ODBC] cannot connect: 08001 ..." with the driver's words at
    // the end. The comparison with `what` keeps the text from appearing twice when the driver gave
    // none.
    QString full = driverTag + what;
    if (!message.isEmpty() && message != what)
        full += QStringLiteral(": ")
            + (sqlState.isEmpty() ? QString() : sqlState + QLatin1Char(' ')) + message;
    throw DatabaseError(category, code, full);
}

// SQL_NO_DATA passes because it reports an outcome, not a failure: the end of the rows in a fetch,
// or an update that touched none. Call it before any other ODBC call on the handle, since the next
// call replaces the diagnostics.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        raise(handleType, handle, what);
}

// Braces let a value contain semicolons. A closing brace inside is doubled so that it does not end
// the value early: a}b becomes {a}}b}.
QString braced(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + out + QLatin1Char('}');
}

// The key must stand at the start or after a semicolon, so "MYUID=x" does not count as UID while
// "; uid = x" does. The key goes into the pattern unescaped and must therefore be free of regex
// characters.
bool hasKey(const QString &connect, const QString &key)
{
    const QRegularExpression re(QStringLiteral("(^|;)\\s*%1\\s*=").arg(key),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(connect).hasMatch();
}

// Oracle's :name parameters become positional markers, one per occurrence.
QString positional(const QString &sql, QStringList *names)
{
    // "a = :X or b = :X" becomes "a = ? or b = ?" with the names X, X. Position i of the list
    // belongs to marker i + 1, so the list must arrive empty.
    QString out;
    out.reserve(sql.size());
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind == SqlTokenKind::Parameter) {
            *names << t.text(sql).mid(1).toString();
            out += QLatin1Char('?');
        } else {
            out += t.text(sql);
        }
    }
    return out;
}

// The type chosen here also decides how read() fetches the column, so the two switches must be
// changed together. Types not listed become WideString and are fetched as text.
ColumnInfo describe(const QString &name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits)
{
    ColumnInfo c;
    c.name = name;
    c.precision = static_cast<int>(size);
    c.scale = digits;
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // DECIMAL(10,0) becomes BCD and is read as a 64-bit integer, DECIMAL(10,2) becomes FmtBCD
        // and is read as a double. A size of 0 gives no precision to rely on and also takes the
        // double route.
        c.type = (digits == 0 && size > 0) ? DataType::BCD : DataType::FmtBCD;
        break;
    case SQL_TINYINT:
        c.type = DataType::SByte;
        break;
    case SQL_SMALLINT:
        c.type = DataType::Int16;
        break;
    case SQL_INTEGER:
        c.type = DataType::Int32;
        break;
    case SQL_BIGINT:
        c.type = DataType::Int64;
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c.type = DataType::Double;
        break;
    case SQL_BIT:
        c.type = DataType::Boolean;
        break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        c.type = DataType::DateTime;
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
        c.type = DataType::AnsiString;
        c.size = static_cast<int>(size);
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        c.type = DataType::WideString;
        c.size = static_cast<int>(size);
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        c.type = DataType::Memo;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        c.type = DataType::Blob;
        break;
    default:
        c.type = DataType::WideString;
        break;
    }
    return c;
}

// Storage that a bound parameter points into until the statement ran.
struct BoundParam
{
    // Length in bytes, or SQL_NULL_DATA. The driver reads it during SQLExecute, not when it is
    // bound, so it must live as long as the value.
    SQLLEN indicator = 0;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT stamp {};
    std::u16string text;
    QByteArray bytes;
};

// One connection with its environment. The static helpers work on a bare statement handle, so that
// OdbcStatement can share them with the one-shot calls.
class OdbcSession : public DriverSession
{
public:
    explicit OdbcSession(const QString &connect)
    {
        SQLHANDLE env = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            raise(SQL_HANDLE_ENV, nullptr, QStringLiteral("cannot allocate an ODBC environment"));
        m_env.reset(env);
        // The version has to be declared before a connection is allocated from the environment;
        // ODBC rejects the allocation otherwise.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLHANDLE dbc = nullptr;
        check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env,
              QStringLiteral("cannot allocate an ODBC connection"));
        std::u16string text = wide(connect);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(
            dbc, nullptr, wptr(text), static_cast<SQLSMALLINT>(text.size()), out,
            static_cast<SQLSMALLINT>(sizeof out / sizeof out[0]), &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // Diagnostics first: freeing the handle would lose them.
            try {
                raise(SQL_HANDLE_DBC, dbc, QStringLiteral("cannot connect"),
                      ErrorCategory::Connection);
            } catch (...) {
                // Freed directly and not through DbcFree, as there is no connection to close. The
                // environment is already owned by m_env, which is destroyed when the constructor
                // throws.
                SQLFreeHandle(SQL_HANDLE_DBC, dbc);
                throw;
            }
        }
        // Ownership passes only now, once connected, because the deleter of m_dbc disconnects.
        m_dbc.reset(dbc);
    }

    ResultSet query(const QString &sql, const ParamList &params) override
    {
        // The handle has to outlive readResult(), which copies all rows out; the statement and its
        // cursor are freed on return.
        StmtHandle stmt = run(sql, params);
        return readResult(stmt.get());
    }

    long long execute(const QString &sql, const ParamList &params) override
    {
        StmtHandle stmt = run(sql, params);
        return changedRows(stmt.get());
    }

    // A statement prepared by prepareStatement(): parsed once, executed
    // again with new values.
    struct Prepared
    {
        StmtHandle stmt;
        QStringList names; // the parameter of each position
    };

    Prepared prepareHandle(const QString &sql)
    {
        SQLHANDLE raw = nullptr;
        check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc.get(), &raw), SQL_HANDLE_DBC, m_dbc.get(),
              QStringLiteral("cannot allocate a statement"));
        // The raw handle gets its owner before the SQL is prepared, so a failing SQLPrepareW still
        // frees it when check() throws.
        Prepared prepared {StmtHandle(raw), {}};
        std::u16string text = wide(positional(sql, &prepared.names));
        check(SQLPrepareW(raw, wptr(text), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT,
              raw, QStringLiteral("cannot prepare the statement"));
        return prepared;
    }

    // Binds the values and executes; the bound storage lives until the
    // statement ran.
    static void executeHandle(const Prepared &prepared, const ParamList &params)
    {
        SQLHSTMT raw = prepared.stmt.get();
        const QStringList &names = prepared.names;
        // Sized once before binding: the driver keeps addresses into these elements, and a vector
        // that grew would move them. The storage ends with this function, so a later run has to
        // bind afresh.
        std::vector<BoundParam> bound(static_cast<size_t>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            // A name without a matching parameter is sent as NULL, not reported. A name used twice
            // is looked up and bound for each of its positions.
            const Param *p = params.find(names.at(i));
            bind(raw, static_cast<SQLUSMALLINT>(i + 1), p ? p->value() : Value::null(),
                 bound[static_cast<size_t>(i)]);
        }
        const SQLRETURN rc = SQLExecute(raw);
        if (rc != SQL_NO_DATA)
            check(rc, SQL_HANDLE_STMT, raw, QStringLiteral("the statement failed"));
    }

    static long long changedRows(SQLHSTMT stmt)
    {
        SQLLEN count = 0;
        SQLRowCount(stmt, &count);
        // A driver answers -1 when it does not know the count, which is reported as 0 rows.
        return count < 0 ? 0 : count;
    }

    static ResultSet readResult(SQLHSTMT stmt)
    {
        ResultSet result;
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt,
              QStringLiteral("cannot read the result's columns"));
        // ODBC numbers columns from 1, while result.columns starts at 0; the row loop below adds
        // the 1 back.
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(
                SQLDescribeColW(stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable),
                SQL_HANDLE_STMT, stmt, QStringLiteral("cannot describe a column"));
            result.columns.push_back(
                describe(QString::fromUtf16(reinterpret_cast<const char16_t *>(name), nameLength),
                         type, size, digits));
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt, QStringLiteral("cannot fetch a row"));
            std::vector<Value> row;
            row.reserve(result.columns.size());
            // Columns are fetched left to right, since many drivers allow SQLGetData only in
            // ascending order.
            for (size_t c = 0; c < result.columns.size(); ++c)
                row.push_back(read(stmt, static_cast<SQLUSMALLINT>(c + 1), result.columns[c].type));
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    // The body runs before the members are destroyed, so kept statements can be let go while m_dbc
    // is still connected.
    ~OdbcSession() override { releasePrepared(); }

protected:
    std::shared_ptr<PreparedStatement> prepareStatement(const QString &sql) override;

private:
    StmtHandle run(const QString &sql, const ParamList &params)
    {
        Prepared prepared = prepareHandle(sql);
        executeHandle(prepared, params);
        // Only the handle leaves. The bound values are already gone, which is fine for reading
        // rows or counts, but the returned statement must not be executed again without new
        // bindings.
        return std::move(prepared.stmt);
    }

    // Points the driver at storage inside `b` and sends nothing yet, so `b` must stay in place
    // until SQLExecute returns. Positions count from 1. Integers and Booleans share the default
    // branch and travel as 64-bit integers.
    static void bind(SQLHSTMT stmt, SQLUSMALLINT index, const Value &v, BoundParam &b)
    {
        SQLRETURN rc = SQL_SUCCESS;
        const QString what = QStringLiteral("cannot bind parameter %1").arg(index);
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
            b.indicator = SQL_NULL_DATA;
            // NULL carries no type of its own, so it is declared as a text of length 1; the
            // indicator alone tells the driver that no value follows.
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                  nullptr, 0, &b.indicator);
            break;
        case VarType::Float:
        case VarType::Double:
        case VarType::Currency:
            b.real = v.toDouble();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                  &b.real, 0, nullptr);
            break;
        case VarType::DateTime: {
            const QDateTime dt = datetime::toDateTime(v.toDouble());
            b.stamp.year = static_cast<SQLSMALLINT>(dt.date().year());
            b.stamp.month = static_cast<SQLUSMALLINT>(dt.date().month());
            b.stamp.day = static_cast<SQLUSMALLINT>(dt.date().day());
            b.stamp.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
            b.stamp.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
            b.stamp.second = static_cast<SQLUSMALLINT>(dt.time().second());
            // The 19 is the length of "yyyy-mm-dd hh:mm:ss". The fraction field keeps its initial
            // 0, so times are sent in whole seconds.
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 19, 0, &b.stamp, 0, nullptr);
            break;
        }
        case VarType::AnsiString:
        case VarType::UnicodeString:
        case VarType::OleStr:
            b.text = wide(v.toString());
            // An empty text is sent as NULL. Otherwise the indicator counts bytes and the column
            // size characters: "abc" has indicator 6 and size 3.
            b.indicator = b.text.empty() ? SQL_NULL_DATA
                                         : static_cast<SQLLEN>(b.text.size() * sizeof(SQLWCHAR));
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  std::max<SQLULEN>(1, b.text.size()), 0, wptr(b.text), b.indicator,
                                  &b.indicator);
            break;
        case VarType::Bytes:
            b.bytes = v.toBytes();
            // Empty content is sent as NULL here too, and std::max keeps the declared size at 1 or
            // more.
            b.indicator = b.bytes.isEmpty() ? SQL_NULL_DATA : b.bytes.size();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                  std::max<SQLULEN>(1, static_cast<SQLULEN>(b.bytes.size())), 0,
                                  b.bytes.data(), b.bytes.size(), &b.indicator);
            break;
        default:
            b.integer = v.toInt64();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                  &b.integer, 0, nullptr);
            break;
        }
        check(rc, SQL_HANDLE_STMT, stmt, what);
    }

    // The indicator is looked at before the value is used, as the driver leaves the buffer alone
    // for NULL. Whole-number columns, Booleans included, all come back tagged Int64.
    static Value read(SQLHSTMT stmt, SQLUSMALLINT column, DataType type)
    {
        SQLLEN indicator = 0;
        const QString what = QStringLiteral("cannot read column %1").arg(column);
        switch (type) {
        case DataType::SByte:
        case DataType::Int16:
        case DataType::Int32:
        case DataType::Int64:
        case DataType::BCD:
        case DataType::Boolean: {
            SQLBIGINT n = 0;
            check(SQLGetData(stmt, column, SQL_C_SBIGINT, &n, 0, &indicator), SQL_HANDLE_STMT, stmt,
                  what);
            return indicator == SQL_NULL_DATA ? Value::null() : Value::fromInt64(n);
        }
        case DataType::Double:
        case DataType::FmtBCD: {
            double d = 0;
            check(SQLGetData(stmt, column, SQL_C_DOUBLE, &d, 0, &indicator), SQL_HANDLE_STMT, stmt,
                  what);
            return indicator == SQL_NULL_DATA ? Value::null() : Value::fromDouble(d);
        }
        case DataType::DateTime:
        case DataType::DateTimeStamp: {
            SQL_TIMESTAMP_STRUCT ts {};
            check(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, 0, &indicator),
                  SQL_HANDLE_STMT, stmt, what);
            if (indicator == SQL_NULL_DATA)
                return Value::null();
            // The timestamp fraction is in nanoseconds and QTime wants milliseconds: 250000000
            // becomes 250.
            const QDateTime dt(QDate(ts.year, ts.month, ts.day),
                               QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000)));
            return Value::fromDateTime(datetime::fromDateTime(dt));
        }
        case DataType::Blob: {
            QByteArray bytes;
            char chunk[4096];
            for (;;) {
                const SQLRETURN rc
                    = SQLGetData(stmt, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
                if (rc == SQL_NO_DATA)
                    break;
                check(rc, SQL_HANDLE_STMT, stmt, what);
                if (indicator == SQL_NULL_DATA)
                    return Value::null();
                // The indicator holds what was left before this call, not what was copied. A blob
                // of 10000 bytes reports 10000, 5904 and 1808, giving pieces of 4096, 4096 and
                // 1808. SQL_NO_TOTAL means the rest is unknown and the chunk is full.
                const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof chunk))
                    ? SQLLEN(sizeof chunk)
                    : indicator;
                bytes.append(chunk, static_cast<int>(got));
                // A cut-off piece returns SQL_SUCCESS_WITH_INFO, so plain success marks the last
                // one. An empty blob ends here with no bytes and stays distinct from NULL.
                if (rc == SQL_SUCCESS)
                    break;
            }
            return Value::fromBytes(bytes);
        }
        default: {
            QString text;
            SQLWCHAR chunk[2048];
            for (;;) {
                const SQLRETURN rc
                    = SQLGetData(stmt, column, SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
                if (rc == SQL_NO_DATA)
                    break;
                check(rc, SQL_HANDLE_STMT, stmt, what);
                if (indicator == SQL_NULL_DATA)
                    return Value::null();
                // The driver ends every text piece with a zero character, so only 4094 of the 4096
                // bytes, 2047 characters, are text. A text of 5000 characters arrives as 2047,
                // 2047 and 906.
                const SQLLEN room = SQLLEN(sizeof chunk) - SQLLEN(sizeof(SQLWCHAR));
                const SQLLEN got
                    = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
                text += QString::fromUtf16(reinterpret_cast<const char16_t *>(chunk),
                                           static_cast<int>(got / SQLLEN(sizeof(SQLWCHAR))));
                if (rc == SQL_SUCCESS)
                    break;
            }
            return type == DataType::AnsiString ? Value::fromAnsiString(text)
                                                : Value::fromString(text);
        }
        }
    }

    // Members are destroyed in reverse order, so m_dbc must stay declared after m_env: an
    // environment cannot be freed while it still has a connection.
    EnvHandle m_env;
    DbcHandle m_dbc;
};

// A statement kept prepared on the server between runs: each run closes
// the previous cursor and unbinds the previous values first.
class OdbcStatement : public PreparedStatement
{
public:
    explicit OdbcStatement(OdbcSession::Prepared prepared)
        : m_prepared(std::move(prepared))
    {
    }

    ResultSet query(const ParamList &params) override
    {
        const SQLHSTMT stmt = start(params);
        ResultSet result = OdbcSession::readResult(stmt);
        // Closes the cursor but keeps the statement prepared. If reading throws, the cursor stays
        // open until start() closes it on the next run.
        SQLFreeStmt(stmt, SQL_CLOSE);
        return result;
    }

    long long execute(const ParamList &params) override
    {
        const SQLHSTMT stmt = start(params);
        const long long changed = OdbcSession::changedRows(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return changed;
    }

protected:
    // Frees the handle while the object may still be held by a caller; start() then finds it null
    // and throws a Connection error.
    void release() override { m_prepared.stmt.reset(); }

private:
    SQLHSTMT start(const ParamList &params)
    {
        const SQLHSTMT stmt = m_prepared.stmt.get();
        if (!stmt) {
            throw DatabaseError(ErrorCategory::Connection, 0,
                                driverTag + QStringLiteral("the statement's session is closed"));
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        // The old bindings point into storage that ended with the previous executeHandle() call,
        // so they are dropped before new ones are made.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        OdbcSession::executeHandle(m_prepared, params);
        return stmt;
    }

    OdbcSession::Prepared m_prepared;
};

// Defined down here because it needs the complete OdbcStatement, which in turn uses
// OdbcSession::Prepared.
std::shared_ptr<PreparedStatement> OdbcSession::prepareStatement(const QString &sql)
{
    return std::make_shared<OdbcStatement>(prepareHandle(sql));
}

} // namespace

// With no driver set, database "db" and user "u" give "DSN={db};UID={u}". A text containing "=" is
// taken as a finished connect string, and its own UID and PWD win over the arguments.
QString connectString(const QString &database, const QString &userName, const QString &password)
{
    QString connect;
    if (database.contains(QLatin1Char('='))) {
        connect = database;
    } else {
        const QString driver = qEnvironmentVariable("R120_ODBC_DRIVER");
        connect = driver.isEmpty() ? QStringLiteral("DSN=") + braced(database)
                                   : QStringLiteral("Driver=") + braced(driver)
                + QStringLiteral(";DBQ=") + braced(database);
    }
    if (!userName.isEmpty() && !hasKey(connect, QStringLiteral("UID")))
        connect += QStringLiteral(";UID=") + braced(userName);
    if (!password.isEmpty() && !hasKey(connect, QStringLiteral("PWD")))
        connect += QStringLiteral(";PWD=") + braced(password);
    return connect;
}

// A failed connection throws from the constructor, so the returned pointer is not null.
std::unique_ptr<DriverSession> openSession(const QString &connect)
{
    return std::make_unique<OdbcSession>(connect);
}

} // namespace r120::db::odbc
