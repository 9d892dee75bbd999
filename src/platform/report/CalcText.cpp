/*
 * Stores the function and the field; the reset group starts out unset.
 */
#include "platform/report/CalcText.h"

namespace r120::report {

CalcText::CalcText(QString name, Function function, QString field)
    : TextObject(Kind::CalcText, std::move(name))
    , m_function(function)
    , m_field(std::move(field))
{
}

} // namespace r120::report
