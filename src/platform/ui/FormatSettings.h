#pragma once

#include <QChar>
#include <QString>

namespace r120::ui {

// The library's own format settings, read from the computer's regional
// settings on first use. The library may change them for itself (its short
// date format); the host's settings are never touched.
class FormatSettings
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
