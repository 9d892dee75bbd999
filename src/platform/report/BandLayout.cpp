/*
 * Turns a band into display items with positions in millimetres. prepare() resolves and measures
 * texts, assigns objects to the sub-reports they lie below, shifts them past grown neighbours and
 * emits them into a PreparedBand. Objects at the band's top are placed from its top edge, those
 * below a sub-report from that sub-report's end, since its printed length is not known here.
 * Fonts, formats and image indexes go through cache entries of the LayoutContext, while m_entries
 * and m_lines are scratch buffers, so one BandLayout handles one band at a time.
 */
#include "platform/report/BandLayout_p.h"

#include "platform/report/Band.h"
#include "platform/report/BodyRun_p.h"
#include "platform/report/CalcText.h"
#include "platform/report/DataText.h"
#include "platform/report/Image.h"
#include "platform/report/Label.h"
#include "platform/report/LayoutContext_p.h"
#include "platform/report/Line.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SystemVariable.h"

#include <algorithm>
#include <cmath>

namespace r120::report {

namespace {

// Slack in millimetres for comparing edges: after rounding to float, an object designed to start
// exactly where another ends may come out a hair above it.
constexpr float eps = 0.001f;

// An unset colour becomes 0, fully transparent, because rgba() of an invalid QColor is opaque
// black; emitText() skips a background by its zero alpha.
QRgb rgbaOf(const QColor &c)
{
    return c.isValid() ? c.rgba() : 0;
}

bool isText(const ReportObject &o)
{
    switch (o.kind()) {
    case ReportObject::Kind::Label:
    case ReportObject::Kind::DataText:
    case ReportObject::Kind::CalcText:
    case ReportObject::Kind::SystemVariable:
        return true;
    default:
        return false;
    }
}

bool stretchesWithBand(const ReportObject &o)
{
    if (o.kind() == ReportObject::Kind::Shape)
        return static_cast<const Shape &>(o).stretchesWithBand();
    if (o.kind() == ReportObject::Kind::Line) {
        const auto &l = static_cast<const Line &>(o);
        return l.stretchesWithBand() && l.isVertical();
    }
    return false;
}

} // namespace

// prepare() may refill the same PreparedBand, so a field left out here could carry the last band's
// value into the next.
void PreparedBand::clear()
{
    band = nullptr;
    items.clear();
    height = 0;
    clipped = false;
    stretchItems.clear();
    stretchGaps.clear();
    segments.clear();
    tail = 0;
}

// Gives the room to keep below a stretching item, by its index in `items`; an index that is not
// listed gives 0.
float PreparedBand::stretchGap(int item) const
{
    Q_ASSERT(stretchItems.size() == stretchGaps.size());
    for (size_t i = 0; i < stretchItems.size(); ++i) {
        if (stretchItems[i] == item)
            return stretchGaps[i];
    }
    return 0;
}

BandLayout::BandLayout(LayoutContext &context)
    : m_ctx(context)
{
}

// Lays out one band into `out`; false means the band is hidden and `out` holds just the band
// pointer. Heights and segments must both be known before shifts, because growth pushes down
// objects of the same segment alone. `run` may be null, and texts then have no body pipeline or
// calculated values.
bool BandLayout::prepare(Band &band, BodyRun *run, PreparedBand &out)
{
    out.clear();
    out.band = &band;
    if (band.beforePrint())
        band.beforePrint()(band);
    if (!band.isVisible())
        return false;

    const bool pageBand
        = band.type() == Band::Type::PageHeader || band.type() == Band::Type::PageFooter;
    m_entries.clear();
    std::vector<int> subs;
    for (const auto &o : band.objects()) {
        if (!o->isVisible())
            continue;
        Entry e {o.get(), QString(), static_cast<float>(o->height()), 0.0f, -1};
        if (isText(*o)) {
            const auto &t = static_cast<const TextObject &>(*o);
            bool pageText = false;
            e.text = resolveText(t, run, pageText);
            // A page-dependent text is still empty here, so it keeps its design height. max() lets
            // a text grow but not shrink.
            if (!pageText && t.stretches())
                e.height = std::max(e.height, measure(t, e.text));
        } else if (o->kind() == ReportObject::Kind::SubReport) {
            if (pageBand) {
                m_ctx.problem(
                    o->name(),
                    QStringLiteral("sub-reports do not print in page headers and footers"));
                continue;
            }
            subs.push_back(static_cast<int>(m_entries.size()));
        }
        m_entries.push_back(std::move(e));
    }
    std::stable_sort(subs.begin(), subs.end(), [this](int a, int b) {
        return m_entries[static_cast<size_t>(a)].object->top()
            < m_entries[static_cast<size_t>(b)].object->top();
    });

    // Objects wholly below a sub-report's box go with that sub-report's end;
    // a sub-report below another follows it.
    std::vector<int> subSegment(m_entries.size(), -1); // shift group of a sub-report
    // The nearest sub-report above wins. With sub-report bottoms at 20 and 50, an object with top
    // 60 gets segment 1, one at 30 gets segment 0 and one at 10 stays at -1. Equal bottoms go to
    // the earlier entry of `subs`.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        int seg = -1;
        float best = -1;
        for (size_t k = 0; k < subs.size(); ++k) {
            const Entry &s = m_entries[static_cast<size_t>(subs[k])];
            if (&s == &e)
                continue;
            const float b = static_cast<float>(s.object->bottom());
            if (b <= e.object->top() + eps && b > best) {
                best = b;
                seg = static_cast<int>(k);
            }
        }
        // A sub-report's own `segment` stays -1, which is why the emitting loops below test the
        // kind as well.
        if (e.object->kind() == ReportObject::Kind::SubReport)
            subSegment[i] = seg;
        else
            e.segment = seg;
    }

    // Growth: an object moves down by the growth of the objects of its
    // segment that end above it.
    std::vector<int> order(m_entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Visiting by top means that p.shift is already final when an object further down reads it.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_entries[static_cast<size_t>(a)].object->top()
            < m_entries[static_cast<size_t>(b)].object->top();
    });
    auto groupOf = [&](int i) {
        const Entry &e = m_entries[static_cast<size_t>(i)];
        return e.object->kind() == ReportObject::Kind::SubReport
            ? subSegment[static_cast<size_t>(i)]
            : e.segment;
    };
    for (size_t a = 0; a < order.size(); ++a) {
        Entry &e = m_entries[static_cast<size_t>(order[a])];
        const int g = groupOf(order[a]);
        // Growth adds up down a chain, while side by side the largest counts. A text at 0 to 5
        // that grows to 12 moves one at 5 to 10 by 7; if that one grows by 3, an object at 10
        // moves by max(0 + 7, 7 + 3) = 10.
        float shift = 0;
        for (size_t b = 0; b < a; ++b) {
            const Entry &p = m_entries[static_cast<size_t>(order[b])];
            if (p.object->kind() == ReportObject::Kind::SubReport || groupOf(order[b]) != g)
                continue;
            const float growth = p.height - static_cast<float>(p.object->height());
            if (growth > 0 && p.object->bottom() <= e.object->top() + eps)
                shift = std::max(shift, p.shift + growth);
        }
        e.shift = shift;
    }

    // Objects at the band's top, in the order they were added.
    float growth = 0;
    for (const Entry &e : m_entries) {
        if (e.segment != -1 || e.object->kind() == ReportObject::Kind::SubReport)
            continue;
        // How far the object's bottom has moved from its design place. The largest move is added
        // to the whole band, so the room designed below is kept: a 20 mm band whose 5 mm text
        // needs 9 becomes 24 mm high.
        growth = std::max(growth, e.shift + e.height - static_cast<float>(e.object->height()));
        const bool stretch = stretchesWithBand(*e.object);
        emitObject(e, e.shift, run, out.items, stretch ? &out.stretchItems : nullptr);
        if (stretch)
            out.stretchGaps.push_back(
                std::max(0.0f, static_cast<float>(band.height() - e.object->bottom())));
    }
    Q_ASSERT(out.stretchItems.size() == out.stretchGaps.size());
    out.height = static_cast<float>(band.height()) + growth;
    // A fixed band falls back to its design height and is marked clipped; its items keep their
    // full heights.
    if (!band.grows() && out.height > band.height() + eps) {
        out.clipped = true;
        out.height = static_cast<float>(band.height());
    }

    for (size_t k = 0; k < subs.size(); ++k) {
        const Entry &s = m_entries[static_cast<size_t>(subs[k])];
        PreparedBand::Segment seg;
        seg.sub = static_cast<SubReport *>(s.object);
        const int prev = subSegment[static_cast<size_t>(subs[k])];
        seg.belowPrevious = prev >= 0;
        // Below another sub-report this is the designed gap between the two: bottom 50 and top 60
        // give 10, plus the shift.
        seg.top = seg.belowPrevious
            ? static_cast<float>(s.object->top()
                                 - m_entries[static_cast<size_t>(subs[static_cast<size_t>(prev)])]
                                       .object->bottom())
                + s.shift
            : static_cast<float>(s.object->top()) + s.shift;
        seg.boxBottom = static_cast<float>(s.object->bottom());
        for (const Entry &e : m_entries) {
            if (e.segment != static_cast<int>(k)
                || e.object->kind() == ReportObject::Kind::SubReport)
                continue;
            // Moves the origin to the sub-report's design bottom. With boxBottom 50, an unshifted
            // object at 55 of height 5 lands at y 5 and makes belowExtent 10.
            const float dy = e.shift - seg.boxBottom;
            emitObject(e, dy, run, seg.below, nullptr);
            seg.belowExtent
                = std::max(seg.belowExtent, static_cast<float>(e.object->top()) + dy + e.height);
        }
        out.segments.push_back(std::move(seg));
    }
    // With sub-reports the band's final bottom is still open, so stretching items stay as emitted
    // and their gaps are kept. The tail is the design room under the lowest box: 20 for a 100 mm
    // band whose lowest box ends at 80.
    if (!out.segments.empty()) {
        float lowest = 0;
        for (const auto &seg : out.segments)
            lowest = std::max(lowest, seg.boxBottom);
        out.tail = std::max(0.0f, static_cast<float>(band.height()) - lowest);
    } else {
        // Stretching shapes and rules reach the band's final bottom now,
        // less the room their design leaves below them.
        for (size_t i = 0; i < out.stretchItems.size(); ++i) {
            DisplayItem &it = out.items.items()[static_cast<size_t>(out.stretchItems[i])];
            const float bottom = out.height - out.stretchGaps[i];
            // A line item holds the y of its end point in `h`, other items their height. max()
            // stops an item from turning upside down when the bottom lies above its start.
            if (it.type == DisplayItem::Type::Line)
                it.h = std::max(it.y, bottom);
            else
                it.h = std::max(0.0f, bottom - it.y);
        }
    }
    return true;
}

// Gives the text to print, or an empty string where there is no pipeline, field or valid row, or a
// zero is to be blanked. `pageText` is set for a variable that depends on the page, so that
// prepare() does not measure it.
QString BandLayout::resolveText(const TextObject &t, BodyRun *run, bool &pageText)
{
    ObjectCache &c = m_ctx.cache(t);
    // The display format may change between two prints of the band, so the parsed one is rebuilt
    // when its pattern differs from the cached pattern.
    if (!c.formatReady || c.formatPattern != t.displayFormat()) {
        c.format = DisplayFormat(t.displayFormat());
        c.formatPattern = t.displayFormat();
        c.formatReady = true;
    }
    const FormatSettings &settings = m_ctx.settings();
    switch (t.kind()) {
    case ReportObject::Kind::Label:
        return static_cast<const Label &>(t).caption();
    case ReportObject::Kind::DataText: {
        const auto &d = static_cast<const DataText &>(t);
        // The object's own pipeline wins over the body's. Past the null check, an object without
        // its own is certain to have a `run`, which the row lookup below dereferences.
        Pipeline *p = d.pipeline() ? d.pipeline() : (run ? run->pipeline() : nullptr);
        if (!p) {
            m_ctx.problem(
                t.name(),
                QStringLiteral("there is no pipeline to read field '%1' from").arg(d.field()));
            return QString();
        }
        const int field = m_ctx.fieldIndex(t, c, *p, d.field());
        if (field < 0)
            return QString();
        const int row = d.pipeline() ? p->currentRow() : run->row();
        if (row < 0 || row >= p->rowCount())
            return QString();
        const db::Value &v = p->value(row, field);
        if (t.blankWhenZero() && v.isNumeric() && v.toDouble() == 0)
            return QString();
        QString error;
        QString text = c.format.format(v, settings, &error);
        if (!error.isEmpty())
            m_ctx.problem(t.name(), error);
        return text;
    }
    case ReportObject::Kind::CalcText: {
        const double v = run ? run->calcValue(static_cast<const CalcText &>(t)) : 0.0;
        if (t.blankWhenZero() && v == 0)
            return QString();
        if (!c.format.isEmpty() && !c.format.numberError().isEmpty())
            m_ctx.problem(t.name(), c.format.numberError());
        return c.format.formatNumber(v, settings);
    }
    case ReportObject::Kind::SystemVariable: {
        const auto &s = static_cast<const SystemVariable &>(t);
        if (s.dependsOnPage()) {
            pageText = true;
            return QString();
        }
        // Without a format of its own the variable takes a pattern by kind. That pattern is not
        // the one parsed into c.format, so a DisplayFormat is built for it here.
        QString pattern = t.displayFormat();
        if (pattern.isEmpty()) {
            switch (s.variable()) {
            case SystemVariable::Variable::PrintDate:
                pattern = settings.shortDateFormat;
                break;
            case SystemVariable::Variable::PrintTime:
                pattern = settings.longTimeFormat;
                break;
            default:
                pattern = QStringLiteral("dd/mm/yyyy hh:nn");
                break;
            }
        } else if (!c.format.dateTimeError().isEmpty()) {
            m_ctx.problem(t.name(), c.format.dateTimeError());
        }
        return DisplayFormat(pattern).formatDateTime(m_ctx.document().printDateTime(), settings);
    }
    default:
        return QString();
    }
}

// Height the text needs, as number of lines times line height. It must wrap the same way as
// emitText(), or the height set aside would not match the lines drawn.
float BandLayout::measure(const TextObject &t, const QString &text)
{
    ObjectCache &c = m_ctx.cache(t);
    // Called for its effect on the cache entry, whose face is read below; the index is not needed.
    m_ctx.fontIndex(t, c);
    const QByteArray bytes = TextMetrics::toWinAnsi(text);
    m_lines.clear();
    TextMetrics::instance().wrap(c.face, t.font().size, bytes, t.wordWrap() ? t.width() : 1e9,
                                 m_lines);
    return static_cast<float>(m_lines.size() * TextMetrics::lineHeight(c.face, t.font().size));
}

// Adds the object's items to `out`, moved down by `dy`. `stretch`, when given, receives the index
// of a shape or line item.
void BandLayout::emitObject(const Entry &e, float dy, BodyRun *, DisplayList &out,
                            std::vector<int> *stretch)
{
    const ReportObject &o = *e.object;
    const float x = static_cast<float>(o.left());
    const float y = static_cast<float>(o.top()) + dy;
    const float w = static_cast<float>(o.width());
    switch (o.kind()) {
    case ReportObject::Kind::Label:
    case ReportObject::Kind::DataText:
    case ReportObject::Kind::CalcText:
        emitText(static_cast<const TextObject &>(o), e.text, x, y, e.height, out);
        break;
    case ReportObject::Kind::SystemVariable:
        if (static_cast<const SystemVariable &>(o).dependsOnPage())
            emitPageText(static_cast<const TextObject &>(o), x, y, e.height, out);
        else
            emitText(static_cast<const TextObject &>(o), e.text, x, y, e.height, out);
        break;
    case ReportObject::Kind::Shape: {
        const auto &s = static_cast<const Shape &>(o);
        const QRgb fill = rgbaOf(s.fillColor());
        const QRgb pen = s.penWidth() > 0 ? rgbaOf(s.penColor()) : 0;
        // Taken before the add, so the size is the index of the item about to be appended.
        if (stretch)
            stretch->push_back(out.size());
        out.addRect(x, y, w, e.height, fill, pen, static_cast<float>(s.penWidth()));
        break;
    }
    case ReportObject::Kind::Line: {
        const auto &l = static_cast<const Line &>(o);
        const QRgb color = rgbaOf(l.color());
        const float h = e.height;
        if (stretch)
            stretch->push_back(out.size());
        const float weight = static_cast<float>(l.weight());
        switch (l.position()) {
        case Line::Position::Top:
            out.addLine(x, y, x + w, y, color, weight);
            break;
        case Line::Position::Bottom:
            out.addLine(x, y + h, x + w, y + h, color, weight);
            break;
        case Line::Position::Left:
            out.addLine(x, y, x, y + h, color, weight);
            break;
        case Line::Position::Right:
            out.addLine(x + w, y, x + w, y + h, color, weight);
            break;
        }
        break;
    }
    case ReportObject::Kind::Image: {
        const auto &img = static_cast<const Image &>(o);
        if (img.isEmpty())
            break;
        ObjectCache &c = m_ctx.cache(o);
        const int index = m_ctx.imageIndex(img, c);
        const float h = e.height;
        if (index < 0) {
            const QRgb gray = qRgb(128, 128, 128);
            out.addRect(x, y, w, h, 0, gray, 0.5f);
            out.addLine(x, y, x + w, y + h, gray, 0.5f);
            out.addLine(x, y + h, x + w, y, gray, 0.5f);
            break;
        }
        const QImage &q = m_ctx.document().images()[static_cast<size_t>(index)];
        float dw = w;
        float dh = h;
        int clip = -1;
        if (img.stretches()) {
            if (img.keepsAspectRatio() && q.width() > 0 && q.height() > 0) {
                // The smaller ratio makes both sides fit: 200 by 100 pixels in a box of 40 by 30
                // give min(0.2, 0.3) = 0.2 and print at 40 by 20.
                const float scale = std::min(w / q.width(), h / q.height());
                dw = q.width() * scale;
                dh = q.height() * scale;
            }
        } else {
            // A picture with no resolution counts as 96 dots per inch, so 192 pixels print 50.8 mm
            // wide. Where this natural size overruns the box, it is clipped.
            const double dpmx = q.dotsPerMeterX() > 0 ? q.dotsPerMeterX() : 96 / 0.0254;
            const double dpmy = q.dotsPerMeterY() > 0 ? q.dotsPerMeterY() : 96 / 0.0254;
            dw = static_cast<float>(q.width() / dpmx * 1000.0);
            dh = static_cast<float>(q.height() / dpmy * 1000.0);
            if (dw > w + eps || dh > h + eps)
                clip = out.addClip(QRectF(x, y, w, h));
        }
        // Centring a picture larger than the box gives a negative offset, so the clip cuts
        // opposite sides equally.
        const float ix = img.isCentered() ? x + (w - dw) / 2 : x;
        const float iy = img.isCentered() ? y + (h - dh) / 2 : y;
        out.addImage(ix, iy, dw, dh, index, clip);
        break;
    }
    case ReportObject::Kind::SubReport:
        break;
    }
}

void BandLayout::emitText(const TextObject &t, const QString &text, float x, float y, float h,
                          DisplayList &out)
{
    ObjectCache &c = m_ctx.cache(t);
    int font = m_ctx.fontIndex(t, c);
    const TextMetrics::Face face = c.face;
    double size = t.font().size;
    const float w = static_cast<float>(t.width());
    const Frame &frame = t.frame();
    const bool framed = frame.isVisible();
    const bool box = framed && frame.sides == Frame::All;
    const QRgb back = rgbaOf(t.backgroundColor());
    if (qAlpha(back) > 0 || box)
        out.addRect(x, y, w, h, back, box ? rgbaOf(frame.color) : 0,
                    static_cast<float>(frame.width));

    if (!text.isEmpty()) {
        int lost = 0;
        QByteArray bytes = TextMetrics::toWinAnsi(text, &lost);
        if (lost)
            m_ctx.problem(
                t.name(),
                QStringLiteral("characters that the PDF fonts lack print as '?' (first in \"%1\")")
                    .arg(text),
                QStringLiteral("encoding"));
        const TextMetrics &metrics = TextMetrics::instance();
        m_lines.clear();
        if (t.wordWrap())
            metrics.wrap(face, size, bytes, w, m_lines);
        else if (bytes.contains('\n'))
            metrics.wrap(face, size, bytes, 1e9, m_lines);
        else {
            // fitToWidth() may change `size` and cut `bytes`, so the line length and the line
            // metrics below must be taken after it.
            if (t.shrinkFloor() > 0)
                font = fitToWidth(t, face, bytes, size);
            m_lines.emplace_back(0, bytes.size());
        }
        const float lh = static_cast<float>(TextMetrics::lineHeight(face, size));
        const float asc = static_cast<float>(TextMetrics::ascent(face, size));
        const float content = lh * static_cast<float>(m_lines.size());
        float top = y;
        // Text taller than its box starts above it here: three 4 mm lines centred in 10 mm start 1
        // mm above the box, and the clip cuts both ends.
        if (t.verticalAlignment() == VAlign::Middle)
            top = y + (h - content) / 2;
        else if (t.verticalAlignment() == VAlign::Bottom)
            top = y + h - content;
        int clip = -1;
        const bool tall = content > h + 0.01f;
        const QRgb color = rgbaOf(t.textColor());
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const char *s = bytes.constData() + m_lines[i].first;
            const int n = m_lines[i].second;
            if (n == 0)
                continue;
            const float lw = static_cast<float>(metrics.width(face, size, s, n));
            float lx = x;
            if (t.alignment() == HAlign::Right)
                lx = x + w - lw;
            else if (t.alignment() == HAlign::Center)
                lx = x + (w - lw) / 2;
            // One clip is shared by the lines from the first that overruns onward, so text that
            // fits adds none.
            if (clip < 0 && (tall || lw > w + 0.01f))
                clip = out.addClip(QRectF(x, y, w, h));
            out.addText(lx, top + asc + lh * static_cast<float>(i), lw, t.alignment(), s, n,
                        static_cast<std::uint16_t>(font), color, clip);
        }
    }

    if (framed && !box) {
        const QRgb fc = rgbaOf(frame.color);
        const float fw = static_cast<float>(frame.width);
        if (frame.sides & Frame::Left)
            out.addLine(x, y, x, y + h, fc, fw);
        if (frame.sides & Frame::Top)
            out.addLine(x, y, x + w, y, fc, fw);
        if (frame.sides & Frame::Right)
            out.addLine(x + w, y, x + w, y + h, fc, fw);
        if (frame.sides & Frame::Bottom)
            out.addLine(x, y + h, x + w, y + h, fc, fw);
    }
}

// Shrinks one line towards the floor until it fits the width, and returns the index of the font to
// use. `size` and `bytes` change in place. The floor must be above 0, which emitText() checks.
int BandLayout::fitToWidth(const TextObject &t, TextMetrics::Face face, QByteArray &bytes,
                           double &size)
{
    const TextMetrics &metrics = TextMetrics::instance();
    const double box = t.width() + 0.01;
    const double natural = metrics.width(face, size, bytes);
    const int designed = m_ctx.cache(t).fontIndex;
    if (natural <= box)
        return designed;
    const double floor = std::min(t.shrinkFloor(), size);
    // Widths grow with the size: the largest half point that fits, or the
    // floor.
    double fitted = std::floor(size * box / natural * 2) / 2;
    // The estimate takes width as proportional to size: 10 points, 36 mm wide in a box of 30, give
    // 8.33 and so 8. The loop steps down further where the measured width is still over.
    while (fitted > floor && metrics.width(face, fitted, bytes) > box)
        fitted -= 0.5;
    // With a floor of 9, the 8 of that example goes back up to 9 and the line is cut instead.
    fitted = std::max(fitted, floor);
    if (metrics.width(face, fitted, bytes) > box) {
        // Still too wide at the floor: the longest start that leaves room
        // for the ellipsis (0x85 in WinAnsi), without its trailing spaces.
        const char ellipsis = '\x85';
        const double room = box - metrics.width(face, fitted, &ellipsis, 1);
        // At least one character gives way to the ellipsis; if no start fits, n ends at 0 and the
        // ellipsis stands alone.
        int n = bytes.size() - 1;
        while (n > 0 && metrics.width(face, fitted, bytes.constData(), n) > room)
            --n;
        while (n > 0 && bytes.at(n - 1) == ' ')
            --n;
        bytes.truncate(n);
        bytes.append(ellipsis);
    }
    Q_ASSERT(fitted > 0 && fitted <= size);
    if (fitted == size)
        return designed;
    size = fitted;
    Font shrunk = t.font();
    shrunk.size = fitted;
    return m_ctx.document().fontIndex(shrunk);
}

// Places a text whose value depends on its page, so the item carries the variable and a format
// index instead of characters. The top is worked out for one line, and the box width goes along
// because the text's own width is unknown here.
void BandLayout::emitPageText(const TextObject &t, float x, float y, float h, DisplayList &out)
{
    ObjectCache &c = m_ctx.cache(t);
    const int font = m_ctx.fontIndex(t, c);
    // The format index is looked up once and kept; -1 means no format, as distinct from `unset`.
    if (c.pageFormat == ObjectCache::unset)
        c.pageFormat
            = t.displayFormat().isEmpty() ? -1 : m_ctx.document().formatIndex(t.displayFormat());
    const float w = static_cast<float>(t.width());
    const Frame &frame = t.frame();
    const bool box = frame.isVisible() && frame.sides == Frame::All;
    const QRgb back = rgbaOf(t.backgroundColor());
    if (qAlpha(back) > 0 || box)
        out.addRect(x, y, w, h, back, box ? rgbaOf(frame.color) : 0,
                    static_cast<float>(frame.width));
    const double size = t.font().size;
    const float lh = static_cast<float>(TextMetrics::lineHeight(c.face, size));
    const float asc = static_cast<float>(TextMetrics::ascent(c.face, size));
    float top = y;
    if (t.verticalAlignment() == VAlign::Middle)
        top = y + (h - lh) / 2;
    else if (t.verticalAlignment() == VAlign::Bottom)
        top = y + h - lh;
    out.addPageText(x, top + asc, w, t.alignment(),
                    static_cast<int>(static_cast<const SystemVariable &>(t).variable()),
                    c.pageFormat, static_cast<std::uint16_t>(font), rgbaOf(t.textColor()));
}

} // namespace r120::report
