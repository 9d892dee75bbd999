#pragma once

#include <QString>
#include <vector>

namespace r120::report {
class Document;
}
namespace r120::quarters {
class QuartersDataSets;
}

namespace r120::app {

// The pages of one chamber in the whole report: its header, its lots and
// its carcass list, from `first` to `last` (page indexes from 0).
struct ChamberPages
{
    QString code; // the chamber's code, as users type it
    QString title; // as the report's outline shows it
    QString fileName; // its file's name: the code, unique among the chambers
    int first = 0;
    int last = 0;
};

// Finds each chamber's pages in a generated R120 report by its outline
// (each page is an entry under the chamber it belongs to; summary pages
// belong to none), and the chambers' codes from the chamber rows of the
// data sets that made it. Chambers are told apart by their identity: two
// with one number are two files.
class ChamberPdfs
{
public:
    static std::vector<ChamberPages> find(const report::Document &document,
                                          quarters::QuartersDataSets &dataSets);
};

} // namespace r120::app
