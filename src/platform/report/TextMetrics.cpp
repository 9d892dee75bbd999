/*
 * Measures and breaks text using one table of character widths, filled from libharu when the
 * shared instance is first requested. A caller maps its font to a face, turns the text into one
 * byte per character with toWinAnsi, and passes those bytes to width or wrap. Sums run in whole
 * thousandths of the font size: width converts its total to millimetres at the end, while wrap
 * converts its limit to thousandths at the start. Face values run in groups of four per family,
 * and several functions do arithmetic on that order.
 */
#include "platform/report/TextMetrics.h"

#include "platform/report/Units.h"

#include <hpdf.h>
#include <memory>
#include <stdexcept>

namespace r120::report {

namespace {

struct Cp1252Char
{
    unsigned char code;
    char16_t unicode;
};

// The WinAnsi codes 0x80-0x9F that differ from Latin-1; 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D are unassigned.
constexpr Cp1252Char cp1252[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

struct HpdfDocDeleter
{
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

// Millimetres per thousandth of the font size. At 10 points this is 10 * 25.4 / 72 / 1000 =
// 0.00353, so a character of width 556 advances 1.96 mm.
constexpr double emToMm(double size)
{
    return units::ptToMm(size) / 1000.0;
}

} // namespace

const TextMetrics &TextMetrics::instance()
{
    // Built on the first call. If the constructor throws, the object counts as not built and the
    // next call tries again.
    static const TextMetrics metrics;
    return metrics;
}

TextMetrics::TextMetrics()
{
    // The widths are read from libharu's own copy of the standard fonts'
    // metrics, so the PDF device can never disagree with them.
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HpdfDocDeleter> doc(
        HPDF_New(nullptr, nullptr));
    // No error handler was passed to libharu, so failure shows only in the returned pointers,
    // tested here and after each font lookup.
    if (!doc)
        throw std::runtime_error("libharu could not create a document for font metrics");
    for (int f = 0; f < FaceCount; ++f) {
        HPDF_Font font
            = HPDF_GetFont(doc.get(), pdfFontName(static_cast<Face>(f)), "WinAnsiEncoding");
        if (!font)
            throw std::runtime_error("libharu lacks a standard font");
        // Codes below 32 keep the zero from the member's initialiser, so a line feed adds nothing
        // to a measured width.
        for (int c = 32; c < 256; ++c) {
            const HPDF_BYTE b = static_cast<HPDF_BYTE>(c);
            m_widths[static_cast<size_t>(f)][static_cast<size_t>(c)]
                = static_cast<std::uint16_t>(HPDF_Font_TextWidth(font, &b, 1).width);
        }
    }
}

// Compares the family name without regard to case or outer spaces. An unlisted family keeps the
// Helvetica base but still gets its bold and italic variants.
TextMetrics::Face TextMetrics::face(const Font &font, bool *known)
{
    const QString family = font.family.trimmed().toLower();
    int base = Helvetica;
    bool isKnown = true;
    if (family == QLatin1String("arial") || family == QLatin1String("helvetica")
        || family == QLatin1String("liberation sans") || family == QLatin1String("arimo")
        || family == QLatin1String("sans") || family == QLatin1String("sans-serif")) {
        base = Helvetica;
    } else if (family == QLatin1String("times new roman") || family == QLatin1String("times")
               || family == QLatin1String("liberation serif") || family == QLatin1String("tinos")
               || family == QLatin1String("serif")) {
        base = Times;
    } else if (family == QLatin1String("courier new") || family == QLatin1String("courier")
               || family == QLatin1String("liberation mono") || family == QLatin1String("cousine")
               || family == QLatin1String("monospace")) {
        base = Courier;
    } else {
        isKnown = false;
    }
    if (known)
        *known = isKnown;
    // Bold adds 1 and italic 2 to the family's first face: Times bold italic is 4 + 1 + 2 = 7,
    // TimesBoldItalic.
    return static_cast<Face>(base + (font.bold ? 1 : 0) + (font.italic ? 2 : 0));
}

const char *TextMetrics::pdfFontName(Face face)
{
    // Indexed by Face, so the order must match the enum.
    static const char *const names[FaceCount] = {
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    };
    return names[face];
}

QString TextMetrics::screenFamily(Face face)
{
    // Qt's font cache keeps family names beyond a loaded library's life: no
    // literal of the library's own memory may end up there.
    if (face < Times)
        return QString::fromLatin1("Liberation Sans");
    if (face < Courier)
        return QString::fromLatin1("Liberation Serif");
    return QString::fromLatin1("Liberation Mono");
}

bool TextMetrics::isBold(Face face)
{
    // The remainder drops the family and leaves the style bits: 7 % 4 = 3 has both bold (1) and
    // italic (2) set.
    return (face % 4) & 1;
}

bool TextMetrics::isItalic(Face face)
{
    return (face % 4) & 2;
}

// The cast to unsigned char matters where char is signed: codes from 0x80 up would otherwise give
// negative indexes.
double TextMetrics::width(Face face, double size, const char *text, int length) const
{
    const auto &w = m_widths[face];
    long units = 0;
    for (int i = 0; i < length; ++i)
        units += w[static_cast<unsigned char>(text[i])];
    return static_cast<double>(units) * emToMm(size);
}

double TextMetrics::ascent(Face face, double size)
{
    // Fractions of the font size, chosen by family alone. Helvetica at 10 points rises 3.528 *
    // 0.905 = 3.19 mm above the baseline.
    const double em = face < Times ? 0.905 : face < Courier ? 0.891 : 0.833;
    return units::ptToMm(size) * em;
}

double TextMetrics::descent(Face face, double size)
{
    const double em = face < Times ? 0.212 : face < Courier ? 0.216 : 0.300;
    return units::ptToMm(size) * em;
}

// Offsets count from the start of the whole text, not of the paragraph. An empty text still gives
// one empty line, and "a" plus a line feed gives two: (0, 1) and (2, 0).
void TextMetrics::wrap(Face face, double size, const QByteArray &text, double maxWidth,
                       std::vector<std::pair<int, int>> &lines) const
{
    const auto &w = m_widths[face];
    // Rounded down, so a line never exceeds the width: 50 mm at 10 points gives 14173. A size of
    // zero or less gives a limit of 0.
    const long limit = size > 0 ? static_cast<long>(maxWidth / emToMm(size)) : 0;
    const char *s = text.constData();
    const int n = text.size();
    int start = 0;
    while (start <= n) {
        int end = start;
        while (end < n && s[end] != '\n')
            ++end;
        // One paragraph [start, end).
        int lineStart = start;
        while (true) {
            long units = 0;
            int lastSpace = -1;
            int i = lineStart;
            for (; i < end; ++i) {
                const unsigned char c = static_cast<unsigned char>(s[i]);
                if (c == ' ')
                    lastSpace = i;
                // The first character of a line is accepted however wide it is, which guarantees
                // progress. Spaces may overhang the limit because they are trimmed from the line's
                // end.
                if (units + w[c] > limit && i > lineStart && c != ' ')
                    break;
                units += w[c];
            }
            if (i >= end) {
                int e = end;
                while (e > lineStart && s[e - 1] == ' ')
                    --e;
                lines.emplace_back(lineStart, e - lineStart);
                break;
            }
            // A space at the very start of the line is no break point, since cutting there would
            // leave an empty line.
            int cut = lastSpace > lineStart ? lastSpace : i;
            if (cut == i) {
                // A word wider than the line: a list of codes breaks after
                // its last separator that fits, other words where they
                // overflow.
                for (int k = i - 1; k > lineStart; --k) {
                    // If "A10/B20/C30" overflows at index 9, the slash at 7 moves the cut to 8 and
                    // the line is "A10/B20/".
                    if (s[k] == '/' || s[k] == ',' || s[k] == ';') {
                        cut = k + 1;
                        break;
                    }
                }
            }
            int e = cut;
            while (e > lineStart && s[e - 1] == ' ')
                --e;
            if (e == lineStart)
                e = cut = i; // only spaces before: break inside the word
            lines.emplace_back(lineStart, e - lineStart);
            lineStart = cut;
            // Spaces at the break belong to neither line; those that open a paragraph are kept as
            // indentation.
            while (lineStart < end && s[lineStart] == ' ')
                ++lineStart;
            if (lineStart >= end)
                break;
        }
        start = end + 1;
    }
}

// Each UTF-16 unit yields at most one byte, so the buffer is sized once up front and shortened at
// the end.
QByteArray TextMetrics::toWinAnsi(const QString &text, int *lost)
{
    QByteArray out;
    out.resize(text.size());
    char *o = out.data();
    int count = 0;
    int missing = 0;
    const QChar *p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 0x20 && u < 0x7F) {
            o[count++] = static_cast<char>(u);
        } else if (u >= 0xA0 && u <= 0xFF) {
            o[count++] = static_cast<char>(u);
        } else if (u == '\n') {
            o[count++] = '\n';
        } else if (u == '\t') {
            o[count++] = ' ';
        } else if (u < 0x20 || u == 0x7F) {
            continue;
        } else {
            char c = '?';
            for (const Cp1252Char &m : cp1252) {
                if (m.unicode == u) {
                    c = static_cast<char>(m.code);
                    break;
                }
            }
            // A real question mark took the first branch and the table holds none, so '?' here
            // means no match. A surrogate pair counts as one lost character and prints as one
            // mark.
            if (c == '?') {
                ++missing;
                if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate())
                    ++i;
            }
            o[count++] = c;
        }
    }
    out.resize(count);
    if (lost)
        *lost = missing;
    return out;
}

// Codes outside 0x80-0x9F equal their Unicode values; the unassigned ones inside it become '?'.
QChar TextMetrics::fromWinAnsi(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0) {
        for (const Cp1252Char &m : cp1252) {
            if (m.code == c)
                return QChar(m.unicode);
        }
        return QLatin1Char('?');
    }
    return QChar(static_cast<char16_t>(c));
}

QString TextMetrics::fromWinAnsi(const char *text, int length)
{
    QString out(length, Qt::Uninitialized);
    QChar *o = out.data();
    for (int i = 0; i < length; ++i)
        o[i] = fromWinAnsi(static_cast<unsigned char>(text[i]));
    return out;
}

} // namespace r120::report
