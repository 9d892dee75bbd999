#pragma once

#include "reports/quarters/tables/DataTable.h"

#include <QByteArray>

namespace r120::quarters {

// A table as a CSV file for a Brazilian spreadsheet: UTF-8 with a byte
// order mark, fields separated by ';', decimal comma, dates dd/mm/yyyy,
// lines ended by CR LF, the headings on the first line. A field holding
// ';', a quote or a line break is quoted, its quotes doubled. A text that
// starts with '=', '+', '-', '@', a tab or a carriage return gets a leading
// apostrophe, so that no spreadsheet takes it for a formula; numbers and
// dates are written as they are.
class CsvTables
{
public:
    static QByteArray toCsv(const DataTable &table);
};

} // namespace r120::quarters
