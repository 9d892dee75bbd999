#pragma once

#include "platform/report/ReportBody.h"

#include <vector>

namespace r120::report {

class SubReport;

// The report printed by a sub-report: a title, groups, a detail band and a
// summary, in the sub-report's box. Detail bands may be laid out in
// columns, filling each row from left to right; the other bands span the
// box. Column left edges are given from the box's left edge.
class ChildReport : public ReportBody
{
public:
    explicit ChildReport(SubReport *owner);

    SubReport *subReport() const { return m_owner; }

    int columnCount() const { return m_columns; }
    double columnWidth() const { return m_columnWidth; }
    // `lefts` gives each column's left edge; left empty, the columns lie
    // side by side from the left margin, `spacing` apart.
    void setColumns(int count, double width, std::vector<double> lefts = {}, double spacing = 0);
    double columnLeft(int column) const;

    // Left edge of the bands that span the box (and of the first column
    // when no edges are given).
    double leftMargin() const { return m_leftMargin; }
    void setLeftMargin(double mm) { m_leftMargin = mm; }

protected:
    bool allowsBand(Band::Type type) const override;

private:
    SubReport *m_owner;
    int m_columns = 1;
    double m_columnWidth = 0;
    double m_spacing = 0;
    double m_leftMargin = 0;
    std::vector<double> m_lefts;
};

} // namespace r120::report
