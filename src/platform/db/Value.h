#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace r120::db {

// Tags of a Value: the standard variant type codes, so that a value's type
// means the same here as in the host suite.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Float = 4,
    Double = 5,
    Currency = 6,
    DateTime = 7,
    OleStr = 8,
    Boolean = 11,
    Int8 = 16,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
    UInt64 = 21,
    AnsiString = 256,
    UnicodeString = 258,
    Bytes = 0x2011, // array of bytes: blob content
};

// A tagged value. Date-times are days since 1899-12-30 with the time of day
// as the fraction (see DateTime.h). Currency keeps four decimals exactly.
class Value
{
public:
    Value() = default; // Empty

    static Value null();
    static Value fromInt8(std::int8_t v);
    static Value fromUInt8(std::uint8_t v);
    static Value fromInt16(std::int16_t v);
    static Value fromUInt16(std::uint16_t v);
    static Value fromInt32(std::int32_t v);
    static Value fromUInt32(std::uint32_t v);
    static Value fromInt64(std::int64_t v);
    static Value fromUInt64(std::uint64_t v);
    static Value fromFloat(float v);
    static Value fromDouble(double v);
    static Value fromCurrency(double v); // rounded to four decimals
    static Value fromDateTime(double days);
    static Value fromBool(bool v);
    static Value fromAnsiString(const QString &v);
    static Value fromString(const QString &v); // UTF-16 string
    static Value fromOleStr(const QString &v);
    static Value fromBytes(const QByteArray &v);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null || m_type == VarType::Empty; }
    bool isNumeric() const; // any integer, float, currency or Boolean tag
    bool isInteger() const;
    bool isString() const;

    // Conversions. Null converts to 0, false or an empty text. A text that is
    // not a number converts to 0 (`ok` says so where given).
    double toDouble(bool *ok = nullptr) const;
    std::int64_t toInt64(bool *ok = nullptr) const;
    int toInt(bool *ok = nullptr) const { return static_cast<int>(toInt64(ok)); }
    bool toBool() const;
    QString toString() const; // plain text form: 12, 1.5, dd/mm/yyyy for dates
    QByteArray toBytes() const;
    double toDateTime() const { return toDouble(); }

    // Same tag and same content.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // Name of a tag for messages ("Int32", "UnicodeString", ...).
    static const char *typeName(VarType t);

private:
    static Value makeSigned(VarType type, std::int64_t v);
    static Value makeUnsigned(VarType type, std::uint64_t v);
    static Value makeReal(VarType type, double v);
    static Value makeText(VarType type, const QString &v);

    VarType m_type = VarType::Empty;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
    } m_num {0};
    QString m_text;
    QByteArray m_bytes;
};

} // namespace r120::db
