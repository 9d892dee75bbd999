/*
 * Turns database values into display text under one pattern, which is parsed twice at
 * construction: as up to three number sections and as date tokens. The two parses fail
 * independently; format() picks the one that suits the value's type, reports its error only then,
 * and falls back to a general form. Numbers are rounded to digit strings for a section's
 * placeholders, and render() walks the section's tokens to place those digits. Dates are decoded
 * from a day number into calendar parts, and tokens standing for a whole date or time recurse with
 * patterns from the settings.
 */
#include "platform/report/DisplayFormat.h"

#include "platform/db/DateTime.h"

#include <QDate>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace r120::report {

namespace {

// Cuts a string of decimal digits to `keep` digits, rounding half up.
// True when the carry added a new leading digit ("999" -> "1000").
bool roundDigits(std::string &mant, int keep)
{
    // Needs 0 <= keep < mant.size(), since it reads the first dropped digit. With keep 0 there is
    // nothing to carry into, so a dropped 5 or more leaves just "1" and returns true; that is how
    // 0.7 with no decimals becomes 1.
    const bool up = mant[static_cast<size_t>(keep)] >= '5';
    mant.resize(static_cast<size_t>(keep));
    if (!up)
        return false;
    for (int i = keep - 1; i >= 0; --i) {
        if (mant[static_cast<size_t>(i)] != '9') {
            ++mant[static_cast<size_t>(i)];
            return false;
        }
        mant[static_cast<size_t>(i)] = '0';
    }
    // The string is now one digit longer than `keep`, and the caller must move its decimal point
    // or exponent to match.
    mant.insert(mant.begin(), '1');
    return true;
}

// Decimal digits of a non-negative value rounded to `decimals` places, as
// the suite's formatting does it: first to 15 significant digits, then half
// away from zero, so 2.675 with two decimals gives 2.68.
void roundedDigits(double a, int decimals, std::string &intPart, std::string &fracPart)
{
    intPart.clear();
    fracPart.clear();
    // Whole values below 1e15 are exact and need no rounding. Zero leaves intPart empty, not "0",
    // which render() and the zero test in formatNumber() count on.
    if (a < 1e15 && a == std::floor(a)) {
        if (a >= 1) {
            char buf[24];
            const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a));
            intPart.assign(buf, static_cast<size_t>(n));
        }
        fracPart.assign(static_cast<size_t>(decimals), '0');
        return;
    }
    char buf[40];
    // One leading digit and fourteen decimals make the 15 significant digits. The double nearest
    // 2.675 lies slightly below it, but prints as 2.67500000000000e+00, so the second rounding
    // sees a true 5.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string mant;
    mant.reserve(16);
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            mant.push_back(*p);
    }
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    int pointPos = exp + 1; // digits of mant before the decimal point
    // The number of digits that survive. 2.675 with two decimals has pointPos 1, so 3 digits stay
    // and the 5 rounds 267 up to 268. For 0.005 it is 0, and the dropped 5 still rounds up to
    // 0.01; for 0.0004 it is negative, and the value is too small to leave anything.
    const int keep = pointPos + decimals;
    if (keep < 0) {
        fracPart.assign(static_cast<size_t>(decimals), '0');
        return;
    }
    if (keep < static_cast<int>(mant.size())) {
        if (roundDigits(mant, keep))
            ++pointPos;
    } else {
        // Places beyond the 15 known digits are filled with zeros, not with digits of the double's
        // binary expansion.
        mant.append(static_cast<size_t>(keep) - mant.size(), '0');
    }
    if (pointPos > 0) {
        intPart = mant.substr(0, std::min(mant.size(), static_cast<size_t>(pointPos)));
        if (static_cast<int>(intPart.size()) < pointPos)
            intPart.append(static_cast<size_t>(pointPos) - intPart.size(), '0');
        if (static_cast<int>(mant.size()) > pointPos)
            fracPart = mant.substr(static_cast<size_t>(pointPos));
    } else {
        // Below 1, the zeros between the point and the first digit are put back: 0.05 has pointPos
        // -1, which gives one "0" before the 5.
        fracPart.assign(static_cast<size_t>(-pointPos), '0');
        fracPart += mant;
    }
    fracPart.resize(static_cast<size_t>(decimals), '0');
    const size_t nz = intPart.find_first_not_of('0');
    intPart.erase(0, nz == std::string::npos ? intPart.size() : nz);
}

// Significant digits of a positive value for scientific notation: `count`
// digits and the decimal exponent of the first one.
void scientificDigits(double a, int count, std::string &digits, int &exponent)
{
    // Zero has no first significant digit, so the caller handles it before coming here.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string mant;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            mant.push_back(*p);
    }
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    if (count < static_cast<int>(mant.size())) {
        // Rounding 9.996 to three digits gives "1000"; dropping the last zero and raising the
        // exponent keeps `digits` at `count` digits with the same value.
        if (roundDigits(mant, count)) {
            mant.pop_back();
            ++exponent;
        }
    } else {
        mant.append(static_cast<size_t>(count) - mant.size(), '0');
    }
    digits = mant;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// The calendar parts of a day number, split once per appendDate() call and shared by its tokens.
struct Decoded
{
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// `days` is a valid day number (db::datetime::isValid).
Decoded decode(double days)
{
    Q_ASSERT(db::datetime::isValid(days));
    Decoded d;
    double whole = std::trunc(days);
    // The fraction counts forward within the day even when the day number is negative: -1.25 is
    // 06:00 on day -1, not 18:00 on the day before.
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    // A fraction such as 0.9999999999 rounds to a full day and would show as hour 24. The extra
    // day goes away from zero, because the whole part of a negative number grows downwards.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    // Day 0 is 30 December 1899, so day 2 is 1 January 1900.
    d.date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    d.hour = static_cast<int>(ms / 3600000);
    d.minute = static_cast<int>(ms / 60000 % 60);
    d.second = static_cast<int>(ms / 1000 % 60);
    d.msec = static_cast<int>(ms % 1000);
    return d;
}

} // namespace

DisplayFormat::DisplayFormat(const QString &pattern)
    : m_pattern(pattern)
{
    // Both readings are made because the value's type is known only when formatting. An empty
    // pattern leaves the sections and date tokens empty, and the formatters then take their
    // general path.
    if (!pattern.isEmpty()) {
        parseNumber();
        parseDate();
    }
}

// The first pass cuts the pattern into sections and rejects malformed ones; the second turns each
// section into tokens and placeholder counts. An error returns before any section is stored.
void DisplayFormat::parseNumber()
{
    // Split into sections at ';' outside quotes.
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : m_pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
            continue;
        }
        // The quotes stay in the section's text, because the second pass needs them to tell quoted
        // digits from placeholders.
        current += c;
    }
    parts << current;
    if (!quote.isNull()) {
        m_numberError = QStringLiteral("unterminated quote in display format '%1'").arg(m_pattern);
        return;
    }
    if (parts.size() > 3) {
        m_numberError
            = QStringLiteral("display format '%1' has more than three sections").arg(m_pattern);
        return;
    }
    for (const QString &part : parts) {
        NumberSection s;
        // An empty section is still stored to hold its place: in "0;;0.0" the third must remain
        // the zero section, while negatives fall back to the first.
        s.empty = part.isEmpty();
        bool inDecimals = false;
        int firstIntZero = -1;
        int lastDecZero = -1;
        auto literal = [&s](const QString &text) {
            if (!s.tokens.empty() && s.tokens.back().kind == NumberToken::Literal)
                s.tokens.back().text += text;
            else {
                NumberToken t;
                t.kind = NumberToken::Literal;
                t.text = text;
                s.tokens.push_back(t);
            }
        };
        for (int i = 0; i < part.size(); ++i) {
            const QChar c = part.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // The closing quote is always found here: an unclosed one was rejected above, and
                // a quoted ';' does not split a section.
                const int end = part.indexOf(c, i + 1);
                literal(part.mid(i + 1, end - i - 1));
                i = end;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                NumberToken t;
                if (!inDecimals) {
                    t.kind = NumberToken::IntDigit;
                    if (c == QLatin1Char('0') && firstIntZero < 0)
                        firstIntZero = s.intPlaceholders;
                    ++s.intPlaceholders;
                } else {
                    t.kind = NumberToken::DecDigit;
                    t.index = s.decPlaceholders;
                    if (c == QLatin1Char('0'))
                        lastDecZero = s.decPlaceholders;
                    ++s.decPlaceholders;
                }
                s.tokens.push_back(t);
            } else if (c == QLatin1Char('.') && !inDecimals && !s.scientific) {
                // Only the first point in a section counts; a later one, or one after the
                // exponent, is printed as a literal.
                inDecimals = true;
                NumberToken t;
                t.kind = NumberToken::DecimalPoint;
                s.tokens.push_back(t);
            } else if (c == QLatin1Char(',')) {
                // A comma anywhere in the section turns on grouping for the whole integer part and
                // prints nothing where it stands.
                s.thousands = true;
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < part.size()
                       && (part.at(i + 1) == QLatin1Char('+') || part.at(i + 1) == QLatin1Char('-'))
                       && !s.scientific) {
                NumberToken t;
                t.kind = NumberToken::Exponent;
                t.upperE = c == QLatin1Char('E');
                t.expPlus = part.at(i + 1) == QLatin1Char('+');
                // Skips the E and its sign, then counts the zeros that set the exponent's least
                // width, two in "0.00E+00". The step back afterwards offsets the loop's own
                // increment.
                i += 2;
                while (i < part.size() && part.at(i) == QLatin1Char('0')) {
                    ++s.expDigits;
                    ++i;
                }
                --i;
                s.scientific = true;
                s.tokens.push_back(t);
            } else {
                literal(QString(c));
            }
        }
        // Padding runs from the first '0' to the point, and from the point to the last '0',
        // whatever '#' lies between. "#,##0" pads 1 integer place and "#0##" pads 3; "0.0#" keeps
        // 1 decimal and "0.#0" keeps 2.
        s.intZeros = firstIntZero < 0 ? 0 : s.intPlaceholders - firstIntZero;
        s.decZeros = lastDecZero + 1;
        m_sections.push_back(std::move(s));
    }
}

// Needs intDigits without leading zeros and one digit in fracDigits for each decimal placeholder,
// as digitsFor in formatNumber() makes them. The minus goes before any leading literal, so -5
// under "$0" is -$5.
QString DisplayFormat::render(const NumberSection &section, const std::string &intDigits,
                              const std::string &fracDigits, int exponent, bool minus,
                              const FormatSettings &settings)
{
    QString out;
    out.reserve(static_cast<int>(section.tokens.size() + intDigits.size() + fracDigits.size()) + 4);
    if (minus)
        out += QLatin1Char('-');
    const int intLen = static_cast<int>(intDigits.size());
    int shownDecimals = section.decPlaceholders;
    // Trailing zeros are dropped back to the last '0' placeholder: 1.5 under "0.0##" has decimals
    // "500" and shows one of them.
    while (shownDecimals > section.decZeros
           && fracDigits[static_cast<size_t>(shownDecimals - 1)] == '0')
        --shownDecimals;
    // posFromRight is the distance from the units digit, so the separator follows the digits at 6
    // and 3 in 1234567, but not the units digit itself.
    auto put = [&](char digit, int posFromRight) {
        out += QLatin1Char(digit);
        if (section.thousands && posFromRight > 0 && posFromRight % 3 == 0)
            out += settings.thousandSeparator;
    };
    int placeholder = 0;
    bool intEmitted = false;
    auto emitExcess = [&](int upTo) {
        for (int j = 0; j < upTo; ++j)
            put(intDigits[static_cast<size_t>(j)], intLen - 1 - j);
    };
    for (const NumberToken &t : section.tokens) {
        switch (t.kind) {
        case NumberToken::Literal:
            out += t.text;
            break;
        case NumberToken::IntDigit: {
            if (placeholder == 0) {
                // Digits without a placeholder of their own come out at the first one, so a number
                // wider than the pattern is not cut: 1234 under "0" puts 123 here and 4 in the
                // placeholder. With fewer digits than placeholders the count is negative and
                // nothing is put.
                emitExcess(intLen - section.intPlaceholders);
                intEmitted = true;
            }
            const int k = section.intPlaceholders - 1 - placeholder;
            // k is the place this placeholder stands for, 0 being units. 7 under "#000" has no
            // digit at places 3 to 1: place 3 prints nothing, while 2 and 1 lie within intZeros
            // and print '0', giving 007.
            const int digitIndex = intLen - 1 - k;
            if (digitIndex >= 0)
                put(intDigits[static_cast<size_t>(digitIndex)], k);
            else if (k < section.intZeros)
                put('0', k);
            ++placeholder;
            break;
        }
        case NumberToken::DecimalPoint:
            // With no integer placeholder before the point, the whole part still has to appear:
            // 12.5 under ".00" prints 12.50, and 0.5 prints .50.
            if (!intEmitted) {
                emitExcess(intLen);
                intEmitted = true;
            }
            // The point goes when the decimals do, so 5 under "0.##" prints as a bare 5.
            if (shownDecimals > 0)
                out += settings.decimalSeparator;
            break;
        case NumberToken::DecDigit:
            if (t.index < shownDecimals)
                out += QLatin1Char(fracDigits[static_cast<size_t>(t.index)]);
            break;
        case NumberToken::Exponent: {
            out += QLatin1Char(t.upperE ? 'E' : 'e');
            // A negative exponent shows its sign under "E-" too; the sign in the pattern decides
            // only whether other exponents get a '+'.
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (t.expPlus)
                out += QLatin1Char('+');
            out += QString::number(std::abs(exponent))
                       .rightJustified(section.expDigits, QLatin1Char('0'));
            break;
        }
        }
    }
    return out;
}

QString DisplayFormat::formatNumber(double value, const FormatSettings &settings) const
{
    // In both cases there are no sections, so this test must come before m_sections[0] is read. A
    // successful parse leaves at least one.
    if (m_pattern.isEmpty() || !m_numberError.isEmpty())
        return generalNumber(value, settings);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // Digits belong to one section, because each has its own placeholder counts; switching to
    // another section means computing them again.
    auto digitsFor
        = [](const NumberSection &s, double a, std::string &ip, std::string &fp, int &exp) {
              exp = 0;
              if (s.scientific) {
                  const int intCount = std::max(1, s.intPlaceholders);
                  if (a == 0) {
                      ip.clear();
                      fp.assign(static_cast<size_t>(s.decPlaceholders), '0');
                      return;
                  }
                  std::string digits;
                  scientificDigits(a, intCount + s.decPlaceholders, digits, exp);
                  // The exponent belongs to the first digit, so it drops by one for each further
                  // integer placeholder: 12345 under "00.0E+0" has digits 123 and exponent 4, and
                  // prints 12.3E+3.
                  exp -= intCount - 1;
                  ip = digits.substr(0, static_cast<size_t>(intCount));
                  fp = digits.substr(static_cast<size_t>(intCount));
                  const size_t nz = ip.find_first_not_of('0');
                  ip.erase(0, nz == std::string::npos ? ip.size() : nz);
              } else {
                  roundedDigits(a, s.decPlaceholders, ip, fp);
              }
          };
    auto isZero = [](const std::string &ip, const std::string &fp) {
        return ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    };

    const double a = std::fabs(value);
    std::string ip, fp;
    int exp = 0;
    const NumberSection &positive = m_sections[0];
    digitsFor(positive, a, ip, fp, exp);
    // Zero is judged after rounding by the first section, so -0.001 under "0.00" prints 0.00
    // without a minus. In a scientific section only an exact zero gets here, as the digits of
    // other values start with a nonzero one.
    if (isZero(ip, fp)) {
        if (m_sections.size() >= 3 && !m_sections[2].empty) {
            digitsFor(m_sections[2], 0.0, ip, fp, exp);
            return render(m_sections[2], ip, fp, exp, false, settings);
        }
        return render(positive, ip, fp, exp, false, settings);
    }
    if (value < 0) {
        // A negative section supplies its own sign or brackets, so no minus is added: -5 under
        // "0;(0)" prints (5).
        if (m_sections.size() >= 2 && !m_sections[1].empty) {
            digitsFor(m_sections[1], a, ip, fp, exp);
            return render(m_sections[1], ip, fp, exp, false, settings);
        }
        return render(positive, ip, fp, exp, true, settings);
    }
    return render(positive, ip, fp, exp, false, settings);
}

QString DisplayFormat::generalNumber(double value, const FormatSettings &settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Whole numbers below 1e15 print without grouping or exponent, and negative zero becomes 0.
    // The rest get up to 15 significant digits, which hides binary tails: 0.1 + 0.2 prints as 0.3.
    if (std::fabs(value) < 1e15 && value == std::floor(value))
        return QString::number(static_cast<qint64>(value));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString out;
    for (const char *p = buf; *p; ++p) {
        if (*p == '.') {
            out += settings.decimalSeparator;
        } else if (*p == 'e') {
            // "1e+20" prints as "1E20", "1e-05" as "1E-5".
            out += QLatin1Char('E');
            const int e = std::atoi(p + 1);
            out += QString::number(e);
            break;
        } else {
            out += QLatin1Char(*p);
        }
    }
    return out;
}

// Serves both the object's own pattern and the settings' formats that appendDate() expands.
// `error` and `twelveHour` may be null and are written only when there is something to report, so
// the caller initialises them.
std::vector<DisplayFormat::DateToken> DisplayFormat::tokenizeDate(const QString &pattern,
                                                                  QString *error, bool *twelveHour)
{
    std::vector<DateToken> tokens;
    auto literal = [&tokens](const QString &text) {
        if (!tokens.empty() && tokens.back().kind == DateToken::Literal)
            tokens.back().text += text;
        else {
            DateToken t;
            t.kind = DateToken::Literal;
            t.text = text;
            tokens.push_back(t);
        }
    };
    auto push = [&tokens](DateToken::Kind kind, int count) {
        DateToken t;
        t.kind = kind;
        t.count = count;
        tokens.push_back(t);
    };
    // Separators, quoted text and am/pm markers leave this alone, so the mm in "hh:mm" still
    // counts as following an h.
    QChar lastLetter;
    const int n = pattern.size();
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        const QChar u = c.toUpper();
        // Takes a run of one letter in either case and moves i past it, so branches that use it do
        // not advance i themselves.
        auto run = [&](QChar letter) {
            int count = 0;
            while (i < n && pattern.at(i).toUpper() == letter) {
                ++count;
                ++i;
            }
            return count;
        };
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = pattern.indexOf(c, i + 1);
            if (end < 0) {
                if (error)
                    *error
                        = QStringLiteral("unterminated quote in display format '%1'").arg(pattern);
                return {};
            }
            literal(pattern.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            push(DateToken::DateSep, 1);
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            push(DateToken::TimeSep, 1);
            ++i;
            continue;
        }
        if (u == QLatin1Char('A')) {
            bool matched = false;
            for (const char *form : {"am/pm", "a/p", "ampm"}) {
                const QLatin1String f(form);
                if (pattern.midRef(i, f.size()).compare(f, Qt::CaseInsensitive) == 0) {
                    // The flag covers the whole pattern, including hours that stand before the
                    // marker, so it is handed to appendDate() apart from the tokens.
                    DateToken t;
                    t.kind = DateToken::AmPm;
                    t.text = pattern.mid(i, f.size());
                    tokens.push_back(t);
                    i += f.size();
                    if (twelveHour)
                        *twelveHour = true;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                literal(QString(c));
                ++i;
            }
            continue;
        }
        // An M whose last letter before it was an H means minutes. It is remembered as N, so in
        // "hh:mm mm" the second mm is the month.
        QChar letter = u;
        if (letter == QLatin1Char('M') && lastLetter == QLatin1Char('H'))
            letter = QLatin1Char('N');
        if (u >= QLatin1Char('A') && u <= QLatin1Char('Z'))
            lastLetter = letter;
        // A character outside Latin-1 becomes 0 here and ends up as a literal.
        switch (u.toLatin1()) {
        case 'C':
            ++i;
            push(DateToken::DateAndTime, 1);
            break;
        case 'D':
            push(DateToken::Day, std::min(run(u), 6));
            break;
        case 'M': {
            const int count = run(u);
            if (letter == QLatin1Char('N'))
                push(DateToken::Minute, std::min(count, 2));
            else
                push(DateToken::Month, std::min(count, 4));
            break;
        }
        case 'Y': {
            const int count = run(u);
            push(DateToken::Year, count <= 2 ? 2 : 4);
            break;
        }
        case 'H':
            push(DateToken::Hour, std::min(run(u), 2));
            break;
        case 'N':
            push(DateToken::Minute, std::min(run(u), 2));
            break;
        case 'S':
            push(DateToken::Second, std::min(run(u), 2));
            break;
        case 'Z': {
            const int count = run(u);
            push(DateToken::Millisecond, count >= 3 ? 3 : 1);
            break;
        }
        case 'T': {
            const int count = run(u);
            push(count >= 2 ? DateToken::LongTime : DateToken::ShortTime, 1);
            break;
        }
        default:
            literal(QString(c));
            ++i;
            break;
        }
    }
    return tokens;
}

void DisplayFormat::parseDate()
{
    m_dateTokens = tokenizeDate(m_pattern, &m_dateError, &m_twelveHour);
}

// Appends to `out`, so nested formats add their text in place. Needs a valid day number, which the
// callers check first because decode() asserts it.
void DisplayFormat::appendDate(QString &out, const std::vector<DateToken> &tokens, bool twelveHour,
                               double days, const FormatSettings &settings)
{
    const Decoded d = decode(days);
    auto sub = [&](const QString &pattern) {
        // A nested format has its own 12-hour flag: an am/pm marker in the settings' time format
        // affects only the hours inside it. With no error wanted, one with an unclosed quote
        // prints nothing.
        bool twelve = false;
        const std::vector<DateToken> inner = tokenizeDate(pattern, nullptr, &twelve);
        appendDate(out, inner, twelve, days, settings);
    };
    for (const DateToken &t : tokens) {
        switch (t.kind) {
        case DateToken::Literal:
            out += t.text;
            break;
        case DateToken::DateSep:
            out += settings.dateSeparator;
            break;
        case DateToken::TimeSep:
            out += settings.timeSeparator;
            break;
        case DateToken::Day:
            switch (t.count) {
            case 1:
                out += QString::number(d.date.day());
                break;
            case 2:
                out += twoDigits(d.date.day());
                break;
            case 3:
                // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder puts Sunday
                // at index 0, and the name lists must start with it.
                out += settings.shortDayNames[static_cast<size_t>(d.date.dayOfWeek() % 7)];
                break;
            case 4:
                out += settings.longDayNames[static_cast<size_t>(d.date.dayOfWeek() % 7)];
                break;
            case 5:
                sub(settings.shortDateFormat);
                break;
            default:
                sub(settings.longDateFormat);
                break;
            }
            break;
        case DateToken::Month:
            switch (t.count) {
            case 1:
                out += QString::number(d.date.month());
                break;
            case 2:
                out += twoDigits(d.date.month());
                break;
            case 3:
                out += settings.shortMonthNames[static_cast<size_t>(d.date.month() - 1)];
                break;
            default:
                out += settings.longMonthNames[static_cast<size_t>(d.date.month() - 1)];
                break;
            }
            break;
        case DateToken::Year:
            if (t.count == 2)
                out += twoDigits(d.date.year() % 100);
            else
                out += QString::number(d.date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case DateToken::Hour: {
            int h = d.hour;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += t.count == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case DateToken::Minute:
            out += t.count == 1 ? QString::number(d.minute) : twoDigits(d.minute);
            break;
        case DateToken::Second:
            out += t.count == 1 ? QString::number(d.second) : twoDigits(d.second);
            break;
        case DateToken::Millisecond:
            out += t.count == 1 ? QString::number(d.msec)
                                : QString::number(d.msec).rightJustified(3, QLatin1Char('0'));
            break;
        case DateToken::ShortTime:
            sub(settings.shortTimeFormat);
            break;
        case DateToken::LongTime:
            sub(settings.longTimeFormat);
            break;
        case DateToken::DateAndTime:
            sub(settings.shortDateFormat);
            // Exact midnight counts as a date without a time and prints the date alone.
            if (d.hour || d.minute || d.second || d.msec) {
                out += QLatin1Char(' ');
                sub(settings.longTimeFormat);
            }
            break;
        case DateToken::AmPm: {
            const bool pm = d.hour >= 12;
            if (t.text.compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += pm ? settings.timePmString : settings.timeAmString;
            } else {
                // "am/pm" and "a/p" print in the case they are written in.
                const int slash = t.text.indexOf(QLatin1Char('/'));
                out += pm ? t.text.mid(slash + 1) : t.text.left(slash);
            }
            break;
        }
        }
    }
}

QString DisplayFormat::formatDateTime(double days, const FormatSettings &settings) const
{
    if (!db::datetime::isValid(days))
        return db::datetime::invalidDateText();
    if (m_pattern.isEmpty() || !m_dateError.isEmpty())
        return generalDateTime(days, settings);
    QString out;
    appendDate(out, m_dateTokens, m_twelveHour, days, settings);
    return out;
}

QString DisplayFormat::generalDateTime(double days, const FormatSettings &settings)
{
    // The same token that "c" in a pattern gives, built once. It holds nothing from the settings,
    // so calls with different settings can share it.
    static const std::vector<DateToken> c = [] {
        DateToken t;
        t.kind = DateToken::DateAndTime;
        return std::vector<DateToken> {t};
    }();
    if (!db::datetime::isValid(days))
        return db::datetime::invalidDateText();
    QString out;
    appendDate(out, c, false, days, settings);
    return out;
}

// `error` may be null. It is written only when the pattern could not be read for this kind of
// value, in which case the general form is returned; otherwise it keeps its old content.
QString DisplayFormat::format(const db::Value &value, const FormatSettings &settings,
                              QString *error) const
{
    using db::VarType;
    if (value.isNull())
        return QString();
    switch (value.type()) {
    case VarType::DateTime:
        if (!m_pattern.isEmpty() && !m_dateError.isEmpty() && error)
            *error = m_dateError;
        return formatDateTime(value.toDouble(), settings);
    case VarType::Boolean: {
        const bool b = value.toBool();
        if (m_pattern.isEmpty())
            return b ? settings.trueText : settings.falseText;
        // A plain split without quote handling: "Yes;No" gives Yes or No, and a pattern without
        // ';' gives an empty text for false.
        const QStringList parts = m_pattern.split(QLatin1Char(';'));
        return b ? parts.value(0) : parts.value(1);
    }
    case VarType::Bytes:
        return QString();
    default:
        break;
    }
    // Text passes through unchanged, whatever the pattern.
    if (value.isString())
        return value.toString();
    if (!m_pattern.isEmpty() && !m_numberError.isEmpty() && error)
        *error = m_numberError;
    // Avoids double, which cannot hold every integer above 2^53: 9007199254740993 would end in 2.
    // With a pattern, integers do go through double.
    if (m_pattern.isEmpty() && value.isInteger())
        return QString::number(value.toInt64());
    return formatNumber(value.toDouble(), settings);
}

} // namespace r120::report
