#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace r120::db {

// Date-times are days since 1899-12-30 with the time of day as the fraction,
// in double precision, as the suite stores them.
namespace datetime {

// A day number the library can show: finite, from 01/01/0001 to the end of
// 31/12/9999. A value outside (a damaged row, 1e300) reads as no date.
bool isValid(double days);
// The text shown for a day number that is not valid.
QString invalidDateText(); // "data inválida"

double fromDate(const QDate &date);
double fromDateTime(const QDateTime &dateTime); // local wall-clock fields, no zone shift
QDate toDate(double days); // invalid QDate when !isValid(days)
QDateTime toDateTime(double days); // rounded to the millisecond; invalid when !isValid(days)
double now(); // local clock
double truncDay(double days); // midnight of the day (Oracle TRUNC)

// Parses "dd/mm/yyyy" (the library's short date format); false when malformed
// or not a real date.
bool parseShortDate(const QString &text, double *days);
QString formatShortDate(double days); // "dd/mm/yyyy"; invalidDateText() when !isValid(days)

} // namespace datetime
} // namespace r120::db
