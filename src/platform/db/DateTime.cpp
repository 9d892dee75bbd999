/*
 * Converts between Qt dates and day numbers counted from a fixed epoch, with the time of day as
 * the fraction. Conversions back to dates or text first check the range with isValid(), so a bad
 * number gives an invalid date or a fixed text.
 */
#include "platform/db/DateTime.h"

#include <QRegularExpression>
#include <cmath>

namespace r120::db::datetime {

namespace {

const QDate &epoch()
{
    static const QDate day(1899, 12, 30);
    return day;
}

constexpr double msPerDay = 86400000.0;
constexpr double firstDay = -693593.0; // 01/01/0001
// Exclusive bound, so times during 31/12/9999 remain valid.
constexpr double afterLastDay = 2958466.0; // 01/01/10000

} // namespace

bool isValid(double days)
{
    // NaN fails both comparisons.
    return days >= firstDay && days < afterLastDay;
}

QString invalidDateText()
{
    return QStringLiteral("data inválida");
}

double fromDate(const QDate &date)
{
    return static_cast<double>(epoch().daysTo(date));
}

double fromDateTime(const QDateTime &dateTime)
{
    const QTime t = dateTime.time();
    return fromDate(dateTime.date()) + t.msecsSinceStartOfDay() / msPerDay;
}

QDate toDate(double days)
{
    if (!isValid(days))
        return QDate();
    return epoch().addDays(static_cast<qint64>(std::floor(days)));
}

QDateTime toDateTime(double days)
{
    if (!isValid(days))
        return QDateTime();
    // floor() keeps the time fraction positive before the epoch too: -1.25 splits into day -2 and
    // 0.75, which is 28/12/1899 18:00.
    const double day = std::floor(days);
    qint64 ms = std::llround((days - day) * msPerDay);
    QDate date = epoch().addDays(static_cast<qint64>(day));
    // QTime has no 24:00, so a full day of milliseconds must carry into the date.
    if (ms >= static_cast<qint64>(msPerDay)) { // rounding reached the next midnight
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

double truncDay(double days)
{
    return std::floor(days);
}

bool parseShortDate(const QString &text, double *days)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // The pattern checks digits only; 31/02/2024 passes it and is refused here.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return false;
    if (days)
        *days = fromDate(date);
    return true;
}

QString formatShortDate(double days)
{
    if (!isValid(days))
        return invalidDateText();
    return toDate(days).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace r120::db::datetime
