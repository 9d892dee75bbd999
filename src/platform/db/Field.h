#pragma once

#include "platform/db/DataType.h"
#include "platform/db/Value.h"

#include <QString>
#include <cstdint>

namespace r120::db {

class DataSet;

// What a provider does with a field when it writes changes back.
enum ProviderFlag : std::uint8_t {
    pfInUpdate = 1, // written by generated inserts and updates
    pfInWhere = 2, // part of the condition that locates the row
    pfInKey = 4, // part of the row's key
    pfHidden = 8,
};
using ProviderFlags = std::uint8_t;

// A column of an open data set, read at the data set's current row.
class Field
{
public:
    Field(DataSet *owner, int index, const ColumnInfo &column);

    const QString &fieldName() const { return m_column.name; }
    int index() const { return m_index; }
    DataType dataType() const { return m_column.type; }
    const ColumnInfo &column() const { return m_column; }

    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags flags) { m_flags = flags; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }

    // Current row's value (the edit buffer while editing); null on an empty
    // data set.
    const Value &value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().toString(); }
    double asFloat() const { return value().toDouble(); }
    int asInteger() const { return value().toInt(); }
    double asDateTime() const { return value().toDouble(); }

    // Only while the data set is in edit state; the value is converted to the
    // field's type.
    void setValue(const Value &v);
    void setAsInteger(int v) { setValue(Value::fromInt32(v)); }
    void setAsString(const QString &v) { setValue(Value::fromString(v)); }

private:
    friend class DataSet;
    DataSet *m_owner;
    int m_index;
    ColumnInfo m_column;
    ProviderFlags m_flags = pfInUpdate | pfInWhere;
    bool m_required = false;
};

} // namespace r120::db
