/*
 * Runs SQL over one ODBC connection, either once or through statements kept prepared. Named
 * parameters are rewritten as question marks, values are bound to storage that must stay in place
 * until the execution ends, and results are read through a ResultReader. A kept statement points
 * back to its session and can be run again or read through a cursor; a run counter tells an older
 * cursor that its rows are gone. An array of parameter sets goes out in one execution where driver
 * and values allow it, else set by set. The snapshot flag keeps an array run from ending a
 * transaction it did not open.
 */
#include "platform/db/odbc/OdbcDriver.h"

#include "platform/db/DateTime.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/odbc/OdbcCommon_p.h"
#include "platform/db/odbc/OdbcFetch_p.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace r120::db::odbc {

namespace {

// Oracle's :name parameters become positional markers, one per occurrence.
QString positional(const QString &sql, QStringList *names)
{
    // "a = :x or b = :x" becomes "a = ? or b = ?" with the names x and x, so the position in
    // `names` is the marker's number less one. Tokens of other kinds are copied as they stand.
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

// Storage that a bound parameter points into until the statement ran.
struct BoundParam
{
    // The byte length of a text or byte string, or SQL_NULL_DATA. Numbers and timestamps are bound
    // without it.
    SQLLEN indicator = 0;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT stamp {};
    std::u16string text;
    QByteArray bytes;
};

// One parameter's values for an array execution, side by side as
// column-wise binding reads them.
struct ParamColumn
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    SQLLEN width = 0; // bytes per value
    std::vector<char> data;
    // One per set: the byte length of the value, or SQL_NULL_DATA.
    std::vector<SQLLEN> indicators;
};

// What a value is bound as; one column takes one kind.
enum class BindKind { None, Integer, Real, Stamp, Text, Binary };

// Keeps to the same grouping of types as OdbcSession::bind(), so that a value is sent alike in an
// array and alone; a type added to one needs adding to the other. Types not listed go through
// toInt64().
BindKind bindKind(const Value &v)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return BindKind::None;
    case VarType::Float:
    case VarType::Double:
    case VarType::Currency:
        return BindKind::Real;
    case VarType::DateTime:
        return BindKind::Stamp;
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr:
        return BindKind::Text;
    case VarType::Bytes:
        return BindKind::Binary;
    default:
        return BindKind::Integer;
    }
}

SQL_TIMESTAMP_STRUCT stampOf(const Value &v)
{
    const QDateTime dt = datetime::toDateTime(v.toDouble());
    SQL_TIMESTAMP_STRUCT stamp {};
    stamp.year = static_cast<SQLSMALLINT>(dt.date().year());
    stamp.month = static_cast<SQLUSMALLINT>(dt.date().month());
    stamp.day = static_cast<SQLUSMALLINT>(dt.date().day());
    stamp.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
    stamp.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
    stamp.second = static_cast<SQLUSMALLINT>(dt.time().second());
    // Milliseconds to the nanoseconds ODBC expects: 250 becomes 250000000.
    stamp.fraction = static_cast<SQLUINTEGER>(dt.time().msec()) * 1000000u;
    return stamp;
}

// Lays out the values of one parameter, bound as a single value would be
// (an empty text or byte string is null, as the server stores it). False
// when the values are of kinds no one column holds (a text among numbers);
// whole numbers among fractional ones are bound as doubles.
bool layOut(const std::vector<Value> &values, ParamColumn &column)
{
    // The first pass settles the kind and the longest value, the second copies. Nulls do not take
    // part in the choice: 1, null, 2.5 gives Real, stored as 1.0, null, 2.5, while 1 and a text
    // return false. Values that are all null leave None, which is laid out as a text column.
    BindKind kind = BindKind::None;
    size_t longest = 0;
    for (const Value &v : values) {
        const BindKind k = bindKind(v);
        if (k == BindKind::None)
            continue;
        if (kind == BindKind::None || kind == k)
            kind = k;
        else if ((kind == BindKind::Integer && k == BindKind::Real)
                 || (kind == BindKind::Real && k == BindKind::Integer))
            kind = BindKind::Real;
        else
            return false;
        if (k == BindKind::Text)
            longest = std::max(longest, static_cast<size_t>(v.toString().size()));
        else if (k == BindKind::Binary)
            longest = std::max(longest, static_cast<size_t>(v.toBytes().size()));
    }
    switch (kind) {
    case BindKind::Integer:
        column.cType = SQL_C_SBIGINT;
        column.sqlType = SQL_BIGINT;
        column.columnSize = 19;
        column.width = sizeof(SQLBIGINT);
        break;
    case BindKind::Real:
        column.cType = SQL_C_DOUBLE;
        column.sqlType = SQL_DOUBLE;
        column.columnSize = 15;
        column.width = sizeof(double);
        break;
    case BindKind::Stamp:
        column.cType = SQL_C_TYPE_TIMESTAMP;
        column.sqlType = SQL_TYPE_TIMESTAMP;
        // The length of a timestamp written with three decimals, as ODBC counts it: 19 characters
        // to the second, the point and the 3 digits named in `digits`.
        column.columnSize = 23;
        column.digits = 3;
        column.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    case BindKind::Binary:
        column.cType = SQL_C_BINARY;
        column.sqlType = SQL_VARBINARY;
        // At least 1, since a column of empty byte strings would otherwise have neither a size nor
        // a width.
        column.columnSize = std::max<SQLULEN>(1, longest);
        column.width = static_cast<SQLLEN>(std::max<size_t>(1, longest));
        break;
    case BindKind::None:
    case BindKind::Text:
        column.cType = SQL_C_WCHAR;
        column.sqlType = SQL_WVARCHAR;
        column.columnSize = std::max<SQLULEN>(1, longest);
        // Room for the end mark.
        column.width = static_cast<SQLLEN>((longest + 1) * sizeof(SQLWCHAR));
        break;
    }
    column.data.assign(static_cast<size_t>(column.width) * values.size(), 0);
    // Starting from null lets the loop below skip nulls and empty values without touching their
    // slots.
    column.indicators.assign(values.size(), SQL_NULL_DATA);
    for (size_t r = 0; r < values.size(); ++r) {
        const Value &v = values[r];
        if (bindKind(v) == BindKind::None)
            continue;
        // Slots have equal width: "ab", "" and "xyz" get 8 bytes each with a 2-byte SQLWCHAR, at
        // offsets 0, 8 and 16, with indicators 4, null and 6.
        char *at = column.data.data() + static_cast<size_t>(column.width) * r;
        SQLLEN &indicator = column.indicators[r];
        switch (kind) {
        case BindKind::Integer: {
            const SQLBIGINT n = v.toInt64();
            std::memcpy(at, &n, sizeof n);
            indicator = sizeof n;
            break;
        }
        case BindKind::Real: {
            // Whole numbers in a Real column come through here as well and are widened to double.
            const double d = v.toDouble();
            std::memcpy(at, &d, sizeof d);
            indicator = sizeof d;
            break;
        }
        case BindKind::Stamp: {
            const SQL_TIMESTAMP_STRUCT stamp = stampOf(v);
            std::memcpy(at, &stamp, sizeof stamp);
            indicator = sizeof stamp;
            break;
        }
        case BindKind::Binary: {
            const QByteArray bytes = v.toBytes();
            if (!bytes.isEmpty()) {
                std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
                indicator = bytes.size();
            }
            break;
        }
        // With kind None the values were all skipped above, so what arrives here is text.
        case BindKind::None:
        case BindKind::Text: {
            const QString text = v.toString();
            if (!text.isEmpty()) {
                std::memcpy(at, text.utf16(), static_cast<size_t>(text.size()) * sizeof(SQLWCHAR));
                indicator = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
            }
            break;
        }
        }
    }
    return true;
}

// One connection and its transaction state. Kept statements hold a plain pointer to the session,
// so it must stay at its address while they use it.
class OdbcSession : public DriverSession
{
public:
    OdbcSession(const QString &connect, int loginTimeout)
    {
        SQLHANDLE env = nullptr;
        // Without an environment there is no handle to question: diagnostics() returns an empty
        // record for null, and the error carries just this text.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            raise(SQL_HANDLE_ENV, nullptr, QStringLiteral("cannot allocate an ODBC environment"));
        m_env.reset(env);
        // ODBC wants the version declared before a connection can be allocated from the
        // environment.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLHANDLE dbc = nullptr;
        check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env,
              QStringLiteral("cannot allocate an ODBC connection"));
        // A server that accepts and never answers must not hang the caller.
        const SQLULEN seconds
            = static_cast<SQLULEN>(loginTimeout > 0 ? loginTimeout : DefaultLoginTimeout);
        // Set before connecting, as the login timeout has no effect later. Zero or a negative
        // setting gives DefaultLoginTimeout. The results are not checked, so a driver that lacks
        // one of the attributes can still connect.
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
        SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds),
                          0);
        std::u16string text = wide(connect);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(
            dbc, nullptr, wptr(text), static_cast<SQLSMALLINT>(text.size()), out,
            static_cast<SQLSMALLINT>(sizeof out / sizeof out[0]), &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // Diagnostics first: freeing the handle would lose them.
            const Diagnostics d = diagnostics(SQL_HANDLE_DBC, dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            try {
                // raise() throws, and the handler throws again with the password masked in the
                // message, so the constructor does not run on with the freed handle.
                raise(d, QStringLiteral("cannot connect"), ErrorCategory::Connection);
            } catch (const DatabaseError &e) {
                rethrowWithout(e, passwordOf(connect));
            }
        }
        m_dbc.reset(dbc);
        SQLUINTEGER extensions = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                                      nullptr))) {
            // ResultReader::cell() reads a column that is bound, inside a block, and out of column
            // order, so all four abilities are needed. If the driver does not answer, the flag
            // stays false and results with text columns are read row by row.
            m_getDataInBlocks = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND)
                && (extensions & SQL_GD_ANY_COLUMN) && (extensions & SQL_GD_ANY_ORDER);
        }
        SQLWCHAR dbms[64] = {0};
        SQLSMALLINT dbmsLength = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength)))
            m_oracle = QString::fromUtf16(reinterpret_cast<const char16_t *>(dbms))
                           .contains(QLatin1String("Oracle"), Qt::CaseInsensitive);
    }

    // The statement handle belongs to this call, so the result is read in full before it goes.
    ResultSet query(const QString &sql, const ParamList &params) override
    {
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
        // A failed allocation leaves no statement to ask, so the cause is read from the
        // connection.
        const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc.get(), &raw);
        if (!SQL_SUCCEEDED(allocated)) {
            // Read before the attribute below, because a further call on the same handle replaces
            // its diagnostics.
            const Diagnostics d = diagnostics(SQL_HANDLE_DBC, m_dbc.get());
            SQLUINTEGER dead = SQL_CD_FALSE;
            const bool lost = SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc.get(), SQL_ATTR_CONNECTION_DEAD,
                                                              &dead, 0, nullptr))
                && dead == SQL_CD_TRUE;
            raise(d, QStringLiteral("cannot allocate a statement"), ErrorCategory::General, lost);
        }
        // The handle gets its owner before the statement is prepared, so an error thrown by the
        // prepare step does not leak it.
        Prepared prepared {StmtHandle(raw), {}};
        // positional() fills prepared.names in the same step that builds the text, which keeps
        // names and markers in the same order.
        std::u16string text = wide(positional(sql, &prepared.names));
        checkStatement(SQLPrepareW(raw, wptr(text), static_cast<SQLINTEGER>(text.size())), raw,
                       QStringLiteral("cannot prepare the statement"));
        return prepared;
    }

    // Binds the values and executes; the bound storage lives until the
    // statement ran.
    void executeHandle(const Prepared &prepared, const ParamList &params) const
    {
        SQLHSTMT raw = prepared.stmt.get();
        const QStringList &names = prepared.names;
        // Sized once, before binding: the driver keeps the addresses of these elements until
        // SQLExecute reads them, and a vector that grew would move them. They are gone when this
        // returns, so a statement that runs again must have its parameters reset first.
        std::vector<BoundParam> bound(static_cast<size_t>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            // A marker whose name has no value in `params` is sent as null.
            const Param *p = params.find(names.at(i));
            bind(raw, static_cast<SQLUSMALLINT>(i + 1), p ? p->value() : Value::null(),
                 bound[static_cast<size_t>(i)]);
        }
        checkStatement(SQLExecute(raw), raw, QStringLiteral("the statement failed"));
    }

    // Executes a prepared statement once per parameter set: one
    // SQLExecute over arrays bound column by column, the driver reporting
    // each set's outcome; a driver that takes fewer sets at a time, or
    // values no one column holds, runs them one at a time on the same
    // handle. Outside a transaction the sets run in one of their own,
    // committed only when every set succeeded.
    long long executeArray(const Prepared &prepared, const ParamList &params,
                           const ParamArray &sets) const
    {
        SQLHSTMT raw = prepared.stmt.get();
        const SQLULEN rows = static_cast<SQLULEN>(sets.rows());
        const QStringList &names = prepared.names;
        std::vector<ParamColumn> columns(static_cast<size_t>(names.size()));
        bool together = true;
        // Stops at the first parameter whose values do not fit one column; the columns laid out so
        // far are then left unused.
        for (int i = 0; i < names.size() && together; ++i) {
            std::vector<Value> values;
            if (const std::vector<Value> *column = sets.column(names.at(i))) {
                values = *column;
            } else {
                // A parameter without a column of its own has one value for the whole array,
                // repeated so that its column is as long as the others.
                const Param *p = params.find(names.at(i));
                values.assign(rows, p ? p->value() : Value::null());
            }
            together = layOut(values, columns[static_cast<size_t>(i)]);
        }
        for (const QString &name : sets.names()) {
            if (!names.contains(name, Qt::CaseInsensitive))
                sets.paramsOf(params, 0); // names the unknown parameter
        }
        if (together) {
            SQLSetStmtAttr(raw, SQL_ATTR_PARAM_BIND_TYPE,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_PARAM_BIND_BY_COLUMN)), 0);
            SQLULEN taken = 0;
            // A driver may accept the call and still lower the number, so it is read back: 500
            // sets asked for and 1 taken means the sets are run one at a time.
            together = SQL_SUCCEEDED(SQLSetStmtAttr(raw, SQL_ATTR_PARAMSET_SIZE,
                                                    reinterpret_cast<SQLPOINTER>(rows), 0))
                && SQL_SUCCEEDED(SQLGetStmtAttr(raw, SQL_ATTR_PARAMSET_SIZE, &taken, 0, nullptr))
                && taken == rows;
        }
        // Inside a snapshot the sets join the open transaction. Switching automatic commit on at
        // the end would commit that transaction early, so it is left to endSnapshot().
        const bool ownTransaction = !m_snapshot;
        if (ownTransaction)
            checkConnection(
                SQLSetConnectAttrW(m_dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), 0),
                QStringLiteral("cannot start a transaction"));
        long long changed = 0;
        try {
            changed = together ? executeColumns(raw, columns, rows)
                               : executeOneByOne(prepared, params, sets);
        } catch (...) {
            // The statement still points to `columns` and to status storage inside
            // executeColumns() that is already gone, so it is cleared before anything else is done
            // with it. The rollback that follows does not raise, and the first error reaches the
            // caller.
            clearArray(raw);
            if (ownTransaction)
                endOwnTransaction(SQL_ROLLBACK);
            throw;
        }
        clearArray(raw);
        if (ownTransaction)
            endOwnTransaction(SQL_COMMIT);
        return changed;
    }

    static long long changedRows(SQLHSTMT stmt)
    {
        // ODBC reports -1 when the number of rows is not known; that, and a call that fails, count
        // as 0.
        SQLLEN count = 0;
        SQLRowCount(stmt, &count);
        return count < 0 ? 0 : count;
    }

    ResultSet readResult(SQLHSTMT stmt) const { return reader().readResult(stmt); }
    // A ResultReader is just the connection handle and a flag, so it is made on demand. A Fetch
    // keeps a reference to its reader, which therefore has to outlive it.
    ResultReader reader() const { return ResultReader(m_dbc.get(), m_getDataInBlocks); }

    // A transaction at the level that reads one committed state for all
    // its statements and still lets the session write its filter keys.
    // Oracle: SERIALIZABLE, its transaction-level read consistency (READ
    // ONLY would refuse the key writes; a serialization failure can only
    // come from rows other sessions changed, and the session-private key
    // rows are never those). PostgreSQL and others that offer it:
    // REPEATABLE READ, which there is a snapshot taken at the transaction's
    // first statement (its SERIALIZABLE adds checks that can fail a reader
    // and gives no more consistency to one). Automatic commit is off until
    // endSnapshot().
    void beginSnapshot() override
    {
        // Calls are not counted: a second beginSnapshot() changes nothing, and the first
        // endSnapshot() ends the transaction.
        if (m_snapshot)
            return;
        SQLHDBC dbc = m_dbc.get();
        SQLUINTEGER offered = 0;
        SQLGetInfoW(dbc, SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr);
        // A driver that offers READ COMMITTED and SERIALIZABLE gets SERIALIZABLE; one that offers
        // REPEATABLE READ too gets that, unless the server is Oracle.
        const SQLUINTEGER level = !m_oracle && (offered & SQL_TXN_REPEATABLE_READ)
            ? SQL_TXN_REPEATABLE_READ
            : SQL_TXN_SERIALIZABLE;
        SQLUINTEGER previous = 0;
        if (!SQL_SUCCEEDED(SQLGetConnectAttrW(dbc, SQL_ATTR_TXN_ISOLATION, &previous, 0, nullptr)))
            previous = 0;
        // With no list from the driver the level is tried anyway; with a list that lacks it, the
        // connection keeps the level it has. This comes before automatic commit goes off, because
        // ODBC does not allow a change of level inside an open transaction.
        if (offered == 0 || (offered & level)) {
            checkConnection(SQLSetConnectAttrW(dbc, SQL_ATTR_TXN_ISOLATION,
                                               reinterpret_cast<SQLPOINTER>(SQLULEN(level)), 0),
                            QStringLiteral("cannot set the transaction's isolation level"));
        }
        m_isolationBefore = previous;
        checkConnection(
            SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), 0),
            QStringLiteral("cannot start a transaction"));
        // Set last, so that endSnapshot() commits only a transaction that did start.
        m_snapshot = true;
    }

    void endSnapshot() override
    {
        if (!m_snapshot)
            return;
        // Cleared before the commit, so that the session counts as out of the snapshot even when
        // this raises.
        m_snapshot = false;
        SQLHDBC dbc = m_dbc.get();
        const SQLRETURN committed = SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
        std::optional<Diagnostics> failure;
        bool lost = false;
        if (!SQL_SUCCEEDED(committed)) {
            // Taken before the calls below, which would replace the connection's diagnostics. The
            // error itself is raised at the end, after the connection is back in automatic commit.
            failure = diagnostics(SQL_HANDLE_DBC, dbc);
            lost = connectionDead();
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        }
        // Automatic commit comes back before the isolation level, which can change only when no
        // transaction is open.
        SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)), 0);
        if (m_isolationBefore != 0)
            SQLSetConnectAttrW(dbc, SQL_ATTR_TXN_ISOLATION,
                               reinterpret_cast<SQLPOINTER>(SQLULEN(m_isolationBefore)), 0);
        if (failure)
            raise(*failure, QStringLiteral("cannot commit the transaction"), ErrorCategory::General,
                  lost);
    }

    bool inSnapshot() const override { return m_snapshot; }

    // A destructor's body runs before its members are destroyed, so this call comes while the
    // connection handle still exists.
    ~OdbcSession() override { releasePrepared(); }

protected:
    std::shared_ptr<PreparedStatement> prepareStatement(const QString &sql) override;

private:
    void checkStatement(SQLRETURN rc, SQLHSTMT stmt, const QString &what) const
    {
        odbc::checkStatement(rc, stmt, m_dbc.get(), what);
    }

    bool connectionDead() const { return odbc::connectionDead(m_dbc.get()); }

    // A failed call on the connection itself.
    void checkConnection(SQLRETURN rc, const QString &what) const
    {
        if (SQL_SUCCEEDED(rc))
            return;
        raise(diagnostics(SQL_HANDLE_DBC, m_dbc.get()), what, ErrorCategory::General,
              connectionDead());
    }

    long long executeColumns(SQLHSTMT raw, std::vector<ParamColumn> &columns, SQLULEN rows) const
    {
        // Starting from "unused" means a set the driver did not report on is not taken for a
        // failed one. This vector and the count below are locals that the statement keeps pointing
        // to, so the caller has to run clearArray() afterwards.
        std::vector<SQLUSMALLINT> status(rows, SQL_PARAM_UNUSED);
        SQLULEN processed = 0;
        SQLSetStmtAttr(raw, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
        SQLSetStmtAttr(raw, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
        for (size_t i = 0; i < columns.size(); ++i) {
            ParamColumn &c = columns[i];
            const SQLUSMALLINT index = static_cast<SQLUSMALLINT>(i + 1);
            check(SQLBindParameter(raw, index, SQL_PARAM_INPUT, c.cType, c.sqlType, c.columnSize,
                                   c.digits, c.data.data(), c.width, c.indicators.data()),
                  SQL_HANDLE_STMT, raw, QStringLiteral("cannot bind parameter %1").arg(index));
        }
        const SQLRETURN rc = SQLExecute(raw);
        // The first set the driver marks failed; else, on a failure, the
        // one after those it got through.
        auto failed = std::find(status.begin(), status.end(), SQLUSMALLINT(SQL_PARAM_ERROR));
        // Both tests are needed: a driver may return success with information although single sets
        // failed.
        if (SQL_SUCCEEDED(rc) && failed == status.end())
            return changedRows(raw);
        // Counted from 1: an error mark at index 1 gives set 2. Without a mark, a processed count
        // of 3 gives set 3 and a count of 0 gives set 1, held to the number of sets.
        const int row = failed != status.end()
            ? static_cast<int>(failed - status.begin()) + 1
            : static_cast<int>(std::min<SQLULEN>(rows, processed > 0 ? processed : 1));
        try {
            // checkStatement() would let this return code pass, so the failed set is raised
            // directly.
            if (SQL_SUCCEEDED(rc))
                raise(SQL_HANDLE_STMT, raw, QStringLiteral("the statement failed"));
            checkStatement(rc, raw, QStringLiteral("the statement failed"));
        } catch (const DatabaseError &e) {
            throw e.inParameterSet(row, static_cast<int>(rows));
        }
        // Reached when rc is SQL_NO_DATA, which checkStatement() accepts: ODBC's answer to an
        // update or delete that touched no row.
        return 0;
    }

    long long executeOneByOne(const Prepared &prepared, const ParamList &params,
                              const ParamArray &sets) const
    {
        SQLHSTMT raw = prepared.stmt.get();
        long long changed = 0;
        for (int row = 0; row < sets.rows(); ++row) {
            // Stops at the first set that fails; undoing the sets before it is up to the
            // transaction that executeArray() runs this in. Sets are numbered from 0 here and from
            // 1 in the error.
            try {
                SQLFreeStmt(raw, SQL_CLOSE);
                // The previous round's values lived inside executeHandle() and are gone, so their
                // bindings are dropped before new ones are made.
                SQLFreeStmt(raw, SQL_RESET_PARAMS);
                executeHandle(prepared, sets.paramsOf(params, row));
                changed += changedRows(raw);
            } catch (const DatabaseError &e) {
                throw e.inParameterSet(row + 1, sets.rows());
            }
        }
        return changed;
    }

    // Back to one parameter set, nothing bound: a kept statement runs
    // again as a single execution.
    static void clearArray(SQLHSTMT raw)
    {
        SQLFreeStmt(raw, SQL_CLOSE);
        SQLFreeStmt(raw, SQL_RESET_PARAMS);
        SQLSetStmtAttr(raw, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(raw, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(raw, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    }

    // Ends the transaction an array execution opened for itself and turns
    // automatic commit back on; a failed commit is rolled back and raised.
    void endOwnTransaction(SQLSMALLINT how) const
    {
        SQLHDBC dbc = m_dbc.get();
        const SQLRETURN ended = SQLEndTran(SQL_HANDLE_DBC, dbc, how);
        std::optional<Diagnostics> failure;
        bool lost = false;
        // A failed rollback is not raised: it is asked for while another error is on its way to
        // the caller, and that one names the cause.
        if (!SQL_SUCCEEDED(ended) && how == SQL_COMMIT) {
            failure = diagnostics(SQL_HANDLE_DBC, dbc);
            lost = connectionDead();
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        }
        SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)), 0);
        // Raised last, when automatic commit is on again and the session can be used for its next
        // statement.
        if (failure)
            raise(*failure, QStringLiteral("cannot commit the parameter sets"),
                  ErrorCategory::General, lost);
    }

    StmtHandle run(const QString &sql, const ParamList &params)
    {
        Prepared prepared = prepareHandle(sql);
        executeHandle(prepared, params);
        // The names are no longer needed after the execution, so just the handle is handed on,
        // with its cursor still open for the caller.
        return std::move(prepared.stmt);
    }

    // Hands the driver the address of the value inside `b`, which is read at SQLExecute and not
    // here, so `b` must neither move nor die before that. A value that layOut() cannot group with
    // others is sent through here too.
    static void bind(SQLHSTMT stmt, SQLUSMALLINT index, const Value &v, BoundParam &b)
    {
        SQLRETURN rc = SQL_SUCCESS;
        const QString what = QStringLiteral("cannot bind parameter %1").arg(index);
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
            // A null has no type of its own; it goes as a text of size 1 with no data, and the
            // indicator alone carries it.
            b.indicator = SQL_NULL_DATA;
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
            b.stamp = stampOf(v);
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 23, 3, &b.stamp, 0, nullptr);
            break;
        }
        case VarType::AnsiString:
        case VarType::UnicodeString:
        case VarType::OleStr:
            b.text = wide(v.toString());
            // "abc" gives an indicator of 6 bytes with a 2-byte SQLWCHAR and a column size of 3
            // characters. An empty text is sent as null, and its size is raised to 1 because ODBC
            // takes no column of size 0.
            b.indicator = b.text.empty() ? SQL_NULL_DATA
                                         : static_cast<SQLLEN>(b.text.size() * sizeof(SQLWCHAR));
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  std::max<SQLULEN>(1, b.text.size()), 0, wptr(b.text),
                                  static_cast<SQLLEN>(b.text.size() * sizeof(SQLWCHAR)),
                                  &b.indicator);
            break;
        case VarType::Bytes:
            b.bytes = v.toBytes();
            b.indicator = b.bytes.isEmpty() ? SQL_NULL_DATA : b.bytes.size();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                  std::max<SQLULEN>(1, static_cast<SQLULEN>(b.bytes.size())), 0,
                                  b.bytes.data(), b.bytes.size(), &b.indicator);
            break;
        default:
            // Types without a case above are sent as 64-bit integers.
            b.integer = v.toInt64();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                  &b.integer, 0, nullptr);
            break;
        }
        check(rc, SQL_HANDLE_STMT, stmt, what);
    }

    // Members are destroyed in reverse order, so the connection goes before the environment it was
    // allocated from, as ODBC requires.
    EnvHandle m_env;
    DbcHandle m_dbc;
    bool m_getDataInBlocks = false;
    bool m_oracle = false; // the server is Oracle (its SQL_DBMS_NAME says so)
    // True from beginSnapshot() to endSnapshot(); automatic commit is off meanwhile, and
    // executeArray() opens no transaction of its own.
    bool m_snapshot = false;
    // The level to go back to after a snapshot; 0 when the driver did not tell it, and then none
    // is restored.
    SQLUINTEGER m_isolationBefore = 0;
};

// A statement kept prepared on the server between runs: each run closes
// the previous cursor and unbinds the previous values first. Its statement
// handle is its own, so a cursor left open on it does not hold up the
// session's other statements.
class OdbcStatement : public PreparedStatement
{
public:
    OdbcStatement(const OdbcSession &session, OdbcSession::Prepared prepared)
        : m_session(&session)
        , m_prepared(std::move(prepared))
    {
    }

    // The rows are all in memory before the cursor is closed. Should reading fail, the cursor
    // stays open until the next run, which closes it first.
    ResultSet query(const ParamList &params) override
    {
        const SQLHSTMT stmt = start(params);
        ResultSet result = m_session->readResult(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return result;
    }

    std::unique_ptr<RowCursor> openCursor(const ParamList &params) override;

    long long execute(const ParamList &params) override
    {
        const SQLHSTMT stmt = start(params);
        const long long changed = OdbcSession::changedRows(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return changed;
    }

    long long executeArray(const ParamList &params, const ParamArray &sets) override
    {
        const SQLHSTMT stmt = handle();
        // Prepares the handle as start() does, but leaves binding and execution to the session.
        // Counting the run makes a cursor that is still open stale.
        ++m_runs;
        closeCursor(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        return m_session->executeArray(m_prepared, params, sets);
    }

    // The statement handle; a failure once the session closed.
    SQLHSTMT handle() const
    {
        const SQLHSTMT stmt = m_prepared.stmt.get();
        if (!stmt || !m_session) {
            throw DatabaseError(ErrorCategory::Connection, 0,
                                QLatin1String(driverTag)
                                    + QStringLiteral("the statement's session is closed"));
        }
        return stmt;
    }
    // The handle while `run` is the statement's latest run.
    SQLHSTMT handleOf(quint64 run) const
    {
        const SQLHSTMT stmt = handle();
        if (run != m_runs)
            throw DatabaseError(ErrorCategory::General, 0,
                                QLatin1String(driverTag)
                                    + QStringLiteral("the statement ran again: its earlier rows "
                                                     "are gone"));
        return stmt;
    }
    // The same test as handleOf() without throwing, for OdbcCursor::finish(), which is noexcept.
    bool isCurrent(quint64 run) const { return m_prepared.stmt && m_session && run == m_runs; }
    // A cursor of the latest run ended.
    void cursorEnded() { m_cursorOpen = false; }
    // Needs a session that is still there; handle() is the call that checks it.
    const OdbcSession &session() const { return *m_session; }

protected:
    void release() override
    {
        // From here on handle() throws and isCurrent() is false, so a cursor that outlives the
        // session stops without touching the freed handle.
        m_prepared.stmt.reset();
        m_session = nullptr;
    }

private:
    SQLHSTMT start(const ParamList &params)
    {
        const SQLHSTMT stmt = handle();
        // Counted before the execution, so that older cursors are stale even if this run fails.
        // Cursor, columns and parameters of the previous run go next, and only then are new values
        // bound.
        ++m_runs;
        closeCursor(stmt);
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        m_session->executeHandle(m_prepared, params);
        return stmt;
    }

    // A cursor of an earlier run left open still has its columns bound:
    // they go before the statement runs again.
    void closeCursor(SQLHSTMT stmt)
    {
        if (!m_cursorOpen)
            return;
        m_cursorOpen = false;
        // The buffers belong to the older cursor, which will find itself out of date and abandon
        // its fetch without unbinding, so it has to be done here.
        unbindBlocks(stmt);
    }

    friend class OdbcCursor;
    const OdbcSession *m_session;
    OdbcSession::Prepared m_prepared;
    // The first run is 1. A cursor remembers the number it was opened with, and handleOf()
    // compares the two.
    quint64 m_runs = 0; // runs started so far
    bool m_cursorOpen = false; // the latest run is a cursor not yet ended
};

// A run of a kept statement read a block at a time.
class OdbcCursor : public RowCursor
{
public:
    OdbcCursor(std::shared_ptr<OdbcStatement> statement, quint64 run)
        : m_statement(std::move(statement))
        , m_run(run)
        , m_reader(m_statement->session().reader())
    {
        // Throws if the statement ran again or its session closed since the run was started.
        const SQLHSTMT stmt = m_statement->handleOf(m_run);
        try {
            m_fetch
                = std::make_unique<ResultReader::Fetch>(m_reader, stmt, m_reader.readColumns(stmt));
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the
            // statement's cursor is closed here.
            finish();
            throw;
        }
        m_columns = m_fetch->columns();
    }

    ~OdbcCursor() override { finish(); }

protected:
    bool fetchBatch(std::vector<std::vector<Value>> &rows) override
    {
        if (m_done)
            return false;
        // Called for its check alone: a newer run or a closed session raises here, before the
        // fetch touches the handle.
        m_statement->handleOf(m_run);
        try {
            if (m_fetch->next(rows))
                return true;
        } catch (...) {
            finish();
            throw;
        }
        // The end of the rows frees the statement at once and does not wait for the cursor to be
        // destroyed.
        finish();
        return false;
    }

private:
    void finish() noexcept
    {
        if (m_done)
            return;
        // Set first, so that the later call from the destructor does nothing.
        m_done = true;
        // The handle is now another run's or is gone. Unbinding would take away that run's
        // columns, so the fetch is just marked as ended.
        if (!m_statement->isCurrent(m_run)) {
            if (m_fetch)
                m_fetch->abandon();
            return;
        }
        // Columns are unbound first, then the cursor is closed, and cursorEnded() tells the
        // statement that its next run has nothing to unbind. The fetch is missing when the
        // constructor failed before making it.
        if (m_fetch)
            m_fetch->end();
        SQLFreeStmt(m_statement->m_prepared.stmt.get(), SQL_CLOSE);
        m_statement->cursorEnded();
    }

    // Shared, so that the statement and its handle outlive the cursor even if the caller lets go
    // of the statement first.
    std::shared_ptr<OdbcStatement> m_statement;
    quint64 m_run;
    // Declared before m_fetch, which refers to it and is therefore destroyed first.
    ResultReader m_reader;
    std::unique_ptr<ResultReader::Fetch> m_fetch;
    bool m_done = false;
};

std::unique_ptr<RowCursor> OdbcStatement::openCursor(const ParamList &params)
{
    start(params);
    // Set after the run succeeded and before the cursor exists: if its constructor fails, finish()
    // clears the flag again. shared_from_this() needs the statement to be held by a shared_ptr,
    // which prepareStatement() sees to.
    m_cursorOpen = true;
    return std::make_unique<OdbcCursor>(std::static_pointer_cast<OdbcStatement>(shared_from_this()),
                                        m_runs);
}

std::shared_ptr<PreparedStatement> OdbcSession::prepareStatement(const QString &sql)
{
    return std::make_shared<OdbcStatement>(*this, prepareHandle(sql));
}

} // namespace

std::unique_ptr<DriverSession> openSession(const QString &connect, int loginTimeout)
{
    // A refused login throws from the constructor, so what is returned is a connected session.
    return std::make_unique<OdbcSession>(connect, loginTimeout);
}

} // namespace r120::db::odbc
