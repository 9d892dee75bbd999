/*
 * Builds a group together with its header and footer bands, which it owns, while the body is only
 * pointed to.
 */
#include "platform/report/Group.h"

namespace r120::report {

Group::Group(QString name, QString field, ReportBody *body)
    : Component(std::move(name))
    , m_body(body)
    , m_field(std::move(field))
    , m_header(std::make_unique<Band>(Band::Type::GroupHeader, QString(), body, this))
    , m_footer(std::make_unique<Band>(Band::Type::GroupFooter, QString(), body, this))
{
}

Group::~Group() = default;

} // namespace r120::report
