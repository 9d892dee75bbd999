#pragma once

#include "platform/report/Pipeline.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace r120::report {

// Rows held in memory: for reports built from computed data, for tests and
// for benchmarks.
class TablePipeline : public Pipeline
{
public:
    explicit TablePipeline(const QStringList &fields = QStringList(), QString name = QString());

    void setFields(const QStringList &fields); // clears the rows
    // A row with fewer values than fields is padded with nulls; extra values
    // are dropped.
    void addRow(std::vector<db::Value> row);
    void clear();
    void reserve(int rows) { m_rows.reserve(static_cast<size_t>(rows)); }

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    int fieldIndex(const QString &name) const override;
    const db::Value &value(int row, int field) const override
    {
        return m_rows[static_cast<size_t>(row)][static_cast<size_t>(field)];
    }

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // upper-case name -> field
    std::vector<std::vector<db::Value>> m_rows;
};

} // namespace r120::report
