#pragma once

// Private to the ODBC driver: reading a statement's result.

#include "platform/db/Driver.h"
#include "platform/db/odbc/OdbcCommon_p.h"

#include <vector>

namespace r120::db::odbc {

// A result column as the driver describes it, in our types.
ColumnInfo describe(const QString &name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits);

// Reads the result of an executed statement on a connection: its columns
// described, its rows fetched in blocks of rows where the columns and the
// driver allow it, else one row at a time. Failures raise as
// checkStatement() does.
class ResultReader
{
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

private:
    struct ColumnBlock;

    void checkStatement(SQLRETURN rc, SQLHSTMT stmt, const QString &what) const
    {
        odbc::checkStatement(rc, stmt, m_dbc, what);
    }
    bool blockable(const std::vector<ColumnInfo> &columns) const;
    void fetchRows(SQLHSTMT stmt, ResultSet &result) const;
    void fetchBlocks(SQLHSTMT stmt, ResultSet &result) const;
    Value cell(SQLHSTMT stmt, const ColumnBlock &b, const ColumnInfo &info, SQLULEN row,
               SQLUSMALLINT column) const;
    static Value stampValue(const SQL_TIMESTAMP_STRUCT &ts);
    Value read(SQLHSTMT stmt, SQLUSMALLINT column, DataType type) const;

    SQLHDBC m_dbc;
    bool m_getDataInBlocks;
};

} // namespace r120::db::odbc
