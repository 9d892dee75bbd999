/*
 * Passes kind and name to TextObject and keeps the chosen variable.
 */
#include "platform/report/SystemVariable.h"

namespace r120::report {

SystemVariable::SystemVariable(QString name, Variable variable)
    : TextObject(Kind::SystemVariable, std::move(name))
    , m_variable(variable)
{
}

} // namespace r120::report
