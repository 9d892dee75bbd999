#include "platform/db/Query.h"

#include "platform/db/Connection.h"

#include <atomic>

namespace r120::db {

namespace {
std::atomic<int> liveQueries {0};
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
    m_params.parseFrom(text());
}

void Query::clearSql()
{
    m_prepared.reset();
    m_lines.clear();
    m_params.parseFrom(QString());
}

ResultSet Query::fetchAll()
{
    ResultSet result = m_connection->runQuery(text(), m_params, m_prepared);
    const TypeMap &rules = m_connection->typeMap();
    for (size_t c = 0; c < result.columns.size(); ++c) {
        const ColumnInfo mapped = applyTypeMap(rules, result.columns[c]);
        result.columns[c] = mapped;
        if (mapped.type == DataType::Unknown)
            continue;
        for (std::vector<Value> &row : result.rows)
            row[c] = convertToFieldType(row[c], mapped.type, mapped.name);
    }
    return result;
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
