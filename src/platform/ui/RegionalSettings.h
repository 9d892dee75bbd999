#pragma once

#include <QChar>
#include <QString>

namespace r120::ui {

// The library's process-wide regional settings: read from the computer's on
// first use, they say how people type and read numbers and dates in the
// library's windows, edits and log. The library may change them for itself
// (its short date format); the host's settings are never touched. A report
// is formatted with its own report::FormatSettings, a value that may take
// its separators from here.
class RegionalSettings
{
public:
    // Short date format in the suite's notation ("dd/mm/yyyy": d day, m
    // month, y year; "/" stands for the date separator).
    static QString shortDateFormat();
    static void setShortDateFormat(const QString &format);

    static QChar decimalSeparator();
    static void setDecimalSeparator(QChar separator);
    // Groups the digits of whole numbers in thousands.
    static QChar thousandSeparator();
    static void setThousandSeparator(QChar separator);
    static QChar dateSeparator();
    static void setDateSeparator(QChar separator);
    static QChar timeSeparator();
    static void setTimeSeparator(QChar separator);

    // Back to the computer's regional settings.
    static void resetToSystem();

    // Reads a number written with the decimal separator: optional sign,
    // digits, one separator, optional exponent; surrounding blanks allowed.
    // False for anything else, for a result that is not finite, and for a
    // text using another separator than the current one.
    static bool textToFloat(const QString &text, double *value);
};

} // namespace r120::ui
