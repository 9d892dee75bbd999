/*
 * Runs a statement's text and parameters through its connection and passes what comes back through
 * the connection's type map. The prepared statement is handed over with every run and dropped on
 * every change of the lines, which also re-reads the parameters. fetchAll converts the whole
 * result at once, while openCursor wraps the connection's cursor in one that converts batch by
 * batch.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"

#include <atomic>

namespace r120::db {

namespace {

std::atomic<int> liveQueries {0};

// The connection's type map applied to a result's columns; the columns
// whose values it converts.
std::vector<size_t> mapColumns(const TypeMap &rules, std::vector<ColumnInfo> &columns)
{
    // Holds column indexes. Columns still Unknown after mapping are left out, so convertRows
    // leaves their values as the driver gave them.
    std::vector<size_t> converted;
    for (size_t c = 0; c < columns.size(); ++c) {
        columns[c] = applyTypeMap(rules, columns[c]);
        if (columns[c].type != DataType::Unknown)
            converted.push_back(c);
    }
    return converted;
}

void convertRows(const std::vector<ColumnInfo> &columns, const std::vector<size_t> &converted,
                 std::vector<std::vector<Value>> &rows)
{
    for (size_t c : converted) {
        const ColumnInfo &column = columns[c];
        for (std::vector<Value> &row : rows)
            row[c] = convertToFieldType(row[c], column.type, column.name);
    }
}

// A cursor whose columns and values pass through the type map.
class MappedCursor : public RowCursor
{
public:
    MappedCursor(const TypeMap &rules, std::unique_ptr<RowCursor> cursor)
        : m_cursor(std::move(cursor))
    {
        // The columns are mapped once, at construction; each batch then reuses the same list of
        // columns to convert.
        m_columns = m_cursor->columns();
        m_converted = mapColumns(rules, m_columns);
    }

protected:
    bool fetchBatch(std::vector<std::vector<Value>> &rows) override
    {
        // Rows are converted in a batch of their own before being appended, so rows the caller
        // already has in `rows` are not converted a second time. An empty batch ends the cursor.
        std::vector<std::vector<Value>> batch = m_cursor->fetchNext(BatchRows);
        if (batch.empty())
            return false;
        convertRows(m_columns, m_converted, batch);
        rows.insert(rows.end(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
        return true;
    }

private:
    static constexpr size_t BatchRows = 64;
    std::unique_ptr<RowCursor> m_cursor;
    std::vector<size_t> m_converted;
};

} // namespace

Query::Query(Connection &connection)
    : m_connection(&connection)
{
    ++liveQueries;
}

Query::~Query()
{
    --liveQueries;
}

int Query::liveCount()
{
    return liveQueries.load();
}

void Query::setSql(const QStringList &lines)
{
    // Must go with every text change, or the next run would be given the statement prepared for
    // the old text.
    m_prepared.reset();
    m_lines = lines;
    m_params.parseFrom(text());
}

void Query::setSql(const QString &text)
{
    setSql(QStringList {text});
}

void Query::addLine(const QString &line)
{
    m_prepared.reset();
    m_lines << line;
    // The whole text is read again, not just the new line: a comment or literal opened on an
    // earlier line may reach into this one and hide a `:x`.
    m_params.parseFrom(text());
}

void Query::clearSql()
{
    m_prepared.reset();
    m_lines.clear();
    // An empty text names no parameters, so their values go too: building the text again with
    // addLine starts from nulls, whereas setSql keeps the values of names that stay.
    m_params.parseFrom(QString());
}

ResultSet Query::fetchAll()
{
    ResultSet result = m_connection->runQuery(text(), m_params, m_prepared);
    const std::vector<size_t> converted = mapColumns(m_connection->typeMap(), result.columns);
    convertRows(result.columns, converted, result.rows);
    return result;
}

std::unique_ptr<RowCursor> Query::openCursor()
{
    return std::make_unique<MappedCursor>(m_connection->typeMap(),
                                          m_connection->openCursor(text(), m_params, m_prepared));
}

long long Query::execute()
{
    return m_connection->runCommand(text(), m_params, m_prepared);
}

long long Query::executeArray(const ParamArray &sets)
{
    return m_connection->runCommandArray(text(), m_params, sets, m_prepared);
}

} // namespace r120::db
