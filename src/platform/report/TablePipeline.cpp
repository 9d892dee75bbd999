/*
 * Keeps rows in memory with an index of upper-cased field names, so lookup ignores case without
 * scanning.
 */
#include "platform/report/TablePipeline.h"

namespace r120::report {

TablePipeline::TablePipeline(const QStringList &fields, QString name)
    : Pipeline(std::move(name))
{
    setFields(fields);
}

void TablePipeline::setFields(const QStringList &fields)
{
    m_fields = fields;
    m_index.clear();
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i).toUpper(), i);
    // Existing rows were sized for the previous fields.
    m_rows.clear();
}

void TablePipeline::addRow(std::vector<db::Value> row)
{
    // Makes every row as wide as the field list: with 3 fields, a 2-value row gains one null and a
    // 4-value row loses its last.
    row.resize(static_cast<size_t>(m_fields.size()), db::Value::null());
    m_rows.push_back(std::move(row));
}

void TablePipeline::clear()
{
    m_rows.clear();
}

int TablePipeline::fieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

} // namespace r120::report
