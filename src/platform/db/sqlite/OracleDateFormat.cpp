/*
 * Converts between day numbers, whose whole part is the date and whose fraction is the time of
 * day, and text in an Oracle-style date format. A format is first parsed into a list of items, and
 * that list then drives both formatting and reading, so one parsed format serves many values.
 * Calendar arithmetic goes through QDate, and bad input ends in an error with an Oracle number.
 * Truncation works on the day number directly and takes its own set of format names.
 */
#include "platform/db/sqlite/OracleDateFormat_p.h"

#include "platform/db/DateTime.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/sqlite/SqliteHelpers.h"

#include <QDate>
#include <cmath>

namespace r120::db::sqlite::dateformat {

namespace {

struct DateFields
{
    // Month and day start at 1 because a format may leave them out and the fields must still form
    // a valid date.
    int year = 0, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Day numbers of 0001-01-01 and 9999-12-31, the server's date range.
double firstDay()
{
    return datetime::fromDate(QDate(1, 1, 1));
}

double lastDay()
{
    // One past the last day, used as an exclusive bound, so that every time on 9999-12-31 still
    // passes.
    return datetime::fromDate(QDate(9999, 12, 31)) + 1;
}

// Fields of a day number, to the second (rounded to the millisecond first so
// that 12:00 stored as 0.49999999999 still reads 12:00:00).
DateFields fieldsOf(double days)
{
    checkDateRange(days);
    const qint64 ms = std::llround(days * static_cast<double>(msPerDay));
    qint64 day = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    // Division rounds toward zero, so a negative day number needs a borrow: -0.25 gives day 0 and
    // a rest of minus six hours, which becomes day -1 at 18:00.
    if (rest < 0) {
        rest += msPerDay;
        --day;
    }
    const QDate date = datetime::toDate(static_cast<double>(day));
    DateFields f;
    f.year = date.year();
    f.month = date.month();
    f.day = date.day();
    // Milliseconds left after the rounding are cut off, not rounded up to the next second.
    const qint64 seconds = rest / 1000;
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    return f;
}

double dayNumber(const DateFields &f)
{
    // The fields must already form a valid date. 06:00:00 adds 21600 / 86400.0 = 0.25; the
    // floating divisor keeps the fraction.
    return datetime::fromDate(QDate(f.year, f.month, f.day))
        + (f.hour * 3600 + f.minute * 60 + f.second) / 86400.0;
}

} // namespace

void checkDateRange(double days)
{
    // Written as a negated test so that NaN, which fails both comparisons, is rejected too.
    if (!(days >= firstDay() && days < lastDay()))
        oracleError(1841,
                    QStringLiteral("(full) year must be between -4713 and +9999, and not "
                                   "be 0"));
}

[[noreturn]] void unknownDateFormat()
{
    oracleError(1821, QStringLiteral("date format not recognized"));
}

// Appends to the list without clearing it. On false, the items read before the unknown part remain
// in it, so the caller must not use them.
bool parseDateFormat(const QString &format, std::vector<FormatItem> *items)
{
    // No code is a prefix of another, so the order of this table does not affect matching. Codes
    // outside it, such as MON or HH12, make the parse fail.
    static const struct
    {
        const char *code;
        Element element;
    } codes[] = {{"HH24", Element::Hour24}, {"YYYY", Element::Year}, {"MM", Element::Month},
                 {"DD", Element::Day},      {"MI", Element::Minute}, {"SS", Element::Second}};
    const QString upper = format.toUpper();
    int i = 0;
    while (i < upper.size()) {
        bool known = false;
        for (const auto &code : codes) {
            if (upper.midRef(i).startsWith(QLatin1String(code.code))) {
                items->push_back({code.element, QString()});
                i += static_cast<int>(qstrlen(code.code));
                known = true;
                break;
            }
        }
        if (known)
            continue;
        const QChar c = upper.at(i);
        if (c == QLatin1Char('"')) {
            // Quoted text comes from the original format, not the upper-case copy, to keep its
            // case: DD" de "MM yields a day, the literal " de " and a month. An unclosed quote
            // fails the parse.
            const int close = format.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            items->push_back({Element::Literal, format.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c.isSpace() || QStringLiteral("/-,.;:").contains(c)) {
            items->push_back({Element::Literal, QString(format.at(i))});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

QString formatDate(double days, const std::vector<FormatItem> &items)
{
    const DateFields f = fieldsOf(days);
    QString out;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (const FormatItem &item : items) {
        switch (item.element) {
        case Element::Literal:
            out += item.literal;
            break;
        case Element::Year:
            out += QStringLiteral("%1").arg(f.year, 4, 10, QLatin1Char('0'));
            break;
        case Element::Month:
            out += two(f.month);
            break;
        case Element::Day:
            out += two(f.day);
            break;
        case Element::Hour24:
            out += two(f.hour);
            break;
        case Element::Minute:
            out += two(f.minute);
            break;
        case Element::Second:
            out += two(f.second);
            break;
        }
    }
    return out;
}

// TO_DATE's reading, lenient as the server's default: any punctuation in the
// text matches the format's, numbers may have fewer digits, and a text that
// ends before the time elements leaves the time at midnight.
double parseDate(const QString &text, const std::vector<FormatItem> &items)
{
    DateFields f;
    bool hasYear = false;
    bool hasMonth = false;
    for (const FormatItem &item : items) {
        hasYear = hasYear || item.element == Element::Year;
        hasMonth = hasMonth || item.element == Element::Month;
    }
    // The day stays 1 here, so the format MM with the text 05 gives 1 May of the current year.
    // Elements present in the format overwrite these defaults below.
    if (!hasYear || !hasMonth) { // the server's defaults: this year, this month
        const QDate today = datetime::toDate(serverClockNow());
        f.year = today.year();
        f.month = today.month();
    }
    bool dateMissing = false;
    int pos = 0;
    const int n = text.size();
    for (const FormatItem &item : items) {
        if (item.element == Element::Literal) {
            // The run may be empty or longer than the literal, so with DD/MM/YYYY both 01022024
            // and 01 - 02 - 2024 read as 1 February 2024.
            while (pos < n && !text.at(pos).isLetterOrNumber())
                ++pos;
            continue;
        }
        while (pos < n && text.at(pos).isSpace())
            ++pos;
        // Missing time elements keep their zero, while a missing date element is only noted here
        // and reported after the loop.
        if (pos >= n) {
            if (item.element == Element::Year || item.element == Element::Month
                || item.element == Element::Day)
                dateMissing = true;
            continue;
        }
        // The width is an upper limit that lets undelimited digits be split. Fewer digits are
        // taken as they stand: 24 for YYYY is the year 24, not 2024.
        const int width = item.element == Element::Year ? 4 : 2;
        int value = 0;
        int digits = 0;
        while (pos < n && digits < width && text.at(pos).isDigit()) {
            value = value * 10 + text.at(pos).digitValue();
            ++pos;
            ++digits;
        }
        if (digits == 0)
            oracleError(1858,
                        QStringLiteral("a non-numeric character was found where a numeric "
                                       "was expected"));
        switch (item.element) {
        case Element::Year:
            f.year = value;
            break;
        case Element::Month:
            f.month = value;
            break;
        case Element::Day:
            f.day = value;
            break;
        case Element::Hour24:
            f.hour = value;
            break;
        case Element::Minute:
            f.minute = value;
            break;
        case Element::Second:
            f.second = value;
            break;
        case Element::Literal:
            break;
        }
    }
    // Trailing blanks are accepted; anything else left over is an error.
    while (pos < n && text.at(pos).isSpace())
        ++pos;
    if (pos < n)
        oracleError(1830,
                    QStringLiteral("date format picture ends before converting entire input "
                                   "string"));
    // Tested before the ranges, so 45 read with DD/MM/YYYY reports a short input, not a bad day.
    if (dateMissing)
        oracleError(1840, QStringLiteral("input value not long enough for date format"));
    // Digits cannot give negative values, so the time fields need only upper limits. Year and
    // month are checked first because the month length below needs a valid QDate.
    if (f.year < 1 || f.year > 9999)
        oracleError(1841,
                    QStringLiteral("(full) year must be between -4713 and +9999, and not "
                                   "be 0"));
    if (f.month < 1 || f.month > 12)
        oracleError(1843, QStringLiteral("not a valid month"));
    if (f.day < 1 || f.day > 31)
        oracleError(1847, QStringLiteral("day of month must be between 1 and last day of month"));
    // Catches days that exist in some months only: 31/04/2024 passes the test above and fails
    // here.
    if (f.day > QDate(f.year, f.month, 1).daysInMonth())
        oracleError(1839, QStringLiteral("date not valid for month specified"));
    if (f.hour > 23)
        oracleError(1850, QStringLiteral("hour must be between 0 and 23"));
    if (f.minute > 59)
        oracleError(1851, QStringLiteral("minutes must be between 0 and 59"));
    if (f.second > 59)
        oracleError(1852, QStringLiteral("seconds must be between 0 and 59"));
    return dayNumber(f);
}

// TRUNC(date, format): the start of the day, month or year.
double truncateDate(double days, const QString &format)
{
    checkDateRange(days);
    const QString f = format.trimmed().toUpper();
    // Floor, not a cast, so that negative day numbers also move back to the start of their day:
    // -0.25 becomes -1.
    const double day = std::floor(days);
    if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return day;
    const QDate date = datetime::toDate(day);
    // 15/08/2024 18:00 gives 01/08/2024 at midnight here, and 01/01/2024 with a year format.
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
        return datetime::fromDate(QDate(date.year(), date.month(), 1));
    if (f == QLatin1String("YYYY") || f == QLatin1String("YYY") || f == QLatin1String("YY")
        || f == QLatin1String("Y") || f == QLatin1String("YEAR"))
        return datetime::fromDate(QDate(date.year(), 1, 1));
    // Does not return, which is why no value follows for other formats.
    unknownDateFormat();
}

// The session's default date format, as the suite sets it.
const std::vector<FormatItem> &defaultDateFormat()
{
    // Parsed once on first use; the reference stays valid afterwards. The parse result can be
    // ignored because each part of this constant is in the code table or is accepted punctuation.
    static const std::vector<FormatItem> items = [] {
        std::vector<FormatItem> parsed;
        parseDateFormat(QStringLiteral("DD/MM/YYYY HH24:MI:SS"), &parsed);
        return parsed;
    }();
    return items;
}

} // namespace r120::db::sqlite::dateformat
