#pragma once

#include "reports/quarters/tables/DataTable.h"

#include <QByteArray>
#include <vector>

namespace r120::quarters {

// Tables as an Excel workbook (.xlsx), one sheet per table: typed cells
// (numbers as numbers, dates as dates with a dd/mm/yyyy format), bold
// headings on a frozen first row with an autofilter, and each column as
// wide as its longest text. Throws std::runtime_error (UTF-8 text) when the
// workbook cannot be written.
class XlsxTables
{
public:
    static QByteArray toXlsx(const std::vector<DataTable> &tables);
    // The same, written by way of `workFile` (a name as the C library takes
    // it; the file is overwritten and left for the caller to remove), so
    // that the caller keeps track of every file the workbook touches.
    static QByteArray toXlsx(const std::vector<DataTable> &tables, const QByteArray &workFile);
};

} // namespace r120::quarters
