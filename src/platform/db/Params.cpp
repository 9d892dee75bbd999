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
        const QString name = t.text(sql).mid(1).toString();
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

void ParamList::parseFrom(const QString &sql)
{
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

} // namespace r120::db
