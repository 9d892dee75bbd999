#pragma once

#include <QString>

namespace r120::report {

// Paper and margins of a report, in millimetres. Width and height are the
// portrait paper size; orientation swaps them.
struct PageSetup
{
    enum class Orientation { Portrait, Landscape };

    double paperWidth = 210.0; // A4
    double paperHeight = 297.0;
    Orientation orientation = Orientation::Portrait;
    double leftMargin = 6.35;
    double topMargin = 6.35;
    double rightMargin = 6.35;
    double bottomMargin = 6.35;
    QString printerName = QStringLiteral("Default");
    QString documentName = QStringLiteral("Report");

    double pageWidth() const
    {
        return orientation == Orientation::Portrait ? paperWidth : paperHeight;
    }
    double pageHeight() const
    {
        return orientation == Orientation::Portrait ? paperHeight : paperWidth;
    }
};

} // namespace r120::report
