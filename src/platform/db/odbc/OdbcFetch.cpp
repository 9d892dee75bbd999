/*
 * Turns the result of an executed ODBC statement into rows of Value. The driver's column
 * description is first mapped to our types, and those types choose the path: numbers, dates and
 * short texts are bound to arrays and fetched a block at a time, while a result with a long or
 * unbounded column is read row by row. Fetch keeps that choice and the buffers from batch to
 * batch, and readResult() runs it to the end. During a block fetch the statement holds pointers
 * into the Fetch object, so they must be released before that object goes or the statement runs
 * again.
 */
#include "platform/db/odbc/OdbcFetch_p.h"

#include "platform/db/DateTime.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>

namespace r120::db::odbc {

namespace {

// Rows fetched per block: up to BlockRows, fewer for wide rows so that a
// block holds about BlockBytes, never fewer than MinBlockRows. The largest
// text a block binds in place is MaxBoundText characters as the driver
// declares them; longer or unbounded columns are read one row at a time.
constexpr SQLULEN BlockRows = 512;
// Wins over BlockBytes: ten texts of 4000 characters make a row of 160100 bytes, of which 6 would
// fit, yet 16 are fetched, about 2.5 MB.
constexpr SQLULEN MinBlockRows = 16;
constexpr SQLLEN BlockBytes = 1024 * 1024;
constexpr int MaxBoundText = 4000;

bool isText(DataType type)
{
    return type == DataType::AnsiString || type == DataType::WideString;
}

} // namespace

// The type chosen here also decides how the value is fetched, in the Fetch constructor and in
// read(). A type without a case there falls to their defaults: a 64-bit integer in a block, text
// in read().
ColumnInfo describe(const QString &name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits)
{
    ColumnInfo c;
    c.name = name;
    c.precision = static_cast<int>(size);
    c.scale = digits;
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // BCD is read as a 64-bit integer, FmtBCD as a double: precision 10 with scale 0 gives
        // BCD, scale 2 gives FmtBCD, and so does a size of 0, which names no precision.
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

// A column bound for block fetch: BlockRows values side by side.
struct ResultReader::ColumnBlock
{
    // Tells cell() how to decode the bytes.
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0; // bytes per value
    std::vector<char> data;
    // The byte length of each value or SQL_NULL_DATA; for a text cut to its slot, the full length
    // or SQL_NO_TOTAL.
    std::vector<SQLLEN> indicators;
};

std::vector<ColumnInfo> ResultReader::readColumns(SQLHSTMT stmt) const
{
    std::vector<ColumnInfo> described;
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt,
          QStringLiteral("cannot read the result's columns"));
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, stmt, QStringLiteral("cannot describe a column"));
        // The driver reports the full length even when it cut the name, so the length is held to
        // the 255 characters the buffer has beside its end mark.
        nameLength = std::min<SQLSMALLINT>(nameLength, 255);
        described.push_back(
            describe(QString::fromUtf16(reinterpret_cast<const char16_t *>(name), nameLength), type,
                     size, digits));
    }
    return described;
}

// Each batch is appended to the same vector, so the whole result is held in memory when this
// returns.
ResultSet ResultReader::readResult(SQLHSTMT stmt) const
{
    Fetch fetch(*this, stmt, readColumns(stmt));
    ResultSet result;
    while (fetch.next(result.rows)) { }
    result.columns = fetch.columns();
    return result;
}

// Block fetch binds every column in place: numbers, dates and texts of a
// declared size. A text longer than its declared size is read again
// with SQLGetData, which needs a driver that allows it on a block.
bool ResultReader::blockable(const std::vector<ColumnInfo> &columns) const
{
    // One column that fails a test sends the whole result down the row path; a Fetch does not mix
    // the two.
    for (const ColumnInfo &c : columns) {
        if (c.type == DataType::Memo || c.type == DataType::Blob || c.type == DataType::Unknown)
            return false;
        if (isText(c.type) && (!m_getDataInBlocks || c.size <= 0 || c.size > MaxBoundText))
            return false;
    }
    // Without columns rowWidth would stay 0, and the block size is computed by dividing by it.
    return !columns.empty();
}

// The order matters: widths first, then the row count the driver accepts, then buffers of that
// size, then their addresses. Once bound, the buffers and m_status must not be resized, because
// the driver writes to the addresses it was given.
ResultReader::Fetch::Fetch(const ResultReader &reader, SQLHSTMT stmt,
                           std::vector<ColumnInfo> columns)
    : m_reader(reader)
    , m_stmt(stmt)
    , m_columns(std::move(columns))
    , m_blocks(reader.blockable(m_columns))
{
    if (!m_blocks)
        return;
    const size_t count = m_columns.size();
    m_bound.resize(count);
    SQLLEN rowWidth = 0;
    for (size_t c = 0; c < count; ++c) {
        ColumnBlock &b = m_bound[c];
        const ColumnInfo &info = m_columns[c];
        switch (info.type) {
        case DataType::Double:
        case DataType::FmtBCD:
            b.cType = SQL_C_DOUBLE;
            b.width = sizeof(double);
            break;
        case DataType::DateTime:
        case DataType::DateTimeStamp:
            b.cType = SQL_C_TYPE_TIMESTAMP;
            b.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case DataType::AnsiString:
        case DataType::WideString:
            // Room for characters outside the basic plane and the end mark.
            b.cType = SQL_C_WCHAR;
            // In bytes: a declared size of 10 gives 2 * 10 + 1 = 21 units, or 42 bytes with a
            // 2-byte SQLWCHAR, enough for ten surrogate pairs.
            b.width = static_cast<SQLLEN>((2 * info.size + 1) * sizeof(SQLWCHAR));
            break;
        default:
            b.cType = SQL_C_SBIGINT;
            b.width = sizeof(SQLBIGINT);
            break;
        }
        // The indicator counts too. With a 64-bit SQLLEN one double takes 16 bytes a row, room for
        // 65536 rows, cut to 512; one text of 4000 takes 16002 + 8 bytes, which gives 65 rows.
        rowWidth += b.width + SQLLEN(sizeof(SQLLEN));
    }
    // Wide rows get fewer per block, so that a block stays near
    // BlockBytes whatever the columns.
    SQLULEN rows = std::max<SQLULEN>(MinBlockRows,
                                     std::min<SQLULEN>(BlockRows, SQLULEN(BlockBytes / rowWidth)));
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                   0);
    reader.checkStatement(
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0), stmt,
        QStringLiteral("cannot set the fetch block size"));
    // A driver may lower the block size (SQL_SUCCESS_WITH_INFO); read
    // what it took.
    SQLULEN taken = rows;
    SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr);
    rows = std::max<SQLULEN>(1, std::min(rows, taken));
    for (ColumnBlock &b : m_bound) {
        b.data.resize(static_cast<size_t>(b.width) * rows);
        b.indicators.resize(rows);
    }
    m_status.assign(rows, SQL_ROW_SUCCESS);
    // The driver writes the row count and the statuses into this object at each fetch, so both
    // must keep their address until end().
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
    try {
        for (size_t c = 0; c < count; ++c) {
            ColumnBlock &b = m_bound[c];
            reader.checkStatement(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), b.cType,
                                             b.data.data(), b.width, b.indicators.data()),
                                  stmt, QStringLiteral("cannot bind column %1").arg(c + 1));
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the columns bound so far are let
        // go here.
        end();
        throw;
    }
}

ResultReader::Fetch::~Fetch()
{
    end();
}

void ResultReader::Fetch::end() noexcept
{
    // On the row path nothing was bound. After abandon() m_ended is set as well, which keeps a
    // late destructor from removing the bindings of a newer run.
    if (m_ended || !m_blocks)
        return;
    m_ended = true;
    unbindBlocks(m_stmt);
}

// Return codes are dropped, since this runs from destructors and error paths where a failure could
// not be raised.
void unbindBlocks(SQLHSTMT stmt) noexcept
{
    SQLFreeStmt(stmt, SQL_UNBIND);
    // The statement handle keeps these pointers until it is freed.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    // A prepared statement runs again: its next fetch starts from one row.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
}

bool ResultReader::Fetch::next(std::vector<std::vector<Value>> &rows)
{
    if (m_ended)
        return false;
    const size_t count = m_columns.size();
    if (!m_blocks) {
        const size_t before = rows.size();
        // A result of exactly 512 rows fills one batch and returns true; the next call meets
        // SQL_NO_DATA at once, appends nothing and returns false.
        while (rows.size() - before < BlockRows) {
            const SQLRETURN rc = SQLFetch(m_stmt);
            if (rc == SQL_NO_DATA) {
                // Remembered for the next call: a last batch of 3 rows still returns true, and the
                // call after it stops at m_ended without fetching past the end.
                m_ended = true;
                break;
            }
            m_reader.checkStatement(rc, m_stmt, QStringLiteral("cannot fetch a row"));
            std::vector<Value> row;
            row.reserve(count);
            // Columns are read in rising order, which a driver without SQL_GD_ANY_ORDER requires.
            for (size_t c = 0; c < count; ++c)
                row.push_back(
                    m_reader.read(m_stmt, static_cast<SQLUSMALLINT>(c + 1), m_columns[c].type));
            rows.push_back(std::move(row));
            ++m_read;
        }
        return rows.size() > before;
    }
    m_fetched = 0;
    const SQLRETURN rc = SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0);
    if (rc == SQL_NO_DATA) {
        end();
        return false;
    }
    m_reader.checkStatement(rc, m_stmt, QStringLiteral("cannot fetch rows"));
    for (SQLULEN r = 0; r < m_fetched; ++r) {
        // The call as a whole can succeed while single rows failed, so the status of each row is
        // looked at. Rows before the failed one are already in `rows`; m_read + 1 is its number in
        // the whole result, counted from 1.
        if (m_status[r] == SQL_ROW_ERROR)
            raise(diagnostics(SQL_HANDLE_STMT, m_stmt),
                  QStringLiteral("cannot fetch row %1").arg(m_read + 1));
        std::vector<Value> row;
        row.reserve(count);
        for (size_t c = 0; c < count; ++c)
            row.push_back(m_reader.cell(m_stmt, m_bound[c], m_columns[c], r,
                                        static_cast<SQLUSMALLINT>(c + 1)));
        rows.push_back(std::move(row));
        ++m_read;
    }
    if (m_fetched == 0) {
        // A driver that answers a block with no rows has none left.
        end();
        return false;
    }
    return true;
}

// The value of one bound cell.
Value ResultReader::cell(SQLHSTMT stmt, const ColumnBlock &b, const ColumnInfo &info, SQLULEN row,
                         SQLUSMALLINT column) const
{
    const SQLLEN indicator = b.indicators[row];
    if (indicator == SQL_NULL_DATA)
        return Value::null();
    const char *at = b.data.data() + static_cast<size_t>(b.width) * row;
    switch (b.cType) {
    case SQL_C_DOUBLE: {
        double d;
        std::memcpy(&d, at, sizeof d);
        return Value::fromDouble(d);
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, at, sizeof ts);
        return stampValue(ts);
    }
    case SQL_C_SBIGINT: {
        SQLBIGINT n;
        std::memcpy(&n, at, sizeof n);
        return Value::fromInt64(n);
    }
    default:
        break;
    }
    // The end mark's place is left out: a slot of 42 bytes holds 40 bytes of text, so an indicator
    // of 44 means the text was cut. SQLSetPos counts the rows of a block from 1, hence row + 1
    // below.
    const SQLLEN room = b.width - SQLLEN(sizeof(SQLWCHAR));
    if (indicator == SQL_NO_TOTAL || indicator > room) {
        // Longer than the driver declared: read the whole value.
        checkStatement(
            SQLSetPos(stmt, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
            stmt, QStringLiteral("cannot position on a row"));
        return read(stmt, column, info.type);
    }
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(at),
                                            static_cast<int>(indicator / SQLLEN(sizeof(SQLWCHAR))));
    return info.type == DataType::AnsiString ? Value::fromAnsiString(text)
                                             : Value::fromString(text);
}

// Straight from the fields: a QDateTime would ask the time zone for every
// value, which costs more than the whole fetch.
Value ResultReader::stampValue(const SQL_TIMESTAMP_STRUCT &ts)
{
    // ODBC gives the fraction in nanoseconds: 123456789 becomes 123 ms. The time is added as a
    // part of a day, 18:00 being 64800000 / 86400000 = 0.75.
    const QTime time(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
    return Value::fromDateTime(datetime::fromDate(QDate(ts.year, ts.month, ts.day))
                               + time.msecsSinceStartOfDay() / 86400000.0);
}

// Serves the row path, and cell() for a text that outgrew its slot. Fixed-size types take one
// call; bytes and texts are drawn in pieces.
Value ResultReader::read(SQLHSTMT stmt, SQLUSMALLINT column, DataType type) const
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
        checkStatement(SQLGetData(stmt, column, SQL_C_SBIGINT, &n, 0, &indicator), stmt, what);
        return indicator == SQL_NULL_DATA ? Value::null() : Value::fromInt64(n);
    }
    case DataType::Double:
    case DataType::FmtBCD: {
        double d = 0;
        checkStatement(SQLGetData(stmt, column, SQL_C_DOUBLE, &d, 0, &indicator), stmt, what);
        return indicator == SQL_NULL_DATA ? Value::null() : Value::fromDouble(d);
    }
    case DataType::DateTime:
    case DataType::DateTimeStamp: {
        SQL_TIMESTAMP_STRUCT ts {};
        checkStatement(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, 0, &indicator), stmt,
                       what);
        if (indicator == SQL_NULL_DATA)
            return Value::null();
        return stampValue(ts);
    }
    case DataType::Blob: {
        QByteArray bytes;
        char chunk[4096];
        // The indicator gives the bytes left before the call: 10000 bytes report 10000, 5904 and
        // 1808, of which 4096, 4096 and 1808 are taken. A cut piece returns SQL_SUCCESS_WITH_INFO
        // and the loop goes on; the last returns SQL_SUCCESS.
        for (;;) {
            const SQLRETURN rc
                = SQLGetData(stmt, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            checkStatement(rc, stmt, what);
            if (indicator == SQL_NULL_DATA)
                return Value::null();
            const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof chunk))
                ? SQLLEN(sizeof chunk)
                : indicator;
            bytes.append(chunk, static_cast<int>(got));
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
            checkStatement(rc, stmt, what);
            if (indicator == SQL_NULL_DATA)
                return Value::null();
            // Each piece ends with a null mark, so a chunk of 4096 bytes carries 4094 of text:
            // 5000 characters arrive as 2047, 2047 and 906.
            const SQLLEN room = SQLLEN(sizeof chunk) - SQLLEN(sizeof(SQLWCHAR));
            const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
            text += QString::fromUtf16(reinterpret_cast<const char16_t *>(chunk),
                                       static_cast<int>(got / SQLLEN(sizeof(SQLWCHAR))));
            if (rc == SQL_SUCCESS)
                break;
        }
        return type == DataType::AnsiString ? Value::fromAnsiString(text) : Value::fromString(text);
    }
    }
}

} // namespace r120::db::odbc
