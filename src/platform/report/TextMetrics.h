#pragma once

#include "platform/report/Font.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace r120::report {

// The one source of text measurements for every device. Texts are kept in
// the Windows ANSI (WinAnsi) encoding of the PDF standard fonts, and widths
// are the standard fonts' own (as libharu reports them); Arial, Times New
// Roman and Courier New, which the screen draws with their metric-compatible
// Liberation faces, share those widths. So line breaks and right-aligned
// numbers fall in the same place on screen, on paper and in a PDF file.
// Measuring is a table sum, cheaper than any cache of measured strings.
class TextMetrics
{
public:
    enum Face : std::uint8_t {
        Helvetica,
        HelveticaBold,
        HelveticaOblique,
        HelveticaBoldOblique,
        Times,
        TimesBold,
        TimesItalic,
        TimesBoldItalic,
        Courier,
        CourierBold,
        CourierOblique,
        CourierBoldOblique,
        FaceCount
    };

    static const TextMetrics &instance();

    // The face of a font; *known is false when the family is none of the
    // supported ones (it is then measured and printed as Arial).
    static Face face(const Font &font, bool *known = nullptr);
    static const char *pdfFontName(Face face);
    static QString screenFamily(Face face);
    static bool isBold(Face face);
    static bool isItalic(Face face);

    // Advance of one character in thousandths of the font size.
    int charWidth(Face face, unsigned char c) const { return m_widths[face][c]; }
    // Width in millimetres of a WinAnsi text at `size` points.
    double width(Face face, double size, const char *text, int length) const;
    double width(Face face, double size, const QByteArray &text) const
    {
        return width(face, size, text.constData(), text.size());
    }
    // Vertical metrics in millimetres (those of Arial and its kin).
    static double ascent(Face face, double size);
    static double descent(Face face, double size);
    static double lineHeight(Face face, double size)
    {
        return ascent(face, size) + descent(face, size);
    }

    // Breaks a WinAnsi text into lines no wider than `maxWidth` mm: at
    // spaces, inside a word only when the word alone is too wide (after a
    // slash, comma or semicolon where it has one, so that a list of codes
    // keeps its codes whole), and at every line feed. Appends (offset, length) pairs; trailing
    // spaces of a broken line are left out.
    void wrap(Face face, double size, const QByteArray &text, double maxWidth,
              std::vector<std::pair<int, int>> &lines) const;

    // WinAnsi conversions. Characters that the encoding lacks become '?'
    // and are counted in *lost; tabs become spaces, other control
    // characters except line feeds are dropped.
    static QByteArray toWinAnsi(const QString &text, int *lost = nullptr);
    static QChar fromWinAnsi(unsigned char c);
    static QString fromWinAnsi(const char *text, int length);

private:
    TextMetrics();
    std::array<std::array<std::uint16_t, 256>, FaceCount> m_widths {};
};

} // namespace r120::report
