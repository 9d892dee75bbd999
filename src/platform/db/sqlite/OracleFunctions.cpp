#include "platform/db/sqlite/OracleFunctions.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/db/sqlite/OracleDateFormat_p.h"
#include "platform/db/sqlite/SqliteHelpers.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QVector>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <vector>

// Oracle's functions on the embedded engine. Values follow the development
// database's storage: numbers are INTEGER or REAL, dates are REAL day numbers
// (days since 1899-12-30, time as the fraction), texts are UTF-8. An empty
// text is null, as on the server, both as an argument and as a result.

namespace r120::db::sqlite {

namespace {

using Args = sqlite3_value **;
using namespace dateformat;

// ---------------------------------------------------------------- errors

[[noreturn]] void invalidNumber()
{
    oracleError(1722, QStringLiteral("invalid number"));
}

using ScalarFn = void (*)(sqlite3_context *, int, Args);

// SQLite calls through C: no exception may leave a function. Failures become
// the statement's error, "ORA-nnnnn: text" for the driver to read.
template<ScalarFn Fn> void guarded(sqlite3_context *ctx, int argc, Args argv) noexcept
{
    runGuarded(ctx, [&] { Fn(ctx, argc, argv); });
}

// ---------------------------------------------------------------- values

bool isNull(sqlite3_value *v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isNumeric(sqlite3_value *v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

struct Number
{
    bool integral = false;
    qint64 integer = 0;
    double real = 0;

    double toDouble() const { return integral ? static_cast<double>(integer) : real; }
};

// Oracle's text-to-number conversion: blanks around, sign, digits, point,
// exponent.
bool parseNumber(const QString &text, Number *number)
{
    static const QRegularExpression shape(
        QStringLiteral("^ *([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?) *$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return false;
    const QString body = m.captured(1);
    bool ok = false;
    if (!body.contains(QLatin1Char('.')) && !body.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const qint64 value = body.toLongLong(&ok);
        if (ok) {
            *number = Number {true, value, 0};
            return true;
        }
    }
    const double value = body.toDouble(&ok);
    if (!ok)
        return false;
    *number = Number {false, 0, value};
    return true;
}

QString valueText(sqlite3_value *v);

// A non-null argument as a number; text is converted as the server does.
Number numberOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Number {true, sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT:
        return Number {false, 0, sqlite3_value_double(v)};
    default: {
        Number n;
        if (!parseNumber(valueText(v), &n))
            invalidNumber();
        return n;
    }
    }
}

// A whole-number argument (a position, a length, a digit count): Oracle
// truncates a fraction.
qint64 wholeNumberOf(sqlite3_value *v)
{
    const Number n = numberOf(v);
    if (n.integral)
        return n.integer;
    const double limit = 1e15;
    return static_cast<qint64>(std::trunc(qBound(-limit, n.real, limit)));
}

// A double's shortest exact decimal form: digits without the point, and the
// power of ten of the first digit.
struct Decimal
{
    bool negative = false;
    QString digits; // "0" for zero
    int exponent = 0;
};

Decimal decimalOf(double value)
{
    const QString e = QString::number(value, 'e', QLocale::FloatingPointShortest);
    Decimal d;
    const int mark = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.left(mark);
    d.negative = mantissa.startsWith(QLatin1Char('-'));
    if (d.negative)
        mantissa.remove(0, 1);
    mantissa.remove(QLatin1Char('.'));
    d.digits = mantissa;
    d.exponent = e.mid(mark + 1).toInt();
    return d;
}

// TO_CHAR of a number without a format: no trailing zeros, no leading zero
// before the point (0.5 is ".5"), plain digits up to 40 characters, then
// scientific notation ("1.5E+45").
QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    if (value == 0)
        return QStringLiteral("0");
    const Decimal d = decimalOf(value);
    QString text;
    if (d.exponent >= 0) {
        const int whole = d.exponent + 1;
        if (d.digits.size() <= whole) {
            text = d.digits + QString(whole - d.digits.size(), QLatin1Char('0'));
        } else {
            text = d.digits.left(whole) + QLatin1Char('.') + d.digits.mid(whole);
        }
    } else {
        text = QLatin1Char('.') + QString(-d.exponent - 1, QLatin1Char('0')) + d.digits;
    }
    if (text.size() > 40) {
        text = d.digits.left(1);
        if (d.digits.size() > 1)
            text += QLatin1Char('.') + d.digits.mid(1);
        text += QStringLiteral("E%1%2")
                    .arg(d.exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(std::abs(d.exponent), 2, 10, QLatin1Char('0'));
    }
    return d.negative ? QLatin1Char('-') + text : text;
}

// A non-null argument as text, as Oracle converts it implicitly: numbers as
// TO_CHAR prints them, raw bytes in hexadecimal.
QString valueText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char *>(sqlite3_value_blob(v)),
                               sqlite3_value_bytes(v));
        return QString::fromLatin1(bytes.toHex().toUpper());
    }
    case SQLITE_NULL:
        return QString();
    default:
        return textArg(v);
    }
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    if (text.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

void resultValue(sqlite3_context *ctx, sqlite3_value *v)
{
    if (isNull(v))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v);
}

void resultNumber(sqlite3_context *ctx, const Number &n)
{
    if (n.integral)
        sqlite3_result_int64(ctx, n.integer);
    else
        sqlite3_result_double(ctx, n.real);
}

// ---------------------------------------------------------------- functions

void nvl(sqlite3_context *ctx, int, Args argv)
{
    resultValue(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void nvl2(sqlite3_context *ctx, int, Args argv)
{
    resultValue(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

// DECODE's comparison: null matches null; a number against a text compares
// as numbers (the text converted, as the server does).
bool decodeMatches(sqlite3_value *a, sqlite3_value *b)
{
    const bool aNull = isNull(a);
    const bool bNull = isNull(b);
    if (aNull || bNull)
        return aNull && bNull;
    if (isNumeric(a) || isNumeric(b)) {
        const Number x = numberOf(a);
        const Number y = numberOf(b);
        if (x.integral && y.integral)
            return x.integer == y.integer;
        return x.toDouble() == y.toDouble();
    }
    const int bytes = sqlite3_value_bytes(a);
    if (bytes != sqlite3_value_bytes(b))
        return false;
    const void *x
        = sqlite3_value_type(a) == SQLITE_BLOB ? sqlite3_value_blob(a) : sqlite3_value_text(a);
    const void *y
        = sqlite3_value_type(b) == SQLITE_BLOB ? sqlite3_value_blob(b) : sqlite3_value_text(b);
    return std::memcmp(x, y, static_cast<size_t>(bytes)) == 0;
}

// DECODE(expr, search1, result1 [, search2, result2 ...] [, default]). The
// result takes the type of the first result, as on the server: a text first
// result turns a number into text, a numeric one converts a text.
void decode(sqlite3_context *ctx, int argc, Args argv)
{
    if (argc < 3)
        oracleError(938, QStringLiteral("not enough arguments for function"));
    sqlite3_value *result = nullptr;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (decodeMatches(argv[0], argv[i])) {
            result = argv[i + 1];
            break;
        }
    }
    if (!result && i < argc)
        result = argv[argc - 1]; // the default
    if (!result || isNull(result)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_value *first = argv[2];
    if (sqlite3_value_type(first) == SQLITE_TEXT && isNumeric(result))
        resultText(ctx, valueText(result));
    else if (isNumeric(first) && sqlite3_value_type(result) == SQLITE_TEXT)
        resultNumber(ctx, numberOf(result));
    else
        sqlite3_result_value(ctx, result);
}

// TRUNC(n [, digits]) on the decimal digits of the number, so that
// TRUNC(1.15, 1) is 1.1 whatever the binary form of 1.15.
Number truncateNumber(const Number &n, qint64 digits)
{
    if (n.integral) {
        if (digits >= 0)
            return n;
        if (digits < -18)
            return Number {true, 0, 0};
        qint64 scale = 1;
        for (qint64 k = 0; k < -digits; ++k)
            scale *= 10;
        return Number {true, n.integer / scale * scale, 0};
    }
    if (!std::isfinite(n.real) || n.real == 0)
        return n;
    const Decimal d = decimalOf(n.real);
    const qint64 keep = d.exponent + digits + 1; // digits of the mantissa that stay
    if (keep <= 0)
        return Number {false, 0, 0.0};
    if (keep >= d.digits.size())
        return n;
    const QString text = QStringLiteral("%1%2e%3")
                             .arg(d.negative ? QStringLiteral("-") : QString())
                             .arg(d.digits.left(static_cast<int>(keep)))
                             .arg(d.exponent - keep + 1);
    return Number {false, 0, text.toDouble()};
}

// TRUNC(x): a day number's midnight, a number's whole part (the same for the
// positive day numbers of dates). TRUNC(x, digits) and TRUNC(date, 'DD' |
// 'MM' | 'YYYY').
void trunc(sqlite3_context *ctx, int argc, Args argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const Number n = numberOf(argv[0]);
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        sqlite3_result_double(ctx, truncateDate(n.toDouble(), valueText(argv[1])));
        return;
    }
    if (!n.integral && !std::isfinite(n.real)) {
        sqlite3_result_double(ctx, n.real);
        return;
    }
    const qint64 digits = argc > 1 ? wholeNumberOf(argv[1]) : 0;
    if (digits == 0 && !n.integral) {
        sqlite3_result_double(ctx, std::trunc(n.real));
        return;
    }
    resultNumber(ctx, truncateNumber(n, digits));
}

// SUBSTR(s, position [, length]) by characters: position 0 reads as 1, a
// negative one counts from the end; out of range or length < 1 gives null.
void substr(sqlite3_context *ctx, int argc, Args argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // A text of ASCII characters is cut on its bytes, as most are.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const int size = sqlite3_value_bytes(argv[0]);
        if (std::all_of(bytes, bytes + size,
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            const qint64 position = wholeNumberOf(argv[1]);
            const qint64 start = position > 0 ? position - 1 : position == 0 ? 0 : size + position;
            if (start < 0 || start >= size) {
                sqlite3_result_null(ctx);
                return;
            }
            const qint64 length = argc > 2 ? wholeNumberOf(argv[2]) : size;
            if (length < 1) {
                sqlite3_result_null(ctx);
                return;
            }
            const qint64 count = qMin<qint64>(size - start, length);
            sqlite3_result_text(ctx, bytes + start, static_cast<int>(count), SQLITE_TRANSIENT);
            return;
        }
    }
    const QVector<uint> text = valueText(argv[0]).toUcs4();
    const qint64 size = text.size();
    qint64 position = wholeNumberOf(argv[1]);
    qint64 start = position > 0 ? position - 1 : position == 0 ? 0 : size + position;
    if (start < 0 || start >= size) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 count = size - start;
    if (argc > 2) {
        const qint64 length = wholeNumberOf(argv[2]);
        if (length < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        count = qMin(count, length);
    }
    resultText(ctx, QString::fromUcs4(text.constData() + start, static_cast<int>(count)));
}

enum class Side { Left = 1, Right = 2, Both = 3 };

// Removes the characters of `set` (a blank by default) from the chosen sides.
template<Side S> void trimText(sqlite3_context *ctx, int argc, Args argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // Spaces off a text, on its UTF-8 bytes (no other character holds
        // the byte of a space), as most calls are.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        int begin = 0;
        int end = sqlite3_value_bytes(argv[0]);
        if (static_cast<int>(S) & static_cast<int>(Side::Left)) {
            while (begin < end && text[begin] == ' ')
                ++begin;
        }
        if (static_cast<int>(S) & static_cast<int>(Side::Right)) {
            while (end > begin && text[end - 1] == ' ')
                --end;
        }
        if (begin == end)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, text + begin, end - begin, SQLITE_TRANSIENT);
        return;
    }
    const QVector<uint> text = valueText(argv[0]).toUcs4();
    const QVector<uint> set = argc > 1 ? valueText(argv[1]).toUcs4() : QVector<uint> {' '};
    int begin = 0;
    int end = text.size();
    if (static_cast<int>(S) & static_cast<int>(Side::Left)) {
        while (begin < end && set.contains(text[begin]))
            ++begin;
    }
    if (static_cast<int>(S) & static_cast<int>(Side::Right)) {
        while (end > begin && set.contains(text[end - 1]))
            --end;
    }
    resultText(ctx, QString::fromUcs4(text.constData() + begin, end - begin));
}

void upper(sqlite3_context *ctx, int, Args argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(argv[0]).toUpper());
}

void lower(sqlite3_context *ctx, int, Args argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(argv[0]).toLower());
}

// TO_DATE(text [, format]); a date (a day number) passes through.
void toDate(sqlite3_context *ctx, int argc, Args argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    std::vector<FormatItem> items;
    if (argc > 1 && !parseDateFormat(valueText(argv[1]), &items))
        unknownDateFormat();
    sqlite3_result_double(ctx,
                          parseDate(valueText(argv[0]), argc > 1 ? items : defaultDateFormat()));
}

// TO_CHAR(x): a number in the server's plain form, a text as it is.
// TO_CHAR(date, format) with the date format elements DD MM YYYY HH24 MI SS.
void toChar(sqlite3_context *ctx, int argc, Args argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1) {
        resultText(ctx, valueText(argv[0]));
        return;
    }
    std::vector<FormatItem> items;
    if (!parseDateFormat(valueText(argv[1]), &items))
        unknownDateFormat();
    resultText(ctx, formatDate(numberOf(argv[0]).toDouble(), items));
}

void toNumber(sqlite3_context *ctx, int, Args argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, numberOf(argv[0]));
}

// The || operator: a null operand counts as the empty text.
void oraConcat(sqlite3_context *ctx, int argc, Args argv)
{
    // Joined as UTF-8 bytes, short texts without a heap allocation: it runs
    // for every row of a report's chamber list.
    QVarLengthArray<char, 256> text;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_TEXT:
            text.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                        sqlite3_value_bytes(argv[i]));
            break;
        case SQLITE_INTEGER: {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits,
                                           static_cast<long long>(sqlite3_value_int64(argv[i])));
            text.append(digits, static_cast<int>(end.ptr - digits));
            break;
        }
        default: {
            const QByteArray utf8 = valueText(argv[i]).toUtf8();
            text.append(utf8.constData(), utf8.size());
            break;
        }
        }
    }
    if (text.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, text.constData(), text.size(), SQLITE_TRANSIENT);
}

// WM_CONCAT: the non-null values joined by commas in the order they come.
void wmConcatStep(sqlite3_context *ctx, int argc, Args argv)
{
    if (argc < 1 || isNull(argv[0]))
        return;
    auto **slot = static_cast<QByteArray **>(sqlite3_aggregate_context(ctx, sizeof(QByteArray *)));
    if (!slot) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*slot)
        *slot = new QByteArray;
    else
        (*slot)->append(',');
    (*slot)->append(valueText(argv[0]).toUtf8());
}

// Also runs when a statement stops early: it frees what the steps gathered.
void wmConcatFinal(sqlite3_context *ctx)
{
    auto **slot = static_cast<QByteArray **>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray *text = *slot;
    *slot = nullptr;
    sqlite3_result_text(ctx, text->constData(), text->size(), SQLITE_TRANSIENT);
    delete text;
}

void wmConcatStepGuarded(sqlite3_context *ctx, int argc, Args argv) noexcept
{
    guarded<wmConcatStep>(ctx, argc, argv);
}

void wmConcatFinalGuarded(sqlite3_context *ctx) noexcept
{
    runGuarded(ctx, [&] { wmConcatFinal(ctx); });
}

// SUM as the server computes it: a text is converted as the server converts
// it, and one that is no number fails the statement (ORA-01722) instead of
// counting as 0, as the engine's own SUM would count it. Whole numbers stay
// whole until they no longer fit.
// Zeroed memory, as the engine hands it over, is an empty sum.
struct Sum
{
    qint64 count = 0; // values in the sum (in the frame, for the window form)
    bool fractional = false;
    qint64 integer = 0;
    double real = 0;

    void add(const Number &n, int sign)
    {
        count += sign;
        if (!fractional && n.integral) {
            qint64 result = 0;
            const bool overflow = sign > 0 ? __builtin_add_overflow(integer, n.integer, &result)
                                           : __builtin_sub_overflow(integer, n.integer, &result);
            if (!overflow) {
                integer = result;
                return;
            }
        }
        if (!fractional) {
            fractional = true;
            real = static_cast<double>(integer);
        }
        real += sign * n.toDouble();
    }
};

void addToSum(sqlite3_context *ctx, sqlite3_value *value, int sign)
{
    if (isNull(value))
        return;
    const Number n = numberOf(value);
    auto *sum = static_cast<Sum *>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!sum) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sum->add(n, sign);
}

void sumStep(sqlite3_context *ctx, int, Args argv)
{
    addToSum(ctx, argv[0], +1);
}

// The window form: a row leaving the frame.
void sumInverse(sqlite3_context *ctx, int, Args argv)
{
    addToSum(ctx, argv[0], -1);
}

void sumValue(sqlite3_context *ctx)
{
    const auto *sum = static_cast<const Sum *>(sqlite3_aggregate_context(ctx, 0));
    if (!sum || sum->count == 0)
        sqlite3_result_null(ctx);
    else if (sum->fractional)
        sqlite3_result_double(ctx, sum->real);
    else
        sqlite3_result_int64(ctx, sum->integer);
}

void sumStepGuarded(sqlite3_context *ctx, int argc, Args argv) noexcept
{
    guarded<sumStep>(ctx, argc, argv);
}

void sumInverseGuarded(sqlite3_context *ctx, int argc, Args argv) noexcept
{
    guarded<sumInverse>(ctx, argc, argv);
}

void sumValueGuarded(sqlite3_context *ctx) noexcept
{
    runGuarded(ctx, [&] { sumValue(ctx); });
}

// SYSDATE is one value for a whole statement, as on the server, so that
// NVL(closing, SYSDATE) over many rows is one date. The value is taken at the
// first call after a statement starts. SQLite reports a trigger, and a
// statement that a server routine runs inside another, as "-- <text>": those
// keep the running statement's value.
struct StatementClock
{
    bool taken = false;
    double value = 0;
};

int onStatementStart(unsigned type, void *context, void *, void *text)
{
    const char *sql = static_cast<const char *>(text);
    if (type == SQLITE_TRACE_STMT && !(sql && sql[0] == '-' && sql[1] == '-'))
        static_cast<StatementClock *>(context)->taken = false;
    return 0;
}

// Oracle's dates hold whole seconds.
double wholeSeconds(double days)
{
    const double day = std::floor(days);
    const qint64 ms = std::llround((days - day) * static_cast<double>(msPerDay));
    return day + static_cast<double>(ms / 1000) / 86400.0;
}

void sysdate(sqlite3_context *ctx, int, Args)
{
    auto *clock = static_cast<StatementClock *>(sqlite3_user_data(ctx));
    if (!clock->taken) {
        clock->value = wholeSeconds(serverClockNow());
        clock->taken = true;
    }
    sqlite3_result_double(ctx, clock->value);
}

void user(sqlite3_context *ctx, int, Args)
{
    const auto *name = static_cast<const QByteArray *>(sqlite3_user_data(ctx));
    if (name->isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, name->constData(), name->size(), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------- registration

std::mutex &clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<double()> &clockSlot()
{
    static std::function<double()> clock;
    return clock;
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK) {
        throw DatabaseError(ErrorCategory::General, 0,
                            QStringLiteral("Cannot register the Oracle function %1: %2")
                                .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

template<typename T> void deleteObject(void *p)
{
    delete static_cast<T *>(p);
}

} // namespace

void registerOracleFunctions(sqlite3 *db, const QString &userName)
{
    constexpr int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    static const struct
    {
        const char *name;
        int args;
        int flags;
        ScalarFn fn;
    } scalars[] = {
        {"NVL", 2, pure, guarded<nvl>},
        {"NVL2", 3, pure, guarded<nvl2>},
        {"DECODE", -1, pure, guarded<decode>},
        {"TRUNC", 1, pure, guarded<trunc>},
        {"TRUNC", 2, pure, guarded<trunc>},
        {"SUBSTR", 2, pure, guarded<substr>},
        {"SUBSTR", 3, pure, guarded<substr>},
        {"TRIM", 1, pure, guarded<trimText<Side::Both>>},
        {"TRIM", 2, pure, guarded<trimText<Side::Both>>},
        {"LTRIM", 1, pure, guarded<trimText<Side::Left>>},
        {"LTRIM", 2, pure, guarded<trimText<Side::Left>>},
        {"RTRIM", 1, pure, guarded<trimText<Side::Right>>},
        {"RTRIM", 2, pure, guarded<trimText<Side::Right>>},
        {"UPPER", 1, pure, guarded<upper>},
        {"LOWER", 1, pure, guarded<lower>},
        // Not deterministic: a format without the year reads the clock.
        {"TO_DATE", 1, SQLITE_UTF8, guarded<toDate>},
        {"TO_DATE", 2, SQLITE_UTF8, guarded<toDate>},
        {"TO_CHAR", 1, pure, guarded<toChar>},
        {"TO_CHAR", 2, pure, guarded<toChar>},
        {"TO_NUMBER", 1, pure, guarded<toNumber>},
        {"ORA_CONCAT", -1, pure, guarded<oraConcat>},
    };
    for (const auto &f : scalars) {
        check(db,
              sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr,
                                         nullptr, nullptr),
              f.name);
    }
    check(db,
          sqlite3_create_function_v2(db, "WM_CONCAT", 1, pure, nullptr, nullptr,
                                     wmConcatStepGuarded, wmConcatFinalGuarded, nullptr),
          "WM_CONCAT");
    check(db,
          sqlite3_create_window_function(db, "SUM", 1, pure, nullptr, sumStepGuarded,
                                         sumValueGuarded, sumValueGuarded, sumInverseGuarded,
                                         nullptr),
          "SUM");

    auto *name = new QByteArray(userName.toUpper().toUtf8());
    // SQLite owns the user data from here on, failure included. One value
    // for the connection's life, so the engine computes it once per
    // statement; kept out of the schema, where another connection would
    // read it.
    check(db,
          sqlite3_create_function_v2(db, "USER", 0,
                                     SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, name,
                                     guarded<user>, nullptr, nullptr, deleteObject<QByteArray>),
          "USER");

    auto *clock = new StatementClock;
    check(db,
          sqlite3_create_function_v2(db, "SYSDATE", 0, SQLITE_UTF8, clock, guarded<sysdate>,
                                     nullptr, nullptr, deleteObject<StatementClock>),
          "SYSDATE");
    // Lives as long as the function: both go with the connection.
    check(db, sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatementStart, clock), "SYSDATE");

    // The server's LIKE tells letter case apart.
    check(db, sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr),
          "LIKE");
}

void setServerClock(std::function<double()> clock)
{
    std::lock_guard<std::mutex> lock(clockMutex());
    clockSlot() = std::move(clock);
}

double serverClockNow()
{
    std::function<double()> clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        clock = clockSlot();
    }
    return clock ? clock() : datetime::now();
}

} // namespace r120::db::sqlite
