#pragma once

#include <QString>

namespace r120::report {

// A text object's font. Sizes are in points. Arial, Liberation Sans and
// Helvetica share one set of metrics (likewise Times New Roman and Courier
// New with their counterparts), so every device lays text out alike.
struct Font
{
    QString family = QStringLiteral("Arial");
    double size = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const Font &o) const
    {
        return size == o.size && bold == o.bold && italic == o.italic && underline == o.underline
            && strikeOut == o.strikeOut && family == o.family;
    }
    bool operator!=(const Font &o) const { return !(*this == o); }
};

} // namespace r120::report
