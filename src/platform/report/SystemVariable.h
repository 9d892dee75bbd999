#pragma once

#include "platform/report/TextObject.h"

#include <cstdint>

namespace r120::report {

// A value that the engine supplies. The page number and page count are
// filled in when the page is drawn, so the count is the final one. The
// print date-time is taken once, when generation starts; it uses the
// display format when one is set ("dd/mm/yyyy hh:nn" otherwise).
class SystemVariable : public TextObject
{
public:
    enum class Variable : std::uint8_t {
        PrintDateTime,
        PrintDate,
        PrintTime,
        PageNumber, // "3"
        PageCount, // "7"
        PageNumberDescription, // "Página 3"
        PageSetDescription, // "Página 3 de 7"
    };

    explicit SystemVariable(QString name = QString(),
                            Variable variable = Variable::PageSetDescription);

    Variable variable() const { return m_variable; }
    void setVariable(Variable v) { m_variable = v; }
    bool dependsOnPage() const { return m_variable >= Variable::PageNumber; }

private:
    Variable m_variable;
};

} // namespace r120::report
