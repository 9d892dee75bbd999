#pragma once

#include "platform/db/Value.h"
#include "platform/report/FormatSettings.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace r120::report {

// A display format string of the suite, parsed once and applied to values.
//
// Numbers: up to three sections "positive;negative;zero". In a section, '0'
// is a digit that always prints, '#' a digit that prints when significant,
// the first '.' the decimal separator, ',' turns on thousands grouping,
// "E+00"/"E-00" scientific notation, text in single or double quotes and any
// other character print as they are. A negative value formatted with the
// positive section gets a leading minus; a value that rounds to zero takes
// the zero section when there is one.
//
// Date-times (days since 1899-12-30): d dd ddd dddd ddddd dddddd, m mm mmm
// mmmm (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt,
// c, am/pm a/p ampm, '/' and ':' as the locale's separators, quoted text.
//
// Separators and names come from FormatSettings, so one pattern prints
// "1.234.567" under pt-BR and "1,234,567" under English settings.
class DisplayFormat
{
public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString &pattern);

    const QString &pattern() const { return m_pattern; }
    bool isEmpty() const { return m_pattern.isEmpty(); }

    // Empty when the pattern is usable for numbers / date-times; otherwise
    // why not (an unterminated quote, too many sections).
    const QString &numberError() const { return m_numberError; }
    const QString &dateTimeError() const { return m_dateError; }

    QString formatNumber(double value, const FormatSettings &settings) const;
    QString formatDateTime(double days, const FormatSettings &settings) const;

    // Formats by the value's tag: null and empty give an empty text,
    // date-times use the date rules, numbers and Booleans the number rules
    // ("yes;no" sections for Booleans), texts print as they are. When the
    // pattern does not parse for that kind of value, the value prints in its
    // plain form and *error (when given) receives the reason.
    QString format(const db::Value &value, const FormatSettings &settings,
                   QString *error = nullptr) const;

    // Plain forms used when there is no pattern: up to 15 significant
    // digits with the locale's decimal separator; the short date, followed by
    // the long time unless the time is midnight.
    static QString generalNumber(double value, const FormatSettings &settings);
    static QString generalDateTime(double days, const FormatSettings &settings);

private:
    struct NumberToken
    {
        enum Kind : std::uint8_t { Literal, IntDigit, DecimalPoint, DecDigit, Exponent };
        Kind kind = Literal;
        bool upperE = true; // Exponent: 'E' or 'e'
        bool expPlus = false; // Exponent: "E+" always prints the sign
        int index = 0; // DecDigit: position after the point
        QString text; // Literal
    };
    struct NumberSection
    {
        std::vector<NumberToken> tokens;
        int intPlaceholders = 0;
        int intZeros = 0; // placeholders from the first '0' to the point
        int decPlaceholders = 0;
        int decZeros = 0; // decimals up to the last '0'
        int expDigits = 0;
        bool thousands = false;
        bool scientific = false;
        bool empty = true;
    };
    struct DateToken
    {
        enum Kind : std::uint8_t {
            Literal,
            DateSep,
            TimeSep,
            Day, // count 1..6
            Month, // count 1..4
            Year, // count 2 or 4
            Hour, // count 1..2
            Minute,
            Second,
            Millisecond, // count 1 or 3
            ShortTime,
            LongTime,
            DateAndTime, // 'c'
            AmPm, // text: "am/pm", "a/p" or "ampm" as written
        };
        Kind kind = Literal;
        int count = 1;
        QString text;
    };

    void parseNumber();
    void parseDate();
    static QString render(const NumberSection &section, const std::string &intDigits,
                          const std::string &fracDigits, int exponent, bool minus,
                          const FormatSettings &settings);
    static void appendDate(QString &out, const std::vector<DateToken> &tokens, bool twelveHour,
                           double days, const FormatSettings &settings);
    static std::vector<DateToken> tokenizeDate(const QString &pattern, QString *error,
                                               bool *twelveHour);

    QString m_pattern;
    std::vector<NumberSection> m_sections;
    QString m_numberError;
    std::vector<DateToken> m_dateTokens;
    bool m_twelveHour = false;
    QString m_dateError;
};

} // namespace r120::report
