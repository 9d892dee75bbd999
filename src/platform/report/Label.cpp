/*
 * Constructs a label from its name and initial caption.
 */
#include "platform/report/Label.h"

namespace r120::report {

Label::Label(QString name, QString caption)
    : TextObject(Kind::Label, std::move(name))
    , m_caption(std::move(caption))
{
}

} // namespace r120::report
