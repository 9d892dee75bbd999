#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// The date-format engine of TO_DATE, TO_CHAR and TRUNC(date, format) on the
// embedded engine. Dates are day numbers (days since 1899-12-30, the time
// as the fraction) within the server's range, 0001-01-01 to 9999-12-31.
// Every failure raises DatabaseError with the server's ORA- number and text.
namespace r120::db::sqlite::dateformat {

constexpr qint64 msPerDay = 86400000;

// The date format elements we know; punctuation and "quoted text" between
// them.
enum class Element { Literal, Year, Month, Day, Hour24, Minute, Second };

struct FormatItem
{
    Element element;
    QString literal;
};

// Raises ORA-01841 for a day number outside the server's range.
void checkDateRange(double days);

// ORA-01821, a format with an element we do not know.
[[noreturn]] void unknownDateFormat();

// Reads a format of the elements DD MM YYYY HH24 MI SS (any letter case),
// punctuation, blanks and "quoted text" into items; false for anything else.
bool parseDateFormat(const QString &format, std::vector<FormatItem> *items);

// The date as the items write it (numbers zero-padded).
QString formatDate(double days, const std::vector<FormatItem> &items);

// The day number that `text` writes in the items' format; see the
// definition for how lenient it is.
double parseDate(const QString &text, const std::vector<FormatItem> &items);

// TRUNC(date, format): the start of the day, month or year.
double truncateDate(double days, const QString &format);

// The session's default date format, as the suite sets it.
const std::vector<FormatItem> &defaultDateFormat();

} // namespace r120::db::sqlite::dateformat
