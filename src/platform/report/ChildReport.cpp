/*
 * Limits which bands a child report accepts and computes where each detail column starts, from
 * explicit edges or even spacing.
 */
#include "platform/report/ChildReport.h"

#include <algorithm>

namespace r120::report {

ChildReport::ChildReport(SubReport *owner)
    : m_owner(owner)
{
}

bool ChildReport::allowsBand(Band::Type type) const
{
    return type == Band::Type::Title || type == Band::Type::Detail || type == Band::Type::Summary;
}

void ChildReport::setColumns(int count, double width, std::vector<double> lefts, double spacing)
{
    // Zero or a negative count becomes one column.
    m_columns = std::max(1, count);
    m_columnWidth = width;
    m_lefts = std::move(lefts);
    m_spacing = spacing;
}

double ChildReport::columnLeft(int column) const
{
    if (column >= 0 && column < static_cast<int>(m_lefts.size()))
        return m_lefts[static_cast<size_t>(column)];
    // With margin 5, width 40 and spacing 2, column 2 starts at 5 + 2 * 42 = 89.
    return m_leftMargin + column * (m_columnWidth + m_spacing);
}

} // namespace r120::report
