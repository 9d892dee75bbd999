/*
 * Checks how a display pattern and a set of locale settings turn a number, a date or a typed value
 * into text. The tables pair patterns with inputs and the exact text expected, and one test body
 * runs for each row of its table. Numbers and dates go straight to formatNumber() and
 * formatDateTime() once the pattern's parse error is seen to be empty, while the later tables go
 * through format(), which picks the form from the value's type and reports a bad pattern through
 * its error argument. Dates travel as a count of days with the time as the fraction, built by
 * dayNumber().
 */
#include "platform/report/DisplayFormat.h"

#include <QDate>
#include <QtTest>

using namespace r120::report;
using r120::db::Value;

// Allows a Value in a test table, whose cells are QVariants. The macro has to stand outside any
// namespace and before the first addColumn<Value>().
Q_DECLARE_METATYPE(r120::db::Value)

namespace {

// Counts days from 30 December 1899 and adds the time as a fraction of a day. For 5 March 2024 at
// 07:08:09 that is 45356 days plus 25689000 / 86400000, about 45356.2973.
double dayNumber(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return QDate(1899, 12, 30).daysTo(QDate(y, m, d))
        + (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0;
}

// A name that is neither "en" nor "pt-BR dashes" gets plain Brazilian settings, so a misspelt
// locale in a table does not fail by itself.
FormatSettings settingsNamed(const QString &name)
{
    if (name == QLatin1String("en"))
        return FormatSettings::english();
    FormatSettings s = FormatSettings::ptBR();
    if (name == QLatin1String("pt-BR dashes"))
        s.dateSeparator = QLatin1Char('-');
    return s;
}

} // namespace

class tst_DisplayFormat : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each slot as a test; one ending in _data first fills the table for the slot it
    // is named after.
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void generalDateOutOfRange();
    void malformed_data();
    void malformed();
    void values_data();
    void values();
};

// The cells of a row are streamed in the order of the addColumn() calls, and numbers() fetches
// them by column name, so names and types have to agree in both places.
void tst_DisplayFormat::numbers_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // The counts of the carcass list and its totals.
    QTest::newRow("#,0;-#,0 millions") << "#,0;-#,0" << 1234567.0 << "pt-BR"
                                       << "1.234.567";
    QTest::newRow("#,0;-#,0 negative") << "#,0;-#,0" << -1234.0 << "pt-BR"
                                       << "-1.234";
    QTest::newRow("#,0;-#,0 zero") << "#,0;-#,0" << 0.0 << "pt-BR"
                                   << "0";
    // Half away from zero, as the suite rounds.
    QTest::newRow("#,0;-#,0 half") << "#,0;-#,0" << 0.5 << "pt-BR"
                                   << "1";
    QTest::newRow("#,0;-#,0 negative half") << "#,0;-#,0" << -0.5 << "pt-BR"
                                            << "-1";
    // Rounds to zero: no minus sign.
    QTest::newRow("#,0;-#,0 small negative") << "#,0;-#,0" << -0.4 << "pt-BR"
                                             << "0";
    QTest::newRow("#,0;-#,0 under a thousand") << "#,0;-#,0" << 999.0 << "pt-BR"
                                               << "999";
    // In a pattern the comma and the point just mark places; the characters printed come from the
    // settings.
    QTest::newRow("#,0 English") << "#,0;-#,0" << 1234567.0 << "en"
                                 << "1,234,567";
    QTest::newRow("two decimals") << "0.00" << 3.14159 << "pt-BR"
                                  << "3,14";
    // 2.675 is 2.67499999... in binary; 15 significant digits first.
    QTest::newRow("decimal rounding") << "0.00" << 2.675 << "pt-BR"
                                      << "2,68";
    // There is no negative section here, so the minus sign is added by the formatter, not by the
    // pattern.
    QTest::newRow("negative decimals") << "0.00" << -2.5 << "pt-BR"
                                       << "-2,50";
    QTest::newRow("thousands and decimals") << "#,##0.00" << 1234567.891 << "pt-BR"
                                            << "1.234.567,89";
    QTest::newRow("leading zero") << "#,##0.00" << 0.5 << "pt-BR"
                                  << "0,50";
    QTest::newRow("optional decimals kept") << "0.0#" << 1.25 << "pt-BR"
                                            << "1,25";
    QTest::newRow("optional decimals dropped") << "0.0#" << 1.5 << "pt-BR"
                                               << "1,5";
    // Both optional decimals are zero and drop out, and the decimal separator goes with them.
    QTest::newRow("no decimal point without decimals") << "0.##" << 7.0 << "pt-BR"
                                                       << "7";
    QTest::newRow("hash alone for zero") << "#" << 0.0 << "pt-BR"
                                         << "";
    QTest::newRow("minimum digits") << "000" << 7.0 << "pt-BR"
                                    << "007";
    QTest::newRow("more digits than placeholders") << "0" << 12345.0 << "pt-BR"
                                                   << "12345";
    QTest::newRow("quoted prefix") << "\"R$ \"#,0.00" << 1234.5 << "pt-BR"
                                   << "R$ 1.234,50";
    QTest::newRow("single-quoted suffix") << "#,0' kg'" << 1500.0 << "pt-BR"
                                          << "1.500 kg";
    // The percent sign is a plain literal: 5 is not multiplied by 100.
    QTest::newRow("literal suffix") << "0%" << 5.0 << "pt-BR"
                                    << "5%";
    // The sections stand for positive, negative and zero values. The negative one receives the
    // magnitude, so -5 prints in brackets without a minus.
    QTest::newRow("negative section") << "#,0;(#,0);zero" << -5.0 << "pt-BR"
                                      << "(5)";
    QTest::newRow("zero section") << "#,0;(#,0);zero" << 0.0 << "pt-BR"
                                  << "zero";
    // An empty section falls back to the first one; for a negative value the minus sign then
    // returns.
    QTest::newRow("empty negative section") << "#,0;;-" << -5.0 << "pt-BR"
                                            << "-5";
    QTest::newRow("empty zero section") << "#,0;-#,0;" << 0.0 << "pt-BR"
                                        << "0";
    QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "pt-BR"
                                << "1,23E+04";
    // rounding carries into a new leading digit
    QTest::newRow("carry into thousands") << "#,0.00" << 999.995 << "pt-BR"
                                          << "1.000,00";
    // 9996 is 9.996E+03, which rounds to 10.00; the mantissa goes back to 1,00 and the exponent up
    // to 04.
    QTest::newRow("scientific carry") << "0.00E+00" << 9996.0 << "pt-BR"
                                      << "1,00E+04";
    QTest::newRow("scientific small") << "0.0e-0" << 0.00012 << "pt-BR"
                                      << "1,2e-4";
    // Digits are dealt out from the right, with the literal left in its place.
    QTest::newRow("digits grouped in the middle") << "000-000" << 123456.0 << "pt-BR"
                                                  << "123-456";
    QTest::newRow("large value") << "#,0" << 1e15 << "pt-BR"
                                 << "1.000.000.000.000.000";
}

// The parse error is checked first, so that a bad pattern fails with its reason instead of a
// puzzling text.
void tst_DisplayFormat::numbers()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const DisplayFormat format(pattern);
    QVERIFY2(format.numberError().isEmpty(), qPrintable(format.numberError()));
    QCOMPARE(format.formatNumber(value, settingsNamed(locale)), expected);
}

void tst_DisplayFormat::dates_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // Day, month, hour, minute and second are all single digits, so the padded and short forms
    // give different texts.
    const double morning = dayNumber(2024, 3, 5, 7, 8, 9);
    QTest::newRow("short date") << "dd/mm/yyyy" << morning << "pt-BR"
                                << "05/03/2024";
    QTest::newRow("date and time") << "dd/mm/yyyy h:nn:ss" << morning << "pt-BR"
                                   << "05/03/2024 7:08:09";
    // As the chamber header writes it, with its trailing space.
    QTest::newRow("date and time, trailing space") << "dd/mm/yyyy h:nn:ss " << morning << "pt-BR"
                                                   << "05/03/2024 7:08:09 ";
    QTest::newRow("hours and minutes") << "hh:nn" << morning << "pt-BR"
                                       << "07:08";
    // m right after the hour means minutes (08); in the date patterns it means the month (03).
    QTest::newRow("m after h is minutes") << "hh:mm" << morning << "pt-BR"
                                          << "07:08";
    QTest::newRow("short forms") << "d/m/yy" << morning << "pt-BR"
                                 << "5/3/24";
    QTest::newRow("locale date separator") << "dd/mm/yyyy" << morning << "pt-BR dashes"
                                           << "05-03-2024";
    // The quotes matter: an unquoted d would be read as the day.
    QTest::newRow("names") << "dddd, d 'de' mmmm 'de' yyyy" << morning << "pt-BR"
                           << QStringLiteral("terça-feira, 5 de março de 2024");
    QTest::newRow("short names") << "ddd mmm" << morning << "pt-BR"
                                 << "ter mar";
    // c prints the date and, unless it is midnight as in the next row, the time.
    QTest::newRow("c with time") << "c" << morning << "pt-BR"
                                 << "05/03/2024 07:08:09";
    QTest::newRow("c at midnight") << "c" << dayNumber(2024, 3, 5) << "pt-BR"
                                   << "05/03/2024";
    QTest::newRow("twelve hours") << "h:nn am/pm" << dayNumber(2024, 3, 5, 19, 8) << "en"
                                  << "7:08 pm";
    QTest::newRow("milliseconds") << "hh:nn:ss.zzz" << dayNumber(2024, 3, 5, 7, 8, 9, 123)
                                  << "pt-BR"
                                  << "07:08:09.123";
    // Half a millisecond before midnight rounds into the next day.
    QTest::newRow("rounding to the next day")
        << "dd/mm/yyyy hh:nn:ss" << dayNumber(2024, 3, 5) + (86400000.0 - 0.4) / 86400000.0
        << "pt-BR"
        << "06/03/2024 00:00:00";
    QTest::newRow("the epoch") << "dd/mm/yyyy" << 0.0 << "pt-BR"
                               << "30/12/1899";
    // A damaged row: far beyond any date. It printed "00/00/0000 0:00:00".
    QTest::newRow("1e300 days") << "dd/mm/yyyy h:nn:ss" << 1e300 << "pt-BR"
                                << QStringLiteral("data inválida");
    QTest::newRow("-1e300 days, month names")
        << "dd mmmm yyyy" << -1e300 << "pt-BR" << QStringLiteral("data inválida");
    // NaN compares false with either bound, so a test for too low or too high would miss it.
    QTest::newRow("not a number") << "c" << qQNaN() << "pt-BR" << QStringLiteral("data inválida");
    QTest::newRow("year 10000") << "dd/mm/yyyy" << 2958466.0 << "pt-BR"
                                << QStringLiteral("data inválida");
    // The limit lies on the day, not on the number: noon of the last day is still valid.
    QTest::newRow("last day of 9999") << "dd/mm/yyyy" << 2958465.5 << "pt-BR"
                                      << "31/12/9999";
}

void tst_DisplayFormat::dates()
{
    QFETCH(QString, pattern);
    QFETCH(double, days);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const DisplayFormat format(pattern);
    QVERIFY2(format.dateTimeError().isEmpty(), qPrintable(format.dateTimeError()));
    QCOMPARE(format.formatDateTime(days, settingsNamed(locale)), expected);
}

// Covers two ways to print a date without a pattern, the static function and a default-constructed
// format.
void tst_DisplayFormat::generalDateOutOfRange()
{
    const FormatSettings settings = settingsNamed("pt-BR");
    QCOMPARE(DisplayFormat::generalDateTime(1e300, settings), QStringLiteral("data inválida"));
    QCOMPARE(DisplayFormat().format(r120::db::Value::fromDateTime(-1e300), settings),
             QStringLiteral("data inválida"));
}

void tst_DisplayFormat::malformed_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("plain");

    QTest::newRow("unterminated quote, number")
        << "#,0\" kg" << Value::fromDouble(1234.5) << "1234,5";
    QTest::newRow("four sections") << "0;0;0;0" << Value::fromInt32(12) << "12";
    QTest::newRow("unterminated quote, date")
        << "dd/mm/yyyy 'h" << Value::fromDateTime(dayNumber(2024, 3, 5)) << "05/03/2024";
}

void tst_DisplayFormat::malformed()
{
    QFETCH(QString, pattern);
    QFETCH(Value, value);
    QFETCH(QString, plain);
    const DisplayFormat format(pattern);
    QString error;
    // The value still prints, in its plain form, and the reason is given.
    QCOMPARE(format.format(value, FormatSettings::ptBR(), &error), plain);
    // The message also has to quote the pattern, which tells the reader which format is at fault.
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(pattern), qPrintable(error));
}

void tst_DisplayFormat::values_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null") << "#,0" << Value::null() << "";
    // A default-constructed Value prints as null does: empty, not "0".
    QTest::newRow("empty") << "#,0" << Value() << "";
    QTest::newRow("whole number, no format") << "" << Value::fromInt32(1234) << "1234";
    QTest::newRow("real, no format") << "" << Value::fromDouble(1234.5) << "1234,5";
    QTest::newRow("whole number formatted")
        << "#,0;-#,0" << Value::fromInt64(-1234567) << "-1.234.567";
    QTest::newRow("currency") << "0.00" << Value::fromCurrency(12.3456) << "12,35";
    QTest::newRow("date, no format")
        << "" << Value::fromDateTime(dayNumber(2024, 3, 5)) << "05/03/2024";
    QTest::newRow("date-time, no format")
        << "" << Value::fromDateTime(dayNumber(2024, 3, 5, 7, 8, 9)) << "05/03/2024 07:08:09";
    QTest::newRow("date formatted")
        << "dd/mm/yyyy h:nn:ss" << Value::fromDateTime(dayNumber(2024, 3, 5, 17, 0, 1))
        << "05/03/2024 17:00:01";
    QTest::newRow("text ignores the format") << "#,0" << Value::fromString("abc") << "abc";
    QTest::newRow("boolean") << "" << Value::fromBool(true) << "Verdadeiro";
    // For a boolean the two sections are the words for true and false, in that order.
    QTest::newRow("boolean sections")
        << QStringLiteral("Sim;Não") << Value::fromBool(false) << QStringLiteral("Não");
}

// format() is called as in malformed(), but here the error has to stay empty, even for text under
// a number format.
void tst_DisplayFormat::values()
{
    QFETCH(QString, pattern);
    QFETCH(Value, value);
    QFETCH(QString, expected);
    QString error;
    QCOMPARE(DisplayFormat(pattern).format(value, FormatSettings::ptBR(), &error), expected);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_DisplayFormat)
#include "tst_displayformat.moc"
