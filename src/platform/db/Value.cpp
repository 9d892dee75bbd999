#include "platform/db/Value.h"

#include "platform/db/DateTime.h"

#include <cmath>
#include <limits>

namespace r120::db {

// Serves the signed integers and also Currency and Boolean. These tags must be read back through
// m_num.i, which is what the default branches of the conversions do.
Value Value::makeSigned(VarType type, std::int64_t v)
{
    Value out;
    out.m_type = type;
    out.m_num.i = v;
    return out;
}

// Tags made here are read back through m_num.u, so each conversion needs its own case for the
// unsigned types, ahead of the signed default.
Value Value::makeUnsigned(VarType type, std::uint64_t v)
{
    Value out;
    out.m_type = type;
    out.m_num.u = v;
    return out;
}

Value Value::makeReal(VarType type, double v)
{
    Value out;
    out.m_type = type;
    out.m_num.d = v;
    return out;
}

Value Value::makeText(VarType type, const QString &v)
{
    Value out;
    out.m_type = type;
    out.m_text = v;
    return out;
}

Value Value::null()
{
    // A fresh Value is Empty, so the tag has to be set. isNull() holds for both tags, but
    // operator== tells them apart.
    Value out;
    out.m_type = VarType::Null;
    return out;
}

Value Value::fromInt8(std::int8_t v)
{
    return makeSigned(VarType::Int8, v);
}
Value Value::fromInt16(std::int16_t v)
{
    return makeSigned(VarType::Int16, v);
}
Value Value::fromInt32(std::int32_t v)
{
    return makeSigned(VarType::Int32, v);
}
Value Value::fromInt64(std::int64_t v)
{
    return makeSigned(VarType::Int64, v);
}
Value Value::fromUInt8(std::uint8_t v)
{
    return makeUnsigned(VarType::UInt8, v);
}
Value Value::fromUInt16(std::uint16_t v)
{
    return makeUnsigned(VarType::UInt16, v);
}
Value Value::fromUInt32(std::uint32_t v)
{
    return makeUnsigned(VarType::UInt32, v);
}
Value Value::fromUInt64(std::uint64_t v)
{
    return makeUnsigned(VarType::UInt64, v);
}
Value Value::fromFloat(float v)
{
    // Widening keeps the float's exact binary value, so 0.1f later prints as 0.100000001490116.
    return makeReal(VarType::Float, static_cast<double>(v));
}
Value Value::fromDouble(double v)
{
    return makeReal(VarType::Double, v);
}
Value Value::fromDateTime(double days)
{
    return makeReal(VarType::DateTime, days);
}

Value Value::fromCurrency(double v)
{
    // Held as ten-thousandths, as the currency type is.
    return makeSigned(VarType::Currency, static_cast<std::int64_t>(std::llround(v * 10000.0)));
}

Value Value::fromBool(bool v)
{
    return makeSigned(VarType::Boolean, v ? 1 : 0);
}
Value Value::fromAnsiString(const QString &v)
{
    return makeText(VarType::AnsiString, v);
}
Value Value::fromString(const QString &v)
{
    return makeText(VarType::UnicodeString, v);
}
Value Value::fromOleStr(const QString &v)
{
    return makeText(VarType::OleStr, v);
}

Value Value::fromBytes(const QByteArray &v)
{
    Value out;
    out.m_type = VarType::Bytes;
    out.m_bytes = v;
    return out;
}

bool Value::isInteger() const
{
    switch (m_type) {
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return true;
    default:
        return false;
    }
}

// DateTime is left out although it is stored as a double, so callers have to test for dates on
// their own.
bool Value::isNumeric() const
{
    return isInteger() || m_type == VarType::Float || m_type == VarType::Double
        || m_type == VarType::Currency || m_type == VarType::Boolean;
}

bool Value::isString() const
{
    return m_type == VarType::AnsiString || m_type == VarType::UnicodeString
        || m_type == VarType::OleStr;
}

double Value::toDouble(bool *ok) const
{
    // Success is assumed first and withdrawn only by the text and bytes cases. Null and Empty
    // therefore give 0 with `ok` still true.
    if (ok)
        *ok = true;
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return 0.0;
    case VarType::Float:
    case VarType::Double:
    case VarType::DateTime:
        return m_num.d;
    case VarType::Currency:
        return static_cast<double>(m_num.i) / 10000.0;
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return static_cast<double>(m_num.u);
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr: {
        bool good = false;
        // QString reads numbers in the C locale whatever the user's settings: " 1.5 " gives 1.5,
        // while "1,5" fails and gives 0.
        const double d = m_text.trimmed().toDouble(&good);
        if (ok)
            *ok = good;
        return good ? d : 0.0;
    }
    case VarType::Bytes:
        if (ok)
            *ok = false;
        return 0.0;
    default:
        return static_cast<double>(m_num.i);
    }
}

std::int64_t Value::toInt64(bool *ok) const
{
    if (ok)
        *ok = true;
    switch (m_type) {
    case VarType::Float:
    case VarType::Double:
    case VarType::DateTime:
    case VarType::Currency:
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr:
    case VarType::Bytes: {
        const double d = toDouble(ok);
        // The bound lies just under the largest 64-bit integer, about 9.22e18. llround() has no
        // defined result beyond it or for NaN and infinity, so these must be turned away first.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
            if (ok)
                *ok = false;
            return 0;
        }
        return static_cast<std::int64_t>(std::llround(d));
    }
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return static_cast<std::int64_t>(m_num.u);
    case VarType::Empty:
    case VarType::Null:
        return 0;
    default:
        return m_num.i;
    }
}

// Texts count as true when they read "true" in any case or hold a nonzero number: "TRUE" and "2"
// are true, "0" and "yes" are false.
bool Value::toBool() const
{
    if (isString())
        return m_text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || toDouble() != 0.0;
    return toDouble() != 0.0;
}

QString Value::toString() const
{
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr:
        return m_text;
    case VarType::Bytes:
        // Latin-1 maps each byte to one character, so the text has as many characters as there are
        // bytes.
        return QString::fromLatin1(m_bytes);
    case VarType::Boolean:
        return m_num.i ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::DateTime: {
        if (!datetime::isValid(m_num.d))
            return datetime::invalidDateText();
        // floor() keeps the fraction between 0 and 1 for days before the epoch too: -1.25 gives
        // 0.75. A whole number such as 45000.0 prints as a date alone, 45000.5 with its time.
        const double frac = m_num.d - std::floor(m_num.d);
        if (frac == 0.0)
            return datetime::formatShortDate(m_num.d);
        return datetime::toDateTime(m_num.d).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case VarType::Float:
    case VarType::Double:
    case VarType::Currency:
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3.
        return QString::number(toDouble(), 'g', 15);
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return QString::number(m_num.u);
    default:
        return QString::number(m_num.i);
    }
}

QByteArray Value::toBytes() const
{
    if (m_type == VarType::Bytes)
        return m_bytes;
    return toString().toUtf8();
}

// Nothing is converted before comparing, so an Int32 5 differs from an Int64 5, and an AnsiString
// from a UnicodeString with the same text.
bool Value::operator==(const Value &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return true;
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr:
        return m_text == other.m_text;
    case VarType::Bytes:
        return m_bytes == other.m_bytes;
    case VarType::Float:
    case VarType::Double:
    case VarType::DateTime:
        return m_num.d == other.m_num.d;
    // Comparing m_num.i serves the unsigned tags as well, since both members cover the same 64
    // bits.
    default:
        return m_num.i == other.m_num.i;
    }
}

// The switch has no default, so a compiler can warn when a new tag lacks a name. The results are
// string literals that the caller must not free.
const char *Value::typeName(VarType t)
{
    switch (t) {
    case VarType::Empty:
        return "Empty";
    case VarType::Null:
        return "Null";
    case VarType::Int16:
        return "Int16";
    case VarType::Int32:
        return "Int32";
    case VarType::Float:
        return "Float";
    case VarType::Double:
        return "Double";
    case VarType::Currency:
        return "Currency";
    case VarType::DateTime:
        return "DateTime";
    case VarType::OleStr:
        return "OleStr";
    case VarType::Boolean:
        return "Boolean";
    case VarType::Int8:
        return "Int8";
    case VarType::UInt8:
        return "UInt8";
    case VarType::UInt16:
        return "UInt16";
    case VarType::UInt32:
        return "UInt32";
    case VarType::Int64:
        return "Int64";
    case VarType::UInt64:
        return "UInt64";
    case VarType::AnsiString:
        return "AnsiString";
    case VarType::UnicodeString:
        return "UnicodeString";
    case VarType::Bytes:
        return "Bytes";
    }
    return "Unknown";
}

} // namespace r120::db
