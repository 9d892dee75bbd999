#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace r120::db {

// A named bind parameter. The value's tag is the type it is bound with.
class Param
{
public:
    explicit Param(const QString &name)
        : m_name(name)
    {
    }

    const QString &name() const { return m_name; }
    const Value &value() const { return m_value; }
    void setValue(const Value &v) { m_value = v; }
    void clear() { m_value = Value::null(); }

    void setAsFloat(double v) { m_value = Value::fromDouble(v); }
    void setAsInteger(int v) { m_value = Value::fromInt32(v); }
    void setAsDateTime(double days) { m_value = Value::fromDateTime(days); }
    void setAsString(const QString &v) { m_value = Value::fromString(v); }

private:
    QString m_name;
    Value m_value = Value::null();
};

// The parameters of one statement: one per name however often the name
// occurs, names matched without regard to case, in order of first use.
class ParamList
{
public:
    // Re-reads the names from `sql`; parameters still named keep their values.
    void parseFrom(const QString &sql);

    int size() const { return static_cast<int>(m_params.size()); }
    const Param &at(int i) const { return m_params[static_cast<size_t>(i)]; }
    Param &at(int i) { return m_params[static_cast<size_t>(i)]; }
    Param *find(const QString &name);
    const Param *find(const QString &name) const;
    Param &byName(const QString &name); // DatabaseError when unknown
    QStringList names() const;

    std::vector<Param>::const_iterator begin() const { return m_params.begin(); }
    std::vector<Param>::const_iterator end() const { return m_params.end(); }

private:
    std::vector<Param> m_params;
};

// The parameter sets of one array execution: for some of a statement's
// parameters, one value per set (a column of `rows()` values); the others
// take the same value in every set, from the statement's ParamList.
class ParamArray
{
public:
    int rows() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    // Sets (or replaces) the values of one parameter, one per set; every
    // column must hold as many values as the others (DatabaseError
    // otherwise).
    void setColumn(const QString &name, std::vector<Value> values);
    // The values of a parameter, or null when it has no column.
    const std::vector<Value> *column(const QString &name) const;
    QStringList names() const;

    // The parameters of set `row`: `fixed`, with each column's value of that
    // set in place of the fixed one. A column naming no parameter of
    // `fixed` is a DatabaseError.
    ParamList paramsOf(const ParamList &fixed, int row) const;

private:
    int m_rows = 0;
    std::vector<std::pair<QString, std::vector<Value>>> m_columns;
};

// Names of the bind parameters of a text, in order of first use, each once
// (first spelling kept). A `:x` inside a literal, a quoted identifier or a
// comment is no parameter, and neither is PL/SQL's `:=`.
QStringList parameterNames(const QString &sql);

} // namespace r120::db
