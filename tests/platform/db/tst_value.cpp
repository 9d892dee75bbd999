/*
 * Pins down how database values are tagged, converted and printed, and how column types are read
 * from Oracle declarations. Most tests are a pair: a _data method fills a table of inputs and
 * expected results, and the method of the same name runs once per row. Dates are day numbers
 * counted from 30/12/1899, with the time of day as the fraction, and the tests check them both
 * through the datetime functions and through Value. Two conversion paths differ on bad text: the
 * plain getters of Value give 0, while convertToFieldType throws a DatabaseError.
 */
#include "platform/db/DataType.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/db/Value.h"
#include "support/Checks.h"

#include <QtTest>

using namespace r120::db;

// Both types travel through QVariant as columns of the data tables, which needs them declared as
// metatypes.
Q_DECLARE_METATYPE(r120::db::Value)
Q_DECLARE_METATYPE(r120::db::DataType)

class tst_Value : public QObject
{
    Q_OBJECT
private slots:
    void tags_data();
    void tags();
    void conversions_data();
    void conversions();
    void dayNumbers_data();
    void dayNumbers();
    void dayNumbersOutOfRange_data();
    void dayNumbersOutOfRange();
    void fieldTypeConversion_data();
    void fieldTypeConversion();
    void textThatIsNoNumber_data();
    void textThatIsNoNumber();
    void oracleDeclarations_data();
    void oracleDeclarations();
};

// The tags are written as plain numbers rather than enumerator names, so renumbering the enum
// fails here. The sequence has gaps, for instance from 8 to 11 and from 21 to 256, and must not be
// closed up.
void tst_Value::tags_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("tag");
    // A value never set and a database null are different states with different tags.
    QTest::newRow("empty") << Value() << 0;
    QTest::newRow("null") << Value::null() << 1;
    QTest::newRow("int16") << Value::fromInt16(1) << 2;
    QTest::newRow("int32") << Value::fromInt32(1) << 3;
    QTest::newRow("float") << Value::fromFloat(1) << 4;
    QTest::newRow("double") << Value::fromDouble(1) << 5;
    QTest::newRow("currency") << Value::fromCurrency(1) << 6;
    QTest::newRow("date-time") << Value::fromDateTime(1) << 7;
    QTest::newRow("automation string") << Value::fromOleStr("a") << 8;
    QTest::newRow("boolean") << Value::fromBool(true) << 11;
    QTest::newRow("int8") << Value::fromInt8(1) << 16;
    QTest::newRow("uint8") << Value::fromUInt8(1) << 17;
    QTest::newRow("uint16") << Value::fromUInt16(1) << 18;
    QTest::newRow("uint32") << Value::fromUInt32(1) << 19;
    QTest::newRow("int64") << Value::fromInt64(1) << 20;
    QTest::newRow("uint64") << Value::fromUInt64(1) << 21;
    QTest::newRow("8-bit string") << Value::fromAnsiString("a") << 256;
    QTest::newRow("UTF-16 string") << Value::fromString("a") << 258;
}

void tst_Value::tags()
{
    QFETCH(Value, value);
    QFETCH(int, tag);
    QCOMPARE(static_cast<int>(value.type()), tag);
}

void tst_Value::conversions_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<QString>("asText");
    // The getters do not fail on null: they give zero and an empty text.
    QTest::newRow("null") << Value::null() << 0.0 << qint64(0) << QString();
    QTest::newRow("int8 negative") << Value::fromInt8(-5) << -5.0 << qint64(-5) << "-5";
    // Five thousand million exceeds 32 bits, so a conversion passing through int would be caught.
    QTest::newRow("uint64") << Value::fromUInt64(5000000000ull) << 5e9 << qint64(5000000000)
                            << "5000000000";
    // currency keeps exactly four decimals
    QTest::newRow("currency") << Value::fromCurrency(12.34567) << 12.3457 << qint64(12)
                              << "12.3457";
    // A half goes up to 3; cutting off the fraction or rounding to the even neighbour would both
    // give 2.
    QTest::newRow("double rounds to int") << Value::fromDouble(2.5) << 2.5 << qint64(3) << "2.5";
    // Blanks around a number are ignored for the numeric getters but kept in the text.
    QTest::newRow("numeric text") << Value::fromString(" 42 ") << 42.0 << qint64(42) << " 42 ";
    QTest::newRow("non-numeric text") << Value::fromString("abc") << 0.0 << qint64(0) << "abc";
    // A day number without a fraction prints as a date alone, with no 00:00:00 behind it.
    QTest::newRow("whole date") << Value::fromDateTime(45658) << 45658.0 << qint64(45658)
                                << "01/01/2025";
    // The fraction .75 is 18 hours. As an integer the value rounds to 45659, the following day, so
    // toInt64 does not give the calendar day of a date with a time.
    QTest::newRow("date with time")
        << Value::fromDateTime(45658.75) << 45658.75 << qint64(45659) << "01/01/2025 18:00:00";
}

void tst_Value::conversions()
{
    QFETCH(Value, value);
    QFETCH(double, asDouble);
    QFETCH(qint64, asInt);
    QFETCH(QString, asText);
    QCOMPARE(value.toDouble(), asDouble);
    QCOMPARE(value.toInt64(), asInt);
    QCOMPARE(value.toString(), asText);
}

void tst_Value::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon of the next day") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    QTest::newRow("2024-01-31") << QDateTime(QDate(2024, 1, 31), QTime(0, 0)) << 45322.0;
    // The count runs straight through zero: 06:00 on the day before is -1 + 0.25 = -0.75. OLE
    // automation dates would write the same moment as -1.25.
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -0.75;
}

void tst_Value::dayNumbers()
{
    QFETCH(QDateTime, when);
    QFETCH(double, days);
    // Both directions are checked, so each row must survive the round trip exactly.
    QCOMPARE(datetime::fromDateTime(when), days);
    QCOMPARE(datetime::toDateTime(days), when);
}

void tst_Value::dayNumbersOutOfRange_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("shortDate"); // empty: not a valid day number
    QTest::addColumn<QString>("text");
    const QString invalid = QStringLiteral("data inválida");
    // Beyond the range of a 64-bit day count: converting it was undefined.
    QTest::newRow("1e300 days") << 1e300 << QString() << invalid;
    QTest::newRow("-1e300 days") << -1e300 << QString() << invalid;
    QTest::newRow("infinity") << qInf() << QString() << invalid;
    QTest::newRow("not a number") << qQNaN() << QString() << invalid;
    // The last valid day, 31/12/9999, is 2958465. Any time on it is still valid, as the noon row
    // shows with 2958465.5, so the limit is the start of the next day and not the whole number
    // 2958465.
    QTest::newRow("first day of year 10000") << 2958466.0 << QString() << invalid;
    QTest::newRow("day before 01/01/0001") << -693594.0 << QString() << invalid;
    QTest::newRow("noon of 31/12/9999") << 2958465.5 << "31/12/9999"
                                        << "31/12/9999 12:00:00";
    // The lowest valid day number; one day less, -693594, is refused above.
    QTest::newRow("01/01/0001") << -693593.0 << "01/01/0001"
                                << "01/01/0001";
}

void tst_Value::dayNumbersOutOfRange()
{
    QFETCH(double, days);
    QFETCH(QString, shortDate);
    QFETCH(QString, text);
    // An empty short date in the table marks a row whose day number must be rejected by every
    // function below.
    const bool valid = !shortDate.isEmpty();
    QCOMPARE(datetime::isValid(days), valid);
    QCOMPARE(datetime::toDate(days).isValid(), valid);
    QCOMPARE(datetime::toDateTime(days).isValid(), valid);
    // formatShortDate leaves out the time, while the text of a Value keeps it: 2958465.5 gives
    // 31/12/9999 in the first and 31/12/9999 12:00:00 in the second. For an invalid number both
    // give the same placeholder text.
    QCOMPARE(datetime::formatShortDate(days), valid ? shortDate : text);
    QCOMPARE(Value::fromDateTime(days).toString(), text);
}

void tst_Value::fieldTypeConversion_data()
{
    QTest::addColumn<Value>("fetched");
    QTest::addColumn<DataType>("type");
    QTest::addColumn<Value>("expected");
    // Whole numbers are fetched as 64 bits and narrowed to the width of the column's type.
    QTest::newRow("SByte") << Value::fromInt64(12) << DataType::SByte << Value::fromInt8(12);
    QTest::newRow("Int16") << Value::fromInt64(1234) << DataType::Int16 << Value::fromInt16(1234);
    QTest::newRow("Int32") << Value::fromInt64(12345678) << DataType::Int32
                           << Value::fromInt32(12345678);
    QTest::newRow("FmtBCD from int")
        << Value::fromInt64(3) << DataType::FmtBCD << Value::fromDouble(3);
    QTest::newRow("date from day number")
        << Value::fromDouble(45000.5) << DataType::DateTime << Value::fromDateTime(45000.5);
    // A date may arrive as a day number or as ISO text; 31/01/2024 is day 45322 and 12:00:00 adds
    // 0.5.
    QTest::newRow("date from ISO text") << Value::fromString("2024-01-31 12:00:00")
                                        << DataType::DateTime << Value::fromDateTime(45322.5);
    QTest::newRow("null stays null") << Value::null() << DataType::Int32 << Value::null();
    QTest::newRow("8-bit text") << Value::fromString("x") << DataType::AnsiString
                                << Value::fromAnsiString("x");
    // a fraction in a whole-number column is never cut silently
    QTest::newRow("BCD keeps a fraction")
        << Value::fromDouble(2.5) << DataType::BCD << Value::fromDouble(2.5);
    // texts where numbers belong: the server's blanks, its null
    QTest::newRow("number in text")
        << Value::fromString(" 12 ") << DataType::Int32 << Value::fromInt32(12);
    // The decimal separator is a point. The same kind of text with a comma is refused in
    // textThatIsNoNumber.
    QTest::newRow("decimal in text")
        << Value::fromString("1.5") << DataType::FmtBCD << Value::fromDouble(1.5);
    QTest::newRow("empty text is null") << Value::fromString("") << DataType::BCD << Value::null();
}

void tst_Value::fieldTypeConversion()
{
    QFETCH(Value, fetched);
    QFETCH(DataType, type);
    QFETCH(Value, expected);
    QCOMPARE(convertToFieldType(fetched, type), expected);
}

void tst_Value::textThatIsNoNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DataType>("type");
    QTest::newRow("word in a quantity") << "abc" << DataType::FmtBCD;
    QTest::newRow("decimal comma") << "12,5" << DataType::BCD;
    // The whole text must be a number; taking the leading 12 and dropping the rest would hide bad
    // data.
    QTest::newRow("number and a word") << "12 kg" << DataType::Int32;
    // Qt's own text to double conversion accepts "inf", so this needs a refusal of its own.
    QTest::newRow("infinity") << "inf" << DataType::Double;
    QTest::newRow("a letter between blanks") << " x " << DataType::Int16;
}

// Such a value used to count as 0, and the report's totals came out short
// without a word.
void tst_Value::textThatIsNoNumber()
{
    QFETCH(QString, text);
    QFETCH(DataType, type);
    // The error must quote the text as it was received, blanks included: " x " is not trimmed in
    // the message. It must also name the column, so that the bad field can be found.
    const auto e = r120::test::expectThrow<DatabaseError>(
        [&] { convertToFieldType(Value::fromString(text), type, QStringLiteral("QUANTIDADE")); },
        QStringLiteral("\"%1\"").arg(text));
    if (e)
        QVERIFY2(e->message().contains(QStringLiteral("QUANTIDADE")), qPrintable(e->message()));
}

void tst_Value::oracleDeclarations_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<DataType>("type");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::newRow("NUMBER(8,0)") << "NUMBER(8,0)" << DataType::BCD << 8 << 0;
    // A missing scale counts as 0, which makes the column a whole number.
    QTest::newRow("NUMBER(4)") << "NUMBER(4)" << DataType::BCD << 4 << 0;
    QTest::newRow("NUMBER(12,3)") << "NUMBER(12,3)" << DataType::FmtBCD << 12 << 3;
    // Without precision or scale the column may hold decimals, so it is FmtBCD and not BCD, with
    // both numbers left at 0.
    QTest::newRow("NUMBER") << "NUMBER" << DataType::FmtBCD << 0 << 0;
    QTest::newRow("number lower case") << "number(2, 0)" << DataType::BCD << 2 << 0;
    QTest::newRow("DATE") << "DATE" << DataType::DateTime << 0 << 0;
    // The length of a text column is not reported as its precision.
    QTest::newRow("VARCHAR2(60)") << "VARCHAR2(60)" << DataType::AnsiString << 0 << 0;
    QTest::newRow("VARCHAR2(60 CHAR)") << "VARCHAR2(60 CHAR)" << DataType::AnsiString << 0 << 0;
    QTest::newRow("BLOB") << "BLOB" << DataType::Blob << 0 << 0;
    // An unrecognised declaration gives Unknown instead of an error.
    QTest::newRow("unknown") << "GEOMETRY" << DataType::Unknown << 0 << 0;
}

void tst_Value::oracleDeclarations()
{
    QFETCH(QString, declaration);
    QFETCH(DataType, type);
    QFETCH(int, precision);
    QFETCH(int, scale);
    const ColumnInfo c = columnFromOracleDeclaration("C", declaration);
    QCOMPARE(c.type, type);
    QCOMPARE(c.precision, precision);
    QCOMPARE(c.scale, scale);
}

QTEST_GUILESS_MAIN(tst_Value)
#include "tst_value.moc"
