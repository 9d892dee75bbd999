#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <vector>

namespace r120::db {

// Data type of a result column or field, as a driver reports it and as the
// connection's type map delivers it.
enum class DataType {
    Unknown,
    Boolean,
    SByte, // 8-bit signed
    Int16,
    Int32,
    Int64,
    Double,
    BCD, // whole decimal number (NUMBER(p,0)); value kept as Int64
    FmtBCD, // decimal number with a scale (NUMBER(p,s)); value kept as Double
    DateTime,
    DateTimeStamp,
    AnsiString,
    WideString,
    Memo,
    Blob,
};

const char *dataTypeName(DataType t);

// What a driver knows of a column: its name, type, and for numbers their
// declared precision and scale; for texts the size in characters.
struct ColumnInfo
{
    QString name;
    DataType type = DataType::Unknown;
    int precision = 0;
    int scale = 0;
    int size = 0;
};

// One rule of a connection's data type map. Precision and scale ranges are
// inclusive; a rule without ranges applies to any precision and scale.
struct TypeMapRule
{
    DataType source = DataType::Unknown;
    DataType target = DataType::Unknown;
    bool anyPrecision = true;
    int minPrecision = 0;
    int maxPrecision = 0;
    bool anyScale = true;
    int minScale = 0;
    int maxScale = 0;

    bool matches(const ColumnInfo &column) const;

    // A rule for every column of `source`.
    static TypeMapRule forAll(DataType source, DataType target);
    // A rule for the columns of `source` whose precision lies in
    // [minPrecision, maxPrecision] and scale in [minScale, maxScale].
    static TypeMapRule forRange(DataType source, DataType target, int minPrecision,
                                int maxPrecision, int minScale, int maxScale);
};

using TypeMap = std::vector<TypeMapRule>;

// The type map of the plant's main connection: Oracle numbers with decimals
// as doubles, whole numbers of up to 2, 4 and 8 digits as 8-, 16- and
// 32-bit integers (longer ones stay BCD), dates as date-time stamps.
TypeMap plantTypeMap();

// The column as delivered after the first matching rule (unchanged when no
// rule matches).
ColumnInfo applyTypeMap(const TypeMap &rules, const ColumnInfo &column);

// Converts a value as the driver fetched it into the tag that a field of
// `type` holds (Int8 for SByte, DateTime for dates, ...). Null stays null, and
// so does an empty text, as on the server. A text that is no number, in a
// number column, throws a DatabaseError naming `column`: it never counts as 0.
Value convertToFieldType(const Value &value, DataType type, const QString &column = QString());

// Parses an Oracle column declaration ("NUMBER(8,0)", "VARCHAR2(60)",
// "DATE", "BLOB") into a driver type as the Oracle client reports it.
ColumnInfo columnFromOracleDeclaration(const QString &name, const QString &declaration);

} // namespace r120::db
