#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <vector>

namespace r120::quarters {

// What a column holds, and so how a spreadsheet shows it.
enum class ColumnType {
    Text,
    Count, // a whole number, with thousands grouped
    Number,
    Date,
    DateTime,
};

struct TableColumn
{
    QString heading;
    ColumnType type = ColumnType::Text;
};

// One table of a report's data, as a spreadsheet or a CSV file receives
// it: Portuguese headings, typed columns, rows of values (null: an empty
// cell).
struct DataTable
{
    QString name; // the sheet's name
    QString fileName; // the CSV file's name, without folder
    std::vector<TableColumn> columns;
    std::vector<std::vector<db::Value>> rows;

    // A cell as text, Brazilian style: decimal comma and no grouping for
    // numbers, dd/mm/yyyy dates (with hh:mm:ss for date-times).
    static QString text(const db::Value &value, ColumnType type);
};

} // namespace r120::quarters
