#pragma once

// Private to the ODBC driver: reading a statement's result.

#include "platform/db/Driver.h"
#include "platform/db/odbc/OdbcCommon_p.h"

#include <vector>

namespace r120::db::odbc {

// A result column as the driver describes it, in our types.
ColumnInfo describe(const QString &name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits);

// Lets go of the columns a block fetch bound on the statement, and of its
// block settings: the statement's next fetch reads one row at a time again.
void unbindBlocks(SQLHSTMT stmt) noexcept;

// Reads the result of an executed statement on a connection: its columns
// described, its rows fetched in blocks of rows where the columns and the
// driver allow it, else one row at a time. Failures raise as
// checkStatement() does.
class ResultReader
{
    struct ColumnBlock;

public:
    // `getDataInBlocks`: the driver reads a column with SQLGetData inside a
    // block (SQL_GETDATA_EXTENSIONS names block, bound, any column, any
    // order).
    ResultReader(SQLHDBC dbc, bool getDataInBlocks)
        : m_dbc(dbc)
        , m_getDataInBlocks(getDataInBlocks)
    {
    }

    ResultSet readResult(SQLHSTMT stmt) const;
    // The executed statement's columns.
    std::vector<ColumnInfo> readColumns(SQLHSTMT stmt) const;

    // The rows of an executed statement read a batch at a time: a block of
    // rows where the columns allow it, else up to a block's count of rows
    // read one by one. The columns stay bound to it until it ends, at its
    // last batch or when it is destroyed; it does not move meanwhile.
    class Fetch
    {
    public:
        Fetch(const ResultReader &reader, SQLHSTMT stmt, std::vector<ColumnInfo> columns);
        ~Fetch();
        Fetch(const Fetch &) = delete;
        Fetch &operator=(const Fetch &) = delete;

        // Appends the next batch to `rows`; false, with nothing appended,
        // at the end.
        bool next(std::vector<std::vector<Value>> &rows);
        // Lets go of the statement's columns, once; the statement's cursor
        // stays as it is.
        void end() noexcept;
        // Ends without touching the statement, which another run took over.
        void abandon() noexcept { m_ended = true; }
        const std::vector<ColumnInfo> &columns() const { return m_columns; }

    private:
        const ResultReader &m_reader;
        SQLHSTMT m_stmt;
        std::vector<ColumnInfo> m_columns;
        bool m_blocks;
        bool m_ended = false;
        size_t m_read = 0; // rows read so far, for messages
        std::vector<ColumnBlock> m_bound;
        std::vector<SQLUSMALLINT> m_status;
        SQLULEN m_fetched = 0;
    };

private:
    void checkStatement(SQLRETURN rc, SQLHSTMT stmt, const QString &what) const
    {
        odbc::checkStatement(rc, stmt, m_dbc, what);
    }
    bool blockable(const std::vector<ColumnInfo> &columns) const;
    Value cell(SQLHSTMT stmt, const ColumnBlock &b, const ColumnInfo &info, SQLULEN row,
               SQLUSMALLINT column) const;
    static Value stampValue(const SQL_TIMESTAMP_STRUCT &ts);
    Value read(SQLHSTMT stmt, SQLUSMALLINT column, DataType type) const;

    SQLHDBC m_dbc;
    bool m_getDataInBlocks;
};

} // namespace r120::db::odbc
