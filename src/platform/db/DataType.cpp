/*
 * Settles which type a column is delivered with and converts a fetched value to the tag that type
 * calls for. A declared Oracle type can be parsed into a ColumnInfo, a list of rules can then
 * replace its type, and the resulting type steers the conversion of a value. These steps meet only
 * in ColumnInfo and DataType and keep no state between calls. Text is treated by target: in a
 * number column bad text raises an error, while in a date column it becomes null.
 */
#include "platform/db/DataType.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"

#include <QRegularExpression>
#include <cmath>

namespace r120::db {

const char *dataTypeName(DataType t)
{
    switch (t) {
    case DataType::Unknown:
        return "Unknown";
    case DataType::Boolean:
        return "Boolean";
    case DataType::SByte:
        return "SByte";
    case DataType::Int16:
        return "Int16";
    case DataType::Int32:
        return "Int32";
    case DataType::Int64:
        return "Int64";
    case DataType::Double:
        return "Double";
    case DataType::BCD:
        return "BCD";
    case DataType::FmtBCD:
        return "FmtBCD";
    case DataType::DateTime:
        return "DateTime";
    case DataType::DateTimeStamp:
        return "DateTimeStamp";
    case DataType::AnsiString:
        return "AnsiString";
    case DataType::WideString:
        return "WideString";
    case DataType::Memo:
        return "Memo";
    case DataType::Blob:
        return "Blob";
    }
    // The switch has no default, so a compiler can warn when a new enumerator lacks a name; this
    // line catches a value outside the enumeration.
    return "Unknown";
}

// The type must be equal and both ranges must hold. The column's size plays no part.
bool TypeMapRule::matches(const ColumnInfo &column) const
{
    if (column.type != source)
        return false;
    // With the range 5 to 8, a precision of 8 passes and 9 is refused.
    if (!anyPrecision && (column.precision < minPrecision || column.precision > maxPrecision))
        return false;
    if (!anyScale && (column.scale < minScale || column.scale > maxScale))
        return false;
    return true;
}

// Leaves anyPrecision and anyScale at their default of true, so matches() skips both range tests.
TypeMapRule TypeMapRule::forAll(DataType source, DataType target)
{
    TypeMapRule r;
    r.source = source;
    r.target = target;
    return r;
}

// Both "any" flags have to be cleared, or matches() would ignore the limits stored here. To leave
// one of the two open, pass a range wide enough for it, such as 0 to 38.
TypeMapRule TypeMapRule::forRange(DataType source, DataType target, int minPrecision,
                                  int maxPrecision, int minScale, int maxScale)
{
    TypeMapRule r = forAll(source, target);
    r.anyPrecision = false;
    r.minPrecision = minPrecision;
    r.maxPrecision = maxPrecision;
    r.anyScale = false;
    r.minScale = minScale;
    r.maxScale = maxScale;
    return r;
}

TypeMap plantTypeMap()
{
    // Each digit limit keeps the largest number inside its target: 99 fits 8 bits (up to 127),
    // 9999 fits 16 bits (up to 32767) and 99999999 fits 32 bits. Three digits already need Int16,
    // since 999 exceeds 127. The BCD ranges do not overlap, so their order does not matter.
    return {
        TypeMapRule::forRange(DataType::FmtBCD, DataType::Double, 0, 38, 1, 38),
        TypeMapRule::forRange(DataType::BCD, DataType::SByte, 0, 2, 0, 0),
        TypeMapRule::forRange(DataType::BCD, DataType::Int16, 3, 4, 0, 0),
        TypeMapRule::forRange(DataType::BCD, DataType::Int32, 5, 8, 0, 0),
        TypeMapRule::forAll(DataType::DateTime, DataType::DateTimeStamp),
    };
}

// Only the type is replaced; name, precision, scale and size stay as declared. The result is not
// run through the rules again, so a target type that is also some rule's source is not mapped
// twice.
ColumnInfo applyTypeMap(const TypeMap &rules, const ColumnInfo &column)
{
    for (const TypeMapRule &rule : rules) {
        if (rule.matches(column)) {
            ColumnInfo mapped = column;
            mapped.type = rule.target;
            return mapped;
        }
    }
    return column;
}

namespace {

// ODBC drivers may hand dates over as ISO text; a number in text is a day
// number.
Value dateFromText(const QString &text)
{
    // Each format must fit the whole text, so "2024-03-01" fails the first two and matches the
    // third, giving day 45352.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return Value::fromDateTime(datetime::fromDateTime(dt));
    }
    double days = 0;
    if (datetime::parseShortDate(text, &days))
        return Value::fromDateTime(days);
    // Reached when the text is no date in a known form: "45352" is read as that day number, and
    // text that is no number either gives null instead of an error.
    bool ok = false;
    days = text.toDouble(&ok);
    return ok ? Value::fromDateTime(days) : Value::null();
}

// Names the types whose text input has to pass numberFromText first. Dates are left out because
// they have their own text parser, and Boolean, text and Blob go straight to their conversion.
bool isNumberType(DataType type)
{
    switch (type) {
    case DataType::SByte:
    case DataType::Int16:
    case DataType::Int32:
    case DataType::Int64:
    case DataType::BCD:
    case DataType::Double:
    case DataType::FmtBCD:
        return true;
    default:
        return false;
    }
}

// A text where a number belongs: blanks around it are allowed, as the
// server's conversion allows them; anything else would count as 0.
Value numberFromText(const Value &value, const QString &column)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return Value::null();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        throw DatabaseError(
            0,
            QStringLiteral("[R120] A coluna %1 traz \"%2\", que não é um número")
                .arg(column.isEmpty() ? QStringLiteral("?") : column, value.toString()));
    }
    // The double served only as a check. The trimmed text goes back, and convertToFieldType gives
    // it the tag of the target type.
    return Value::fromString(text);
}

} // namespace

Value convertToFieldType(const Value &fetched, DataType type, const QString &column)
{
    if (fetched.isNull())
        return Value::null();
    const Value value
        = fetched.isString() && isNumberType(type) ? numberFromText(fetched, column) : fetched;
    // A second null test is needed because numberFromText turns blank text into null, which must
    // not reach the number conversions below.
    if (value.isNull())
        return Value::null();
    switch (type) {
    case DataType::Boolean:
        return Value::fromBool(value.toBool());
    case DataType::SByte:
        return Value::fromInt8(static_cast<std::int8_t>(value.toInt64()));
    case DataType::Int16:
        return Value::fromInt16(static_cast<std::int16_t>(value.toInt64()));
    case DataType::Int32:
        return Value::fromInt32(static_cast<std::int32_t>(value.toInt64()));
    case DataType::Int64:
    case DataType::BCD:
        // A fetched Double of 2.5 stays a Double, while 3.0 becomes the Int64 3. Callers must
        // therefore expect either tag from these two types.
        if (value.type() == VarType::Double && std::floor(value.toDouble()) != value.toDouble())
            return value; // a fraction in a whole-number column is kept, not cut
        return Value::fromInt64(value.toInt64());
    case DataType::Double:
    case DataType::FmtBCD:
        return Value::fromDouble(value.toDouble());
    case DataType::DateTime:
    case DataType::DateTimeStamp:
        // Text goes through the date parser; a value of another kind is taken as a day number
        // already.
        if (value.isString())
            return dateFromText(value.toString());
        return Value::fromDateTime(value.toDouble());
    case DataType::AnsiString:
        return Value::fromAnsiString(value.toString());
    case DataType::WideString:
    case DataType::Memo:
        return Value::fromString(value.toString());
    case DataType::Blob:
        return Value::fromBytes(value.toBytes());
    case DataType::Unknown:
        break;
    }
    return value;
}

ColumnInfo columnFromOracleDeclaration(const QString &name, const QString &declaration)
{
    // Group 1 is the type name, group 2 the size or precision, group 3 the scale, which may be
    // negative. The name may contain blanks, for "LONG RAW", and a length unit is skipped, so
    // "VARCHAR2(60 CHAR)" gives VARCHAR2 and 60. The pattern is built once and reused.
    static const QRegularExpression shape(
        QStringLiteral(
            "^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?"
            "(?:BYTE|CHAR)?\\s*\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // A declaration that does not fit the pattern, or whose name is not listed below, returns with
    // the name set and the type left Unknown.
    ColumnInfo column;
    column.name = name;
    const QRegularExpressionMatch m = shape.match(declaration);
    if (!m.hasMatch())
        return column;
    const QString base = m.captured(1).toUpper();
    // An absent size and an absent scale both convert to 0, so hasSize is what tells NUMBER from a
    // declaration with a precision. NUMBER(8) gives BCD with precision 8, NUMBER(8,2) gives
    // FmtBCD, and so does plain NUMBER.
    const bool hasSize = !m.captured(2).isEmpty();
    const int size = m.captured(2).toInt();
    const int scale = m.captured(3).toInt();
    if (base == QLatin1String("NUMBER") || base == QLatin1String("NUMERIC")
        || base == QLatin1String("DECIMAL")) {
        column.precision = size;
        column.scale = scale;
        // NUMBER without a precision is a decimal of unknown scale.
        column.type = (hasSize && scale == 0) ? DataType::BCD : DataType::FmtBCD;
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT")
               || base == QLatin1String("SMALLINT")) {
        column.type = DataType::BCD;
        // At 38 digits no BCD rule of plantTypeMap() matches, so such a column stays BCD and its
        // values are held as Int64.
        column.precision = 38;
    } else if (base == QLatin1String("FLOAT") || base == QLatin1String("BINARY_DOUBLE")
               || base == QLatin1String("BINARY_FLOAT") || base == QLatin1String("REAL")
               || base == QLatin1String("DOUBLE")) {
        column.type = DataType::Double;
    } else if (base == QLatin1String("DATE")) {
        column.type = DataType::DateTime;
    } else if (base.startsWith(QLatin1String("TIMESTAMP"))) {
        // Comparing only the start also accepts longer names such as "TIMESTAMP WITH TIME ZONE".
        column.type = DataType::DateTimeStamp;
    } else if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR")
               || base == QLatin1String("CHAR")) {
        column.type = DataType::AnsiString;
        column.size = size;
    } else if (base == QLatin1String("NVARCHAR2") || base == QLatin1String("NCHAR")
               || base == QLatin1String("TEXT")) {
        column.type = DataType::WideString;
        column.size = size;
    } else if (base == QLatin1String("CLOB") || base == QLatin1String("NCLOB")) {
        column.type = DataType::Memo;
    } else if (base == QLatin1String("BLOB") || base == QLatin1String("RAW")
               || base == QLatin1String("LONG RAW")) {
        column.type = DataType::Blob;
        column.size = size;
    }
    return column;
}

} // namespace r120::db
