#pragma once

#include <QString>

namespace r120::report {

// An entry of a generated report's outline: a group value or a page, with
// where it is (page index from 0 and the position from the page's top).
struct OutlineNode
{
    QString title;
    int parent = -1; // index of the parent node; -1 at the top level
    int page = 0;
    double y = 0;
};

} // namespace r120::report
