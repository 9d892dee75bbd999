/*
 * Holds a query's whole result in memory and moves a current row over it. Opening applies the
 * forced column types, rebuilds the fields and stands on the first row. Editing works on a copy of
 * the current row, which post() writes back to the rows in memory and cancel() drops; nothing here
 * sends it to the database. Moving to another row posts a pending edit first, while closing
 * discards it.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"

#include <atomic>

namespace r120::db {

namespace {

const Value &nullValue()
{
    // One shared null, so that currentValue() can return a reference even when there is no current
    // row.
    static const Value v = Value::null();
    return v;
}

std::atomic<int> liveDataSets {0};

} // namespace

DataSet::DataSet(Query *query)
    : m_query(query)
{
    ++liveDataSets;
}

DataSet::~DataSet()
{
    --liveDataSets;
}

int DataSet::liveCount()
{
    return liveDataSets.load();
}

void DataSet::setQuery(Query *query)
{
    close();
    m_query = query;
}

void DataSet::open()
{
    // An open data set is not fetched again; call close() first to refresh it.
    if (isOpen())
        return;
    if (!m_query)
        throw DatabaseError(0, QStringLiteral("[R120] Data set has no query"));
    open(m_query->fetchAll());
}

void DataSet::open(ResultSet result)
{
    // Clears the rows but leaves m_fields in place, which the field loop below needs to find the
    // earlier flags.
    close();

    for (size_t c = 0; c < result.columns.size(); ++c) {
        ColumnInfo &column = result.columns[c];
        // setFieldType() stores names in upper case, so the lookup does the same. A type set while
        // the data set is open takes effect at the next open.
        const auto forced = m_fieldTypes.constFind(column.name.toUpper());
        if (forced == m_fieldTypes.constEnd() || *forced == column.type)
            continue;
        column.type = *forced;
        for (std::vector<Value> &row : result.rows)
            row[c] = convertToFieldType(row[c], column.type, column.name);
    }

    // Fields of a column seen before keep their provider flags and Required.
    std::vector<std::unique_ptr<Field>> fields;
    QHash<QString, int> index;
    for (size_t c = 0; c < result.columns.size(); ++c) {
        const QString key = result.columns[c].name.toUpper();
        auto field = std::make_unique<Field>(this, static_cast<int>(c), result.columns[c]);
        if (Field *old = findField(key)) {
            field->m_flags = old->m_flags;
            field->m_required = old->m_required;
        }
        // With duplicate names the first column wins: for ID, NAME, id the index maps ID to 0, and
        // the third column is reachable only by position.
        if (!index.contains(key))
            index.insert(key, static_cast<int>(c));
        fields.push_back(std::move(field));
    }
    // The old fields move into the local vector and are destroyed on return, so Field pointers
    // obtained before a reopen must not be used afterwards.
    m_fields.swap(fields);
    m_fieldIndex.swap(index);
    m_rows = std::move(result.rows);
    // Must precede first(), which raises on a closed data set.
    m_state = State::Browse;
    first();
}

void DataSet::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_editBuffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
}

Field *DataSet::findField(const QString &name) const
{
    const auto it = m_fieldIndex.constFind(name.toUpper());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[static_cast<size_t>(*it)].get();
}

Field &DataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    throw DatabaseError(ErrorCategory::NotFound, 0,
                        QStringLiteral("Field '%1' not found").arg(name));
}

int DataSet::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

void DataSet::setFieldType(const QString &name, DataType type)
{
    m_fieldTypes.insert(name.toUpper(), type);
}

void DataSet::checkBrowse() const
{
    // Edit state passes this check too; the callers deal with it themselves.
    if (!isOpen())
        throw DatabaseError(0,
                            QStringLiteral("[R120] Cannot perform this operation on a closed "
                                           "data set"));
}

void DataSet::setRecNo(int recNo)
{
    checkBrowse();
    if (m_rows.empty())
        return;
    if (m_state == State::Edit)
        post();
    // recNo counts from 1 and is clamped: with 10 rows, 0 gives index 0 and 25 gives index 9. The
    // empty case has returned above, since it has no valid range.
    m_current = qBound(0, recNo - 1, recordCount() - 1);
    m_eof = m_bof = false;
}

void DataSet::first()
{
    checkBrowse();
    if (m_state == State::Edit)
        post();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void DataSet::last()
{
    checkBrowse();
    if (m_state == State::Edit)
        post();
    m_current = recordCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

void DataSet::next()
{
    checkBrowse();
    if (m_state == State::Edit)
        post();
    m_bof = false;
    // The end is flagged only by a step past the last row: with 3 rows, the third next() after
    // first() sets m_eof and stays on index 2. A loop testing for the end thus still sees the last
    // row.
    if (m_current + 1 < recordCount())
        ++m_current;
    else
        m_eof = true;
}

void DataSet::prior()
{
    checkBrowse();
    if (m_state == State::Edit)
        post();
    m_eof = false;
    if (m_current > 0)
        --m_current;
    else
        m_bof = true;
}

const Value &DataSet::valueAt(int row, int column) const
{
    // Reads the stored rows without a range check, so changes not yet posted do not show here.
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const Value &DataSet::currentValue(int column) const
{
    // While editing, reads come from the buffer, so the caller sees its own unposted changes.
    if (m_state == State::Edit)
        return m_editBuffer[static_cast<size_t>(column)];
    if (m_current < 0)
        return nullValue();
    return m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(column)];
}

void DataSet::setCurrentValue(int column, const Value &v)
{
    if (m_state != State::Edit)
        throw DatabaseError(0, QStringLiteral("[R120] Data set not in edit or insert mode"));
    // Stored as given, with no conversion to the column's type.
    m_editBuffer[static_cast<size_t>(column)] = v;
}

void DataSet::edit()
{
    checkBrowse();
    if (m_state == State::Edit)
        return;
    if (m_current < 0)
        throw DatabaseError(0, QStringLiteral("[R120] Cannot edit an empty data set"));
    m_editBuffer = m_rows[static_cast<size_t>(m_current)];
    m_state = State::Edit;
}

void DataSet::post()
{
    if (m_state != State::Edit)
        return;
    // m_current is still the row that edit() copied, because each move posts before it changes the
    // position.
    m_rows[static_cast<size_t>(m_current)] = std::move(m_editBuffer);
    m_editBuffer.clear();
    m_state = State::Browse;
}

void DataSet::cancel()
{
    if (m_state != State::Edit)
        return;
    m_editBuffer.clear();
    m_state = State::Browse;
}

} // namespace r120::db
