#pragma once

#include "platform/db/DataType.h"
#include "platform/db/Driver.h"
#include "platform/db/Field.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace r120::db {

class Query;

// The in-memory copy of a query's result. Opening runs the query with its
// current parameters and fetches every row; closing and opening again runs
// it again. Edits are local: they change this copy only and never reach the
// server.
class DataSet
{
public:
    enum class State { Inactive, Browse, Edit };

    explicit DataSet(Query *query = nullptr);
    ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // Data sets that exist in the process (a test checks that none is left
    // behind).
    static int liveCount();

    Query *query() const { return m_query; }
    void setQuery(Query *query); // closes first

    void open();
    // Opens on rows fetched elsewhere (one chamber's part of a result read
    // for a whole run, say) instead of running the query: the columns and
    // rows as given, with the field types set on this data set applied.
    void open(ResultSet result);
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Fields. Lookup is without regard to case; fieldByName raises
    // "Field '<name>' not found". Field objects survive a re-open of the same
    // columns, with their flags and Required.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field &field(int index) { return *m_fields[static_cast<size_t>(index)]; }
    const Field &field(int index) const { return *m_fields[static_cast<size_t>(index)]; }
    Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name) const;
    int fieldIndex(const QString &name) const; // -1 when missing

    // A type for a column whose type the driver cannot tell (an expression
    // over day numbers is a date-time, say); applied at every open.
    void setFieldType(const QString &name, DataType type);

    // Navigation over rows numbered from 1.
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_current + 1; } // 0 when empty
    void setRecNo(int recNo);
    void first();
    void last();
    void next(); // past the last row sets eof
    void prior(); // before the first row sets bof
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Direct, read-only access for pipelines and grids (row from 0).
    const Value &valueAt(int row, int column) const;

    // Local editing of the current row.
    void edit();
    void post();
    void cancel();

private:
    friend class Field;
    const Value &currentValue(int column) const;
    void setCurrentValue(int column, const Value &v);
    void checkBrowse() const;

    Query *m_query;
    State m_state = State::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    QHash<QString, DataType> m_fieldTypes; // upper-case name -> forced type
    std::vector<std::vector<Value>> m_rows;
    std::vector<Value> m_editBuffer;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace r120::db
