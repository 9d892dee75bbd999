/*
 * Paints a small logo into an array of pixels in memory and then writes those pixels out as the
 * bytes of a BMP file. Canvas holds the picture as 0xRRGGBB values, top row first, and its shapes
 * and text all end in set(), which does the clipping. makeLogoBitmap() paints from back to front,
 * since later shapes cover earlier ones, and only then encodes, turning the rows upside down and
 * splitting each pixel into blue, green and red bytes.
 */
#include "devdb/demo/LogoBitmap_p.h"

#include <QtEndian>
#include <vector>

namespace r120::devdb::detail {

namespace {

// The layout coordinates in makeLogoBitmap() are fixed numbers chosen within this size, so
// changing it means moving them too.
constexpr int Width = 280;
constexpr int Height = 96;

// 5x7 glyphs, one text row per pixel row, '#' set.
const char *glyph(QChar c)
{
    // Lower case shares the capitals' glyphs. An accented letter stays accented in upper case, so
    // it matches no case and ends up blank, like a space.
    switch (c.toUpper().unicode()) {
    case 'A':
        return " ### #   ##   #######   ##   ##   #";
    case 'B':
        return "#### #   ##   ##### #   ##   ##### ";
    case 'C':
        return " ### #   ##    #    #    #   # ### ";
    case 'D':
        return "#### #   ##   ##   ##   ##   ##### ";
    case 'E':
        return "######    #    #### #    #    #####";
    case 'F':
        return "######    #    #### #    #    #    ";
    case 'G':
        return " ### #   ##    # ####   ##   # ####";
    case 'H':
        return "#   ##   ##   #######   ##   ##   #";
    case 'I':
        return " ###   #    #    #    #    #   ### ";
    case 'J':
        return "  ###   #    #    #    ##   # ###  ";
    case 'K':
        return "#   ##  # # #  ##   # #  #  # #   #";
    case 'L':
        return "#    #    #    #    #    #    #####";
    case 'M':
        return "#   ### ### # ##   ##   ##   ##   #";
    case 'N':
        return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O':
        return " ### #   ##   ##   ##   ##   # ### ";
    case 'P':
        return "#### #   ##   ##### #    #    #    ";
    case 'Q':
        return " ### #   ##   ##   ## # ##  #  ## #";
    case 'R':
        return "#### #   ##   ##### # #  #  # #   #";
    case 'S':
        return " #####    #     ###     #    ##### ";
    case 'T':
        return "#####  #    #    #    #    #    #  ";
    case 'U':
        return "#   ##   ##   ##   ##   ##   # ### ";
    case 'V':
        return "#   ##   ##   ##   ##   # # #   #  ";
    case 'W':
        return "#   ##   ##   ##   ## # ### ###   #";
    case 'X':
        return "#   ##   # # #   #   # # #   ##   #";
    case 'Y':
        return "#   ##   # # #   #    #    #    #  ";
    case 'Z':
        return "#####    #   #   #   #   #    #####";
    case '0':
        return " ### #   ##  ### # ###  ##   # ### ";
    case '1':
        return "  #   ##    #    #    #    #   ### ";
    case '2':
        return " ### #   #    #   #   #   #   #####";
    case '3':
        return "#####   #   #     #     ##   # ### ";
    case '4':
        return "   #   ##  # # #  # #####   #    # ";
    case '5':
        return "######    ####     #    ##   # ### ";
    case '6':
        return "  ##  #   #    #### #   ##   # ### ";
    case '7':
        return "#####    #   #   #   #    #    #   ";
    case '8':
        return " ### #   ##   # ### #   ##   # ### ";
    case '9':
        return " ### #   ##   # ####    #   #  ##  ";
    case '-':
        return "          #####                    ";
    default:
        return nullptr; // blank
    }
}

// Pixels are stored row by row, (x, y) at y * Width + x, and start as 0, which is black.
struct Canvas
{
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(Width * Height);

    // Points outside the picture are ignored, so shapes and long texts may run over an edge and
    // are simply cut off; without the test they would write outside the vector or into a
    // neighbouring row.
    void set(int x, int y, std::uint32_t rgb)
    {
        if (x >= 0 && x < Width && y >= 0 && y < Height)
            pixels[static_cast<size_t>(y * Width + x)] = rgb;
    }
    void fill(int x0, int y0, int w, int h, std::uint32_t rgb)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, rgb);
    }
    // Paints the points at most r from the centre, which makes the disc 2r + 1 pixels wide: radius
    // 2 spans 5 pixels.
    void disc(int cx, int cy, int r, std::uint32_t rgb)
    {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r)
                    set(cx + x, cy + y, rgb);
    }
    // Text with its top left corner at (x, y), each font pixel a scale x
    // scale square; returns the width drawn.
    int text(int x, int y, const QString &s, int scale, std::uint32_t rgb)
    {
        // Five font columns plus one empty column between letters: 18 pixels per character at
        // scale 3.
        const int advance = 6 * scale;
        for (int i = 0; i < s.size(); ++i) {
            const char *g = glyph(s.at(i));
            // A blank character has no glyph and draws nothing, but still takes up its advance.
            // Cell (row, col) is character row * 5 + col, so row 1, column 2 is at 7.
            for (int row = 0; g && row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g[row * 5 + col] == '#')
                        fill(x + i * advance + col * scale, y + row * scale, scale, scale, rgb);
        }
        // The gap after the last letter is not counted: three characters at scale 2 give 3 * 12 -
        // 2 = 34.
        return s.size() * advance - scale;
    }
};

// Takes two thirds of each channel separately, so none spills into its neighbour. Multiplying
// before dividing keeps the precision: 255 becomes 170 and 100 becomes 66.
std::uint32_t darker(std::uint32_t rgb)
{
    const std::uint32_t r = ((rgb >> 16) & 0xff) * 2 / 3;
    const std::uint32_t g = ((rgb >> 8) & 0xff) * 2 / 3;
    const std::uint32_t b = (rgb & 0xff) * 2 / 3;
    return (r << 16) | (g << 8) | b;
}

// BMP numbers are little-endian whatever the host's byte order: 24 is written as the bytes 18 00
// in hexadecimal.
void append16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void append32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray makeLogoBitmap(const QString &title, const QString &subtitle, std::uint32_t background,
                          std::uint32_t foreground)
{
    Canvas c;
    const std::uint32_t frame = darker(background);
    c.fill(0, 0, Width, Height, frame);
    // Starting 4 pixels in and 8 smaller each way, this leaves a 4-pixel border of the frame
    // colour.
    c.fill(4, 4, Width - 8, Height - 8, background);
    // Emblem: a ring with a bull's head made of two horns and a muzzle.
    c.disc(46, 48, 34, foreground);
    // The smaller disc covers the middle of the larger one and leaves a ring 6 pixels thick.
    c.disc(46, 48, 28, frame);
    c.fill(26, 34, 40, 6, foreground);
    c.fill(22, 26, 6, 12, foreground);
    c.fill(64, 26, 6, 12, foreground);
    c.disc(46, 52, 12, foreground);
    c.disc(41, 56, 2, frame);
    c.disc(51, 56, 2, frame);

    const int left = 92;
    // A title gets 280 - 92 - 8 = 180 pixels. At 18 per character, 10 characters fit at scale 3;
    // with 11 (198) it drops to scale 2, where 15 fit. Longer titles run on until the canvas cuts
    // them off.
    const int titleScale = title.size() * 18 <= Width - left - 8 ? 3 : 2;
    // Alone, a scale 3 title is 21 pixels high and sits in the middle at 37; with a subtitle it
    // moves up to make room for the line at 58.
    c.text(left, subtitle.isEmpty() ? 37 : 22, title, titleScale, foreground);
    if (!subtitle.isEmpty())
        c.text(left, 58, subtitle, 2, foreground);

    // BITMAPFILEHEADER + BITMAPINFOHEADER, then bottom-up BGR rows padded
    // to four bytes.
    const int rowBytes = (Width * 3 + 3) & ~3;
    // A row is 280 * 3 = 840 bytes, already a multiple of four, so the image takes 80640 bytes and
    // the file 80694 with its 54 header bytes.
    const int imageBytes = rowBytes * Height;
    QByteArray out;
    out.reserve(54 + imageBytes);
    out.append("BM", 2);
    // Readers find header fields by position, so the order and widths of these calls are the
    // format: file size, reserved, offset of the pixels (14 + 40 = 54), then the second header,
    // starting with its own size, 40.
    append32(out, static_cast<quint32>(54 + imageBytes));
    append32(out, 0);
    append32(out, 54);
    append32(out, 40);
    append32(out, Width);
    append32(out, Height);
    append16(out, 1);
    append16(out, 24);
    append32(out, 0);
    append32(out, static_cast<quint32>(imageBytes));
    append32(out, 2835);
    append32(out, 2835);
    append32(out, 0);
    append32(out, 0);
    // A positive height in the header means the bottom row comes first, so the canvas is walked
    // upwards; walking down would show the logo upside down.
    for (int y = Height - 1; y >= 0; --y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint32_t rgb = c.pixels[static_cast<size_t>(y * Width + x)];
            out.append(static_cast<char>(rgb & 0xff));
            out.append(static_cast<char>((rgb >> 8) & 0xff));
            out.append(static_cast<char>((rgb >> 16) & 0xff));
        }
        // Adds nothing at the present width; a width of 281 would need one byte, from 843 to 844.
        out.append(QByteArray(rowBytes - Width * 3, '\0'));
    }
    return out;
}

} // namespace r120::devdb::detail
