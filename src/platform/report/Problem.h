#pragma once

#include <QString>

namespace r120::report {

// Something wrong with a report's design or data that generation worked
// around (a missing field, a malformed format, an image that does not
// decode...). Each distinct problem is reported once per generation.
struct Problem
{
    QString component; // name of the band, object or sub-report concerned
    QString message;

    QString toString() const
    {
        return component.isEmpty() ? message : component + QStringLiteral(": ") + message;
    }
};

} // namespace r120::report
