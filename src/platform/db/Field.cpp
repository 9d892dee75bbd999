/*
 * Reads and writes go through the owning data set at the field's index, so a field must not be
 * used after its owner is gone.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"

namespace r120::db {

Field::Field(DataSet *owner, int index, const ColumnInfo &column)
    : m_owner(owner)
    , m_index(index)
    , m_column(column)
{
}

const Value &Field::value() const
{
    return m_owner->currentValue(m_index);
}

void Field::setValue(const Value &v)
{
    m_owner->setCurrentValue(m_index, convertToFieldType(v, m_column.type, m_column.name));
}

} // namespace r120::db
