/*
 * Finds the bind parameters of an SQL text through the lexer and keeps a value for each, either
 * one per statement or one column of values per array execution. Re-reading a changed text carries
 * values over by name. For an array execution, paramsOf lays one row of the columns over the fixed
 * parameters. Names are compared without regard to case throughout.
 */
#include "platform/db/Params.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqlLexer.h"

namespace r120::db {

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind != SqlTokenKind::Parameter)
            continue;
        // Drops the colon, which belongs to the token's text: ":Id" is kept as "Id", and a later
        // ":ID" adds nothing.
        const QString name = t.text(sql).mid(1).toString();
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

void ParamList::parseFrom(const QString &sql)
{
    // The new list is built aside because find() still has to read the old one. With id=5 and a
    // text now naming :ID and :x, the result is ID=5 and x=null; parameters no longer named are
    // dropped with their values.
    std::vector<Param> fresh;
    for (const QString &name : parameterNames(sql)) {
        fresh.emplace_back(name);
        if (const Param *old = find(name))
            fresh.back().setValue(old->value());
    }
    m_params.swap(fresh);
}

Param *ParamList::find(const QString &name)
{
    for (Param &p : m_params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const Param *ParamList::find(const QString &name) const
{
    return const_cast<ParamList *>(this)->find(name);
}

Param &ParamList::byName(const QString &name)
{
    if (Param *p = find(name))
        return *p;
    throw DatabaseError(ErrorCategory::NotFound, 0,
                        QStringLiteral("Parameter '%1' not found").arg(name));
}

QStringList ParamList::names() const
{
    QStringList out;
    for (const Param &p : m_params)
        out << p.name();
    return out;
}

void ParamArray::setColumn(const QString &name, std::vector<Value> values)
{
    const int rows = static_cast<int>(values.size());
    std::pair<QString, std::vector<Value>> *same = nullptr;
    // The loop only checks, so a throw leaves the array as it was. The column being replaced is
    // exempt from the length check: a sole column of 3 values may be replaced by one of 2, but
    // with a second column of 3 present that throws.
    for (auto &column : m_columns) {
        if (column.first.compare(name, Qt::CaseInsensitive) == 0)
            same = &column;
        else if (static_cast<int>(column.second.size()) != rows)
            throw DatabaseError(ErrorCategory::General, 0,
                                QStringLiteral("[R120] Parameter '%1' has %2 values for %3 "
                                               "parameter sets")
                                    .arg(name)
                                    .arg(rows)
                                    .arg(column.second.size()));
    }
    if (same)
        same->second = std::move(values);
    else
        m_columns.emplace_back(name, std::move(values));
    m_rows = rows;
}

const std::vector<Value> *ParamArray::column(const QString &name) const
{
    for (const auto &column : m_columns) {
        if (column.first.compare(name, Qt::CaseInsensitive) == 0)
            return &column.second;
    }
    return nullptr;
}

QStringList ParamArray::names() const
{
    QStringList out;
    for (const auto &column : m_columns)
        out << column.first;
    return out;
}

ParamList ParamArray::paramsOf(const ParamList &fixed, int row) const
{
    // Works on a copy, so one set's values do not leak into `fixed` or the next set. `row` is not
    // checked here: it must lie from 0 to rows() - 1.
    ParamList params = fixed;
    for (const auto &column : m_columns)
        params.byName(column.first).setValue(column.second[static_cast<size_t>(row)]);
    return params;
}

} // namespace r120::db
