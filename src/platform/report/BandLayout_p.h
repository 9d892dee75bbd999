#pragma once

// Private to the generator: laying out one band instance.

#include "platform/report/DisplayList.h"
#include "platform/report/TextMetrics.h"

#include <QString>
#include <vector>

namespace r120::report {

class Band;
class BodyRun;
class LayoutContext;
class ReportObject;
class SubReport;
class TextObject;

// A band laid out for one row, relative to its top left corner, ready to be
// placed. Objects above and beside its sub-reports are in `items`; each
// sub-report starts a segment whose objects below it wait for the
// sub-report's end.
struct PreparedBand
{
    struct Segment
    {
        SubReport *sub = nullptr;
        float top = 0; // from the band's top, or from the previous segment's end
        bool belowPrevious = false;
        float boxBottom = 0; // design bottom of the sub-report's box
        DisplayList below; // relative to the sub-report's end
        float belowExtent = 0;
    };

    Band *band = nullptr;
    DisplayList items;
    float height = 0; // with the growth of its texts
    bool clipped = false; // contents taller than a band that does not grow
    std::vector<int> stretchItems; // items that stretch to the band's bottom
    // For each of them, the room the design leaves between its bottom and
    // the band's: it stays below it as the band grows.
    std::vector<float> stretchGaps;
    float stretchGap(int item) const;
    std::vector<Segment> segments;
    float tail = 0; // design space below the last sub-report's box

    void clear();
};

class BandLayout
{
public:
    explicit BandLayout(LayoutContext &context);

    // Runs the band's before-print callback, then lays it out with the
    // run's current row and totals. False when the band is hidden.
    bool prepare(Band &band, BodyRun *run, PreparedBand &out);

private:
    struct Entry
    {
        ReportObject *object;
        QString text;
        float height;
        float shift;
        int segment; // -1: with the band's top; otherwise below that segment
    };

    QString resolveText(const TextObject &object, BodyRun *run, bool &pageText);
    float measure(const TextObject &object, const QString &text);
    void emitObject(const Entry &entry, float dy, BodyRun *run, DisplayList &out,
                    std::vector<int> *stretch);
    void emitText(const TextObject &object, const QString &text, float x, float y, float height,
                  DisplayList &out);
    // Shrinks a one-line text wider than the object's box (see
    // TextObject::setShrinkToFit): sets `size`, cuts `bytes` when even the
    // floor is too wide, and returns the document's index of the font to
    // print with.
    int fitToWidth(const TextObject &object, TextMetrics::Face face, QByteArray &bytes,
                   double &size);
    void emitPageText(const TextObject &object, float x, float y, float height, DisplayList &out);

    LayoutContext &m_ctx;
    std::vector<Entry> m_entries;
    std::vector<std::pair<int, int>> m_lines;
};

} // namespace r120::report
