#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace r120::db {

// Date-times are days since 1899-12-30 with the time of day as the fraction,
// in double precision, as the suite stores them.
namespace datetime {

double fromDate(const QDate &date);
double fromDateTime(const QDateTime &dateTime); // local wall-clock fields, no zone shift
QDate toDate(double days);
QDateTime toDateTime(double days); // rounded to the millisecond
double now(); // local clock
double truncDay(double days); // midnight of the day (Oracle TRUNC)

// Parses "dd/mm/yyyy" (the library's short date format); false when malformed
// or not a real date.
bool parseShortDate(const QString &text, double *days);
QString formatShortDate(double days); // "dd/mm/yyyy"

} // namespace datetime
} // namespace r120::db
