// The plant's type map, column by column, at the edges of its ranges.

#include "platform/db/DataType.h"

#include <QtTest>

using namespace r120::db;

// Qt Test carries the data columns in QVariant, which needs the enum registered as a metatype
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(r120::db::DataType)

class tst_TypeMap : public QObject
{
    Q_OBJECT
private slots:
    void plantTypeMap_data();
    void plantTypeMap();
    void rulesKeepTheirRanges();
};

void tst_TypeMap::plantTypeMap_data()
{
    QTest::addColumn<DataType>("type");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<DataType>("delivered");

    // One and two digits reach 99 at most, which fits a signed byte (127). Three digits reach 999
    // and need the next type.
    QTest::newRow("NUMBER(1,0)") << DataType::BCD << 1 << 0 << DataType::SByte;
    QTest::newRow("NUMBER(2,0)") << DataType::BCD << 2 << 0 << DataType::SByte;
    QTest::newRow("NUMBER(3,0)") << DataType::BCD << 3 << 0 << DataType::Int16;
    // Four digits reach 9999, within the 32767 of 16 bits; five digits reach 99999 and move on to
    // Int32.
    QTest::newRow("NUMBER(4,0)") << DataType::BCD << 4 << 0 << DataType::Int16;
    QTest::newRow("NUMBER(5,0)") << DataType::BCD << 5 << 0 << DataType::Int32;
    QTest::newRow("NUMBER(8,0)") << DataType::BCD << 8 << 0 << DataType::Int32;
    // Longer whole numbers would not fit 32 bits: they stay as the driver says.
    QTest::newRow("NUMBER(9,0)") << DataType::BCD << 9 << 0 << DataType::BCD;
    // Numbers with decimals become Double whatever their size: one ordinary scale and one at the
    // far end, 38 of 38 digits.
    QTest::newRow("NUMBER(12,3)") << DataType::FmtBCD << 12 << 3 << DataType::Double;
    QTest::newRow("NUMBER(38,38)") << DataType::FmtBCD << 38 << 38 << DataType::Double;
    QTest::newRow("DATE") << DataType::DateTime << 0 << 0 << DataType::DateTimeStamp;
    // Text and blobs come out with the type they went in with.
    QTest::newRow("VARCHAR2") << DataType::AnsiString << 0 << 0 << DataType::AnsiString;
    QTest::newRow("BLOB") << DataType::Blob << 0 << 0 << DataType::Blob;
}

void tst_TypeMap::plantTypeMap()
{
    QFETCH(DataType, type);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(DataType, delivered);
    ColumnInfo column;
    column.name = QStringLiteral("C");
    column.type = type;
    column.precision = precision;
    column.scale = scale;
    // The namespace is spelled out because inside this class the bare name would find the test
    // method instead.
    const ColumnInfo mapped = applyTypeMap(r120::db::plantTypeMap(), column);
    QCOMPARE(mapped.type, delivered);
    // Mapping may change the type only; the declared precision and scale must come through
    // untouched.
    QCOMPARE(mapped.precision, precision);
    QCOMPARE(mapped.scale, scale);
}

// Source first, target second, then precision and scale ranges: the order
// every caller writes.
void tst_TypeMap::rulesKeepTheirRanges()
{
    // The four bounds are all different, so two arguments swapped in forRange would show up in the
    // checks below.
    const TypeMapRule ranged = TypeMapRule::forRange(DataType::BCD, DataType::Int16, 3, 4, 0, 1);
    QCOMPARE(ranged.source, DataType::BCD);
    QCOMPARE(ranged.target, DataType::Int16);
    QVERIFY(!ranged.anyPrecision);
    QCOMPARE(ranged.minPrecision, 3);
    QCOMPARE(ranged.maxPrecision, 4);
    QVERIFY(!ranged.anyScale);
    QCOMPARE(ranged.minScale, 0);
    QCOMPARE(ranged.maxScale, 1);
    const TypeMapRule all = TypeMapRule::forAll(DataType::DateTime, DataType::DateTimeStamp);
    QCOMPARE(all.source, DataType::DateTime);
    QCOMPARE(all.target, DataType::DateTimeStamp);
    // A rule for all columns is recognised by these two flags, so its bounds are not looked at.
    QVERIFY(all.anyPrecision);
    QVERIFY(all.anyScale);
}

QTEST_GUILESS_MAIN(tst_TypeMap)
#include "tst_typemap.moc"
