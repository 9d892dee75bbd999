#pragma once

// The PDF writer's parts, private to PdfDevice.cpp (the document: pages,
// fonts, images, outline) and PdfPageStream.cpp (each page's content
// stream).

#include "platform/report/Document.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <hpdf.h>

namespace r120::report::pdf {

struct HpdfDocDeleter
{
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using HpdfDocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HpdfDocDeleter>;

struct HpdfError
{
    HPDF_STATUS code = 0;
    HPDF_STATUS detail = 0;
};

constexpr double ptPerMm = units::ptPerInch / units::mmPerInch;

// Content stream text, built with integer arithmetic: coordinates are kept
// in hundredths of a point, so relative text moves never drift.
class StreamBuffer
{
public:
    void clear() { m_buf.clear(); }
    const std::string &data() const { return m_buf; }
    void reserve(size_t n) { m_buf.reserve(n); }

    void raw(const char *s) { m_buf.append(s); }
    void raw(const char *s, size_t n) { m_buf.append(s, n); }
    void ch(char c) { m_buf.push_back(c); }

    // A number given in hundredths, printed with up to two decimals.
    void centi(long long n)
    {
        char tmp[24];
        int len = 0;
        const bool neg = n < 0;
        if (neg)
            n = -n;
        const long long ip = n / 100;
        const int fp = static_cast<int>(n % 100);
        long long v = ip;
        do {
            tmp[len++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (neg)
            m_buf.push_back('-');
        while (len)
            m_buf.push_back(tmp[--len]);
        if (fp) {
            m_buf.push_back('.');
            m_buf.push_back(static_cast<char>('0' + fp / 10));
            if (fp % 10)
                m_buf.push_back(static_cast<char>('0' + fp % 10));
        }
        m_buf.push_back(' ');
    }
    void num(double v) { centi(std::llround(v * 100.0)); }

    void color(QRgb c)
    {
        // Components with three decimals: 0, 1 or 0.xyz.
        for (int comp : {qRed(c), qGreen(c), qBlue(c)}) {
            const int milli = (comp * 1000 + 127) / 255;
            if (milli == 0) {
                m_buf.append("0 ");
            } else if (milli >= 1000) {
                m_buf.append("1 ");
            } else {
                char tmp[6] = {'.',
                               static_cast<char>('0' + milli / 100),
                               static_cast<char>('0' + milli / 10 % 10),
                               static_cast<char>('0' + milli % 10),
                               ' ',
                               0};
                int end = 3;
                while (end > 1 && tmp[end] == '0')
                    --end;
                m_buf.push_back('0');
                m_buf.append(tmp, static_cast<size_t>(end + 1));
                m_buf.push_back(' ');
            }
        }
    }

    void string(const char *s, int n)
    {
        m_buf.push_back('(');
        for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '(' || c == ')' || c == '\\') {
                m_buf.push_back('\\');
                m_buf.push_back(static_cast<char>(c));
            } else if (c < 32) {
                char tmp[5] = {'\\', static_cast<char>('0' + (c >> 6)),
                               static_cast<char>('0' + ((c >> 3) & 7)),
                               static_cast<char>('0' + (c & 7)), 0};
                m_buf.append(tmp, 4);
            } else {
                m_buf.push_back(static_cast<char>(c));
            }
        }
        m_buf.push_back(')');
    }

private:
    std::string m_buf;
};

// Writes a document through libharu: pages, fonts, images, the outline.
class Writer
{
public:
    // An empty PDF document, all its streams compressed. With `releasing`
    // (the same document), each page's drawing is dropped once written.
    explicit Writer(const Document &doc, Document *releasing = nullptr);
    // Adds the document's pages from `first` to `last` (-1: the last one),
    // its title and its outline.
    void build(int first, int last);
    // The finished file, after build(). Throws when libharu fails.
    QByteArray save();
    // Writes the finished file to `fileName`, after build(). Throws, naming
    // the file, when it cannot be written.
    void saveTo(const QString &fileName);

    // For the page streams.
    const Document &document() const { return m_doc; }
    // The one way a failure of libharu ends the writing: throws, saying what
    // was being done, when libharu reported an error since the document
    // began or `status` (what the call just made returned) is a failure. A
    // failed call that libharu's error handler did not report counts as a
    // file error.
    void check(QStringView what, HPDF_STATUS status = HPDF_OK);
    // The document's standard font of the face, added at its first use.
    HPDF_Font font(TextMetrics::Face face);
    // The document's image of the index, added at its first use; null when
    // there is no such image.
    HPDF_Image image(int index);

private:
    // Writes the document's page `index` as the content of `page`, which
    // libharu has just added with the page's size.
    void writePage(int index, HPDF_Page page);
    // Bookmarks for the outline entries on the written pages (`pages`
    // holds the document's pages from `first` on); an entry whose parent
    // was left out is left out too.
    void addOutline(const std::vector<HPDF_Page> &pages, int first);

    const Document &m_doc;
    Document *const m_releasing;
    HpdfError m_error;
    HpdfDocPtr m_pdf;
    std::array<HPDF_Font, TextMetrics::FaceCount> m_fonts {};
    std::vector<HPDF_Image> m_images;
    StreamBuffer m_buf;
};

// The content stream of one page, written item by item from its display
// list into a StreamBuffer. Coordinates are written relative to the top of
// the band they belong to (moved there with "cm"), so that the rows of a
// list are written alike and compress to little. The graphics state as
// written so far (colours, line width, the text font) is remembered so that
// nothing is set twice; it is saved and restored around clips. Text objects
// stay open across consecutive texts; underlines and strike-outs are drawn
// when a text object ends. The page's fonts and images are named in its
// resources as they are first used.
class PageStream
{
public:
    // Starts the page's stream in `buf` (cleared).
    PageStream(Writer &writer, HPDF_Page page, int index, StreamBuffer &buf);

    // The items from here on belong to a band whose top is `topMm` down the
    // page: moves the origin there when it is not already.
    void moveOrigin(float topMm);
    // Clips the items from here on to the display list's clip rectangle
    // `wanted`, or to nothing when -1.
    void setClip(int wanted);

    // One method per kind of item; items drawn in a fully transparent
    // colour (or with no line) write nothing.
    void text(const DisplayItem &item);
    void pageText(const DisplayItem &item); // a page number, page count or "page N of M"
    void shape(const DisplayItem &item); // a rectangle, filled, stroked or both
    void line(const DisplayItem &item);
    void image(const DisplayItem &item);

    // Ends the open clip and text object: the stream is complete.
    void finish();

private:
    struct State
    {
        long long fill = -1;
        long long stroke = -1;
        long long width = -1;
        int font = -1;
    };
    struct Decoration
    {
        long long x1, x2, y, width;
        QRgb color;
    };

    // Millimetres from the page's left and top to hundredths of a point: from
    // the left, from the bottom, and from the bottom relative to the origin.
    static long long x(double mm) { return std::llround(mm * ptPerMm * 100.0); }
    long long absY(double mm) const { return std::llround((m_pageHeight - mm) * ptPerMm * 100.0); }
    long long y(double mm) const { return absY(mm) - m_origin; }

    // Sets the fill (and text) colour, or the stroke colour and line width,
    // unless the state already has them.
    void setFill(QRgb color);
    void setStroke(QRgb color, float widthPt);
    // Closes the open text object, if any, and draws the underlines and
    // strike-outs of its texts; paths may follow.
    void endText();
    // Shows `n` WinAnsi bytes with the baseline's left end at the given
    // point, in a text object opened when none is; `widthMm` is the text's
    // width, for its decorations.
    void showText(double xMm, double baselineMm, double widthMm, const char *s, int n,
                  int fontIndex, QRgb color);

    Writer &m_writer;
    const Document &m_doc;
    HPDF_Page m_page;
    int m_index;
    const DisplayList &m_list;
    const double m_pageHeight;
    StreamBuffer &m_b;
    long long m_origin = 0;
    std::array<const char *, TextMetrics::FaceCount> m_fontNames {};
    State m_state;
    State m_saved;
    bool m_inText = false;
    long long m_tx = 0;
    long long m_ty = 0;
    int m_clip = -1;
    std::vector<Decoration> m_decorations;
};

} // namespace r120::report::pdf
