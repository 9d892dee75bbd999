#pragma once

#include "platform/report/TextObject.h"

namespace r120::report {

class Group;

// A count or sum over the detail rows of the report body that holds it. It
// restarts when its reset group starts a new value, or with each traversal
// of the body when it has no reset group. Count counts the rows whose field
// is not null (every row when no field is set); Sum adds the field's values,
// nulls counting as nothing. In a detail band it shows the running value.
class CalcText : public TextObject
{
public:
    enum class Function { Count, Sum };

    explicit CalcText(QString name = QString(), Function function = Function::Sum,
                      QString field = QString());

    Function function() const { return m_function; }
    void setFunction(Function f) { m_function = f; }
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    Group *resetGroup() const { return m_resetGroup; }
    void setResetGroup(Group *group) { m_resetGroup = group; }

private:
    Function m_function;
    QString m_field;
    Group *m_resetGroup = nullptr;
};

} // namespace r120::report
