/*
 * Turns a report body into a stream of title, group header, detail, group footer and summary
 * events, lays out the band of each and places it on the page. The work is done in turns: fill()
 * prints until the region is full, keeps the band it stopped at in m_pending and returns false,
 * and the next call with a new page's region repeats the headers and goes on from that band. A
 * sub-report inside a band is another BodyRun, one level deeper, filled from within its parent's
 * fill(). Page contents, keep-together units and moved content are shared through the
 * LayoutContext, which holds addresses of units and marks kept here, so these are withdrawn before
 * their memory goes. pageFinished() has to run while the page is still open, between two calls of
 * fill().
 */
#include "platform/report/BodyRun_p.h"

#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/ChildReport.h"
#include "platform/report/Group.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ReportBody.h"
#include "platform/report/SubReport.h"

#include <algorithm>

namespace r120::report {

namespace {

// Slack for comparing summed float positions, so that rounding does not send a band to the next
// page: with a bottom of 700, a band ending at 700.0005 still fits.
constexpr float eps = 0.001f;

} // namespace

BodyRun::BodyRun(LayoutContext &context, ReportBody &body, int depth)
    : m_ctx(context)
    , m_body(body)
    , m_depth(depth)
{
    // A body that is not a ChildReport leaves the columns and the offset at their initial values.
    // placeCell() casts the body to ChildReport without checking, so nothing else may raise
    // m_columns above 1.
    if (auto *child = dynamic_cast<ChildReport *>(&body)) {
        m_columns = child->columnCount();
        m_xOffset = static_cast<float>(child->leftMargin());
    }
    m_headingUnit.untilRow = true;
}

BodyRun::~BodyRun()
{
    // The pending band goes first because it can own a child run, whose own destructor has to
    // withdraw its units from the context too.
    releasePending();
    m_ctx.closeUnit(m_headingUnit);
    for (GroupState &g : m_groups)
        m_ctx.closeUnit(g.unit);
}

// Runs on the first fill(), not in the constructor, so a sub-report's pipeline opens only when its
// place on the page is reached.
void BodyRun::start()
{
    m_started = true;
    m_pipeline = m_body.pipeline();
    // Opened before the field lookups below. Without a pipeline the body still prints, as if it
    // had a single row.
    if (m_pipeline)
        m_pipeline->open();
    const auto &groups = m_body.groups();
    m_groups.clear();
    m_groups.resize(groups.size()); // never resized again: units are tracked by address
    // -1 marks a group without a usable break field. breakLevel() skips it, so its header and
    // footer still print, around all the rows or with an outer group's break.
    m_groupFields.assign(groups.size(), -1);
    m_outlineFields.assign(groups.size(), -1);
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group &group = *groups[g];
        if (!m_pipeline) {
            m_ctx.problem(group.name(), QStringLiteral("the group has no pipeline to break on"));
            continue;
        }
        m_groupFields[g] = m_pipeline->fieldIndex(group.field());
        if (m_groupFields[g] < 0)
            m_ctx.problem(
                group.name(),
                QStringLiteral("group field '%1' is not in pipeline '%2'; the group never breaks")
                    .arg(group.field(), m_pipeline->name()));
        // The outline title comes from the break field unless the group names another one. An
        // index below 0 is kept as it is: addOutlineNode() then falls back to the group's name.
        m_outlineFields[g] = group.outlineField().isEmpty()
            ? m_groupFields[g]
            : m_pipeline->fieldIndex(group.outlineField());
    }

    m_calcs.clear();
    m_calcIndex.clear();
    for (Band *band : m_body.allBands()) {
        for (const auto &o : band->objects()) {
            if (o->kind() != ReportObject::Kind::CalcText)
                continue;
            const auto *calc = static_cast<const CalcText *>(o.get());
            // -1 means the total runs through the whole report, since the reset in
            // preparePending() compares with group numbers from 0 up. A reset group of another
            // report ends up the same way.
            int group = -1;
            if (calc->resetGroup()) {
                group = m_body.groupIndex(calc->resetGroup());
                if (group < 0)
                    m_ctx.problem(calc->name(),
                                  QStringLiteral("its reset group belongs to another report; it "
                                                 "resets with the report"));
            }
            m_calcIndex[calc] = m_calcs.size();
            m_calcs.push_back(CalcState {calc, group});
        }
    }
    m_events.clear();
    m_phase = Phase::Title;
    m_current = -1;
    m_titleSnapshot.clear();
    m_hasTitleSnapshot = false;
}

int BodyRun::rowCount() const
{
    // One row without a pipeline makes a purely static body print its detail band once.
    return m_pipeline ? m_pipeline->rowCount() : 1;
}

// Returns the outermost group whose field differs between the two rows, or the number of groups
// when none does. With groups on region and city, North/A to North/B gives 1, North/B to South/B
// gives 0 although the city is the same, and equal rows give 2. The groups from that level inward
// all end and start again.
int BodyRun::breakLevel(int from, int to) const
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const int f = m_groupFields[g];
        if (f < 0)
            continue;
        if (m_pipeline->value(from, f) != m_pipeline->value(to, f))
            return static_cast<int>(g);
    }
    return static_cast<int>(m_groups.size());
}

// The queue is refilled only once it is empty, so m_current, which preparePending() sets from the
// events it takes, is by then the row of the last detail. Changing m_current elsewhere would
// derail the AfterDetail step.
bool BodyRun::nextEvent(Event &event)
{
    const int groups = static_cast<int>(m_groups.size());
    while (m_events.empty()) {
        switch (m_phase) {
        case Phase::Title:
            m_phase = Phase::FirstRow;
            // A title without rows carries row -1, which tells preparePending() to leave the
            // pipeline's current row alone.
            if (m_body.band(Band::Type::Title))
                m_events.push_back({Event::Title, -1, rowCount() > 0 ? 0 : -1});
            break;
        case Phase::FirstRow:
            if (rowCount() <= 0) {
                m_phase = Phase::Summary;
                break;
            }
            for (int g = 0; g < groups; ++g)
                m_events.push_back({Event::GroupHeader, g, 0});
            m_events.push_back({Event::Detail, -1, 0});
            m_phase = Phase::AfterDetail;
            break;
        case Phase::AfterDetail: {
            const int row = m_current;
            const int next = row + 1;
            const int rows = rowCount();
            // After the last row the level is 0, which closes all groups.
            const int level = next >= rows ? 0 : breakLevel(row, next);
            // Footers go from the innermost group outward and carry the row that ended the group,
            // so they print its values and not those of the next one. For two groups and a break
            // at level 1 between rows 4 and 5, the queue gets footer 1 on row 4, header 1 on row
            // 5, then detail 5.
            for (int g = groups - 1; g >= level; --g)
                m_events.push_back({Event::GroupFooter, g, row});
            if (next >= rows) {
                m_phase = Phase::Summary;
            } else {
                for (int g = level; g < groups; ++g)
                    m_events.push_back({Event::GroupHeader, g, next});
                m_events.push_back({Event::Detail, -1, next});
            }
            break;
        }
        case Phase::Summary:
            m_phase = Phase::Done;
            // The summary is laid out on the last row, or on 0 when there are none; it adds
            // nothing to the totals.
            if (m_body.band(Band::Type::Summary))
                m_events.push_back({Event::Summary, -1, std::max(0, rowCount() - 1)});
            break;
        case Phase::Done:
            return false;
        }
    }
    event = m_events.front();
    m_events.pop_front();
    return true;
}

// Called once for each detail event, before its band is laid out: a total read by calcValue()
// during that layout includes the row, and a row whose band is hidden or absent counts as well.
void BodyRun::accumulate(int row)
{
    for (CalcState &c : m_calcs) {
        const CalcText &calc = *c.calc;
        // Without a field, Count counts rows, nulls or not; other functions have nothing to add
        // and keep their value.
        if (calc.field().isEmpty()) {
            if (calc.function() == CalcText::Function::Count)
                c.value += 1;
            continue;
        }
        if (!m_pipeline)
            continue;
        // The field index is cached and looked up again only if the pipeline changes. The separate
        // "not looked up" value keeps a failed lookup, which is below 0, from being repeated and
        // reported on each row.
        if (c.pipeline != m_pipeline || c.field == CalcState::fieldNotLookedUp) {
            c.pipeline = m_pipeline;
            c.field = m_pipeline->fieldIndex(calc.field());
            if (c.field < 0)
                m_ctx.problem(
                    calc.name(),
                    QStringLiteral("field '%1' is not in pipeline '%2'; the total stays 0")
                        .arg(calc.field(), m_pipeline->name()));
        }
        if (c.field < 0)
            continue;
        const db::Value &v = m_pipeline->value(row, c.field);
        // Nulls are left out of counts as well as sums: the values 5, null and 7 give a Count of 2
        // and a sum of 12, while a Count without a field gives 3.
        if (v.isNull())
            continue;
        if (calc.function() == CalcText::Function::Count) {
            c.value += 1;
        } else {
            bool ok = true;
            const double d = v.toDouble(&ok);
            if (ok)
                c.value += d;
            else
                m_ctx.problem(calc.name(),
                              QStringLiteral(
                                  "field '%1' holds values that are not numbers; they are left out")
                                  .arg(calc.field()));
        }
    }
}

double BodyRun::calcValue(const CalcText &calc) const
{
    // A calculated text that start() did not find in this body's bands reads as 0.
    auto it = m_calcIndex.find(&calc);
    return it == m_calcIndex.end() ? 0.0 : m_calcs[it->second].value;
}

// Estimates from design heights whether the group starting at `row` can stand on one page. Growth
// of texts, sub-reports and the headers and footers of inner groups are not counted. A header of
// 30, a footer of 20 and four details of 15 make 110, to be compared with the room.
bool BodyRun::groupFitsAPage(int group, int row) const
{
    // The region this run filled from its top on this page: what a page
    // offers it when repeated headers stand above, as on the next page.
    const float room = m_regionRoom;
    // With nothing to measure against, the group is taken to fit, so its keep-together setting
    // stays in force.
    if (!m_pipeline || row < 0 || room <= 0)
        return true;
    // The group's rows: up to a change of its field or of an outer group's.
    const int rowCount = m_pipeline->rowCount();
    // `end` is the first row outside the group: for rows 3 to 6 it stops at 7, and end - row gives
    // 4 details. Each row is compared with the group's first one; a group with no field never ends
    // the scan.
    int end = row + 1;
    for (; end < rowCount; ++end) {
        bool same = true;
        for (int g = 0; g <= group && same; ++g) {
            const int f = m_groupFields[static_cast<size_t>(g)];
            same = f < 0 || m_pipeline->value(end, f) == m_pipeline->value(row, f);
        }
        if (!same)
            break;
    }
    const Group &g = *m_body.groups()[static_cast<size_t>(group)];
    double height = (g.header().isVisible() ? g.header().height() : 0)
        + (g.footer().isVisible() ? g.footer().height() : 0);
    if (const Band *detail = m_body.band(Band::Type::Detail); detail && detail->isVisible())
        height += detail->height() * (end - row);
    return height <= room;
}

// Takes events until one needs something on the page, and leaves it in m_pending. Bands that are
// hidden or not there are finished on the spot and the loop goes on. False means that the event
// stream has run out.
bool BodyRun::preparePending()
{
    Q_ASSERT(!m_pending);
    const auto &groups = m_body.groups();
    Event ev;
    while (nextEvent(ev)) {
        // The row, the group state and the totals are brought up to date before prepare(), because
        // the band's callback and texts are evaluated there.
        if (ev.row >= 0) {
            m_current = ev.row;
            if (m_pipeline)
                m_pipeline->setCurrentRow(ev.row);
        }
        Band *band = nullptr;
        bool newPage = false;
        switch (ev.kind) {
        case Event::Title:
            band = m_body.band(Band::Type::Title);
            break;
        case Event::GroupHeader: {
            GroupState &gs = m_groups[static_cast<size_t>(ev.group)];
            const Group &group = *groups[static_cast<size_t>(ev.group)];
            gs.open = true;
            ++gs.instances;
            gs.hasSnapshot = false;
            gs.snapshot.clear();
            gs.outlineNode = -1;
            // A group longer than a whole page would only move to split on
            // the next one: it starts where it is instead.
            gs.unitPending = group.keepsTogether() && groupFitsAPage(ev.group, ev.row);
            // Totals are cleared at the header of the next group, not at the footer: the footer
            // comes earlier in the queue and still has to print the full total.
            for (CalcState &c : m_calcs) {
                if (c.group == ev.group)
                    c.value = 0;
            }
            // The first instance stays where it is, as a break there would separate it from what
            // stands above it. Instances with a hidden header count too.
            newPage = group.startsNewPage() && gs.instances > 1;
            band = &groups[static_cast<size_t>(ev.group)]->header();
            break;
        }
        case Event::Detail:
            accumulate(ev.row);
            band = m_body.band(Band::Type::Detail);
            break;
        case Event::GroupFooter:
            band = &groups[static_cast<size_t>(ev.group)]->footer();
            break;
        case Event::Summary:
            band = m_body.band(Band::Type::Summary);
            break;
        }
        // On the heap because the context is given the addresses of its marks and units, which
        // have to hold while the band waits over several pages.
        auto p = std::make_unique<PendingBand>();
        p->event = ev;
        const bool visible = band && m_ctx.layout().prepare(*band, this, p->prepared);
        if (!visible) {
            // A hidden header still breaks the page its group asks for, so a pending entry without
            // contents carries the break.
            if (newPage) {
                p->state = PendingState::BreakOnly;
                p->newPage = true;
                m_pending = std::move(p);
                return true;
            }
            // `ev` is a local copy here, so bandDone() does not take it for the pending band's own
            // event.
            bandDone(ev);
            continue;
        }
        // Only details without sub-reports go side by side in columns. A detail with sub-reports
        // can run over pages, so it takes the full-width path.
        p->state = ev.kind == Event::Detail && m_columns > 1 && p->prepared.segments.empty()
            ? PendingState::WaitingCell
            : PendingState::Waiting;
        p->newPage = newPage || band->startsNewPage();
        m_pending = std::move(p);
        return true;
    }
    return false;
}

// Returns true when the whole body is printed and false when the region is full; the caller then
// passes the next page's region to the same run. In both cases the placed contents are on the
// list, and region.y tells how far the finished bands reach.
bool BodyRun::fill(Region &region)
{
    Q_ASSERT(m_ctx.pageOpen());
    // A run stops only on a pending band, and goes on with it.
    Q_ASSERT(m_interrupted == (m_pending != nullptr));
    // Taken before any header is repeated, so groupFitsAPage() measures the whole region.
    m_regionRoom = region.bottom - region.y;
    if (!m_started)
        start();
    if (m_interrupted) {
        m_interrupted = false;
        resume(region);
    }
    while (true) {
        if (m_pending) {
            checkPending();
            const float before = region.y;
            const bool done = continuePending(region);
            // The cursor only goes down the page.
            Q_ASSERT(region.y >= before);
            Q_ASSERT(done == (m_pending->state == PendingState::Done));
            if (!done) {
                m_interrupted = true;
                return false;
            }
            // Released before the next band is prepared: preparePending() expects the slot to be
            // empty.
            releasePending();
        }
        if (!preparePending())
            return true;
    }
}

// Starts a continued page: repeated title and group headers first, then content that was moved
// here from the page before, if it belongs to this run. The pending band follows below them.
void BodyRun::resume(Region &r)
{
    Q_ASSERT(m_pending);
    // A row of cells cannot go on across a page, so the next cell opens a new row in the first
    // column.
    m_col = 0;
    const bool owns = m_ctx.ownsStash(this);
    const int groups = static_cast<int>(m_groups.size());
    // Moved content that starts at a group brings that group's header and the inner ones along, so
    // only the groups outside it are repeated. With a stash group of 1, header 0 alone comes from
    // its snapshot; a negative stash group repeats them all.
    const int upTo = owns && m_ctx.stashGroup() >= 0 ? m_ctx.stashGroup() : groups;
    // The moved content begins with the title: it comes back with it.
    const bool titleMoved = owns && m_ctx.stashUnit() && m_ctx.stashUnit()->startsWithTitle;
    Q_ASSERT(!titleMoved || upTo == 0);
    if (m_depth <= m_ctx.skipRepeatsDepth) {
        DisplayList &list = m_ctx.list();
        const int before = list.size();
        const float y0 = r.y;
        const auto &model = m_body.groups();
        // The title heads the rows, not the summary after them.
        const bool title = m_hasTitleSnapshot && !titleMoved
            && !(m_pending && m_pending->event.kind == Event::Summary);
        if (title) {
            list.append(m_titleSnapshot, r.x, r.y);
            r.y += m_titleHeight;
        }
        for (int g = 0; g < upTo; ++g) {
            GroupState &gs = m_groups[static_cast<size_t>(g)];
            if (!gs.open || !gs.hasSnapshot || !model[static_cast<size_t>(g)]->reprintsHeader())
                continue;
            list.append(gs.snapshot, r.x, r.y);
            r.y += gs.snapshotHeight;
        }
        // Repeated headers that leave less than half the page would crowd
        // out the rows they head.
        if (r.y - y0 > (r.bottom - y0) / 2) {
            list.truncate(before);
            r.y = y0;
            if (title)
                m_ctx.problem(m_body.band(Band::Type::Title)->name(),
                              QStringLiteral("the repeated title and group headers take more "
                                             "than half the page; they are not repeated"));
            for (int g = 0; g < upTo; ++g) {
                if (m_groups[static_cast<size_t>(g)].hasSnapshot)
                    m_ctx.problem(model[static_cast<size_t>(g)]->header().name(),
                                  QStringLiteral("the repeated group headers take more than half "
                                                 "the page; they are not repeated"));
            }
        }
        Q_ASSERT(r.y - y0 <= (r.bottom - y0) / 2);
        // r.fresh is left untouched by the repeats. Were it cleared, a band too tall for the room
        // under them would wait for a fresh page on each page in turn, instead of being clipped.
        m_ctx.noteFlow(r.y);
    }
    // The moved content does clear r.fresh: the band after it may still wait for the next page.
    // Child runs resume after this one and are deeper, so the depth set here keeps them from
    // putting repeated headers under the content just inserted.
    if (owns) {
        r.y = m_ctx.insertStash(r.y);
        r.fresh = false;
        m_ctx.skipRepeatsDepth = m_depth;
    }
}

// Opens the keep-together units that begin with this band. It has to run before the band's items
// are added, while r.y and r.fresh still describe the place where the band starts.
void BodyRun::openUnits(const Region &r, PendingBand &p)
{
    Q_ASSERT(p.state == PendingState::Waiting || p.state == PendingState::WaitingCell);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        GroupState &gs = m_groups[g];
        // A pending unit opens with the first band that is really placed: if the group's header is
        // hidden, that is a later band of the group.
        if (gs.unitPending) {
            m_ctx.openUnit(gs.unit, this, static_cast<int>(g), r.y, r.fresh);
            gs.unitPending = false;
        }
    }
    // A band without sub-reports is placed in one piece and needs no unit.
    if (p.prepared.band && p.prepared.band->keepsTogether() && !p.prepared.segments.empty())
        m_ctx.openUnit(p.bandUnit, this, -1, r.y, r.fresh);
    // Consecutive headings share one unit, opened by the first of them; it lasts until bandDone()
    // sees something other than a heading. A title passes group 0, so that resume() repeats no
    // group header above content that contains them all.
    if (isHeading(p.event) && !m_headingUnit.open) {
        // Opened after the group's own unit at the same place: the generator
        // moves the outermost, and either carries the heading.
        const bool title = p.event.kind == Event::Title;
        m_ctx.openUnit(m_headingUnit, this, title ? 0 : p.event.group, r.y, r.fresh, title);
    }
    Q_ASSERT(!isHeading(p.event) || m_headingUnit.open);
}

bool BodyRun::isHeading(const Event &event) const
{
    // A title with no rows after it has nothing to be kept with.
    return event.kind == Event::GroupHeader || (event.kind == Event::Title && rowCount() > 0);
}

// Only the outermost run adds groups to the outline. The node hangs under the enclosing group's
// node, or under none (-1) when that group's header was not printed. An empty title is replaced by
// the group's name.
void BodyRun::addOutlineNode(int group, int row, float y)
{
    Q_ASSERT(group >= 0 && group < static_cast<int>(m_groups.size()));
    if (m_depth != 0 || !m_ctx.document().outlineEnabled())
        return;
    GroupState &gs = m_groups[static_cast<size_t>(group)];
    QString title;
    const int f = m_outlineFields[static_cast<size_t>(group)];
    if (m_pipeline && f >= 0 && row >= 0 && row < m_pipeline->rowCount())
        title = DisplayFormat().format(m_pipeline->value(row, f), m_ctx.settings());
    if (title.isEmpty())
        title = m_body.groups()[static_cast<size_t>(group)]->name();
    const int parent = group > 0 ? m_groups[static_cast<size_t>(group - 1)].outlineNode : -1;
    gs.outlineNode = m_ctx.addGroupNode(title, parent, group, y);
}

// Searches from the innermost group outward, so the node is the most specific one still open; -1
// when no open group has a node.
int BodyRun::continuingOutlineNode() const
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (it->open && it->outlineNode >= 0)
            return it->outlineNode;
    }
    return -1;
}

// Moves the pending band as far as this region allows: true once it is done, false when it needs
// the next page. A waiting band is placed or held back as a whole; once placed, only its
// sub-reports and what is below them can run on.
bool BodyRun::continuePending(Region &r)
{
    PendingBand &p = *m_pending;
    if (p.state == PendingState::BreakOnly || p.state == PendingState::Waiting
        || p.state == PendingState::WaitingCell) {
        // p.newPage stays set. It is the fresh region of the next page that lets the band through.
        if (p.newPage && !r.fresh) {
            // A band that starts a new page right under a heading parts it
            // from its rows wherever the heading stands: moving the heading
            // would only add a page.
            m_ctx.closeHeadingUnits();
            return false;
        }
        if (p.state == PendingState::BreakOnly) {
            p.state = PendingState::Done;
            bandDone(p.event);
            return true;
        }
        if (p.state == PendingState::WaitingCell)
            return placeCell(r);
        Q_ASSERT(m_ctx.pageOpen());
        // A full-width band ends a row of cells. r.y is already below the tallest cell, so only
        // the column has to be reset.
        m_col = 0;
        PreparedBand &pb = p.prepared;
        const float need = pb.height;
        bool clip = false;
        // At y 680 with a bottom of 700, a band of 40 waits. On a fresh region the next page would
        // offer no more room, so the band is printed there and cut at the bottom; waiting would go
        // on for ever.
        if (r.y + need > r.bottom + eps) {
            if (!r.fresh)
                return false;
            clip = true;
            m_ctx.problem(pb.band->name(),
                          QStringLiteral("the band is taller than the page; it is clipped"));
        }
        openUnits(r, p);
        const float height = clip ? std::max(0.0f, r.bottom - r.y) : pb.height;
        int clipIndex = -1;
        if (clip || pb.clipped)
            clipIndex = m_ctx.list().addClip(
                QRectF(0, r.y, m_ctx.page().width(), std::min(height, pb.height)));
        if (p.event.kind == Event::GroupHeader)
            addOutlineNode(p.event.group, p.event.row, r.y);
        p.bandX = r.x + m_xOffset;
        // Taken before the append, so p.top.item is the index of the band's first item. The
        // stretch marks and the header's snapshot are located from it.
        p.top = m_ctx.here(r.y);
        p.placedFresh = r.fresh;
        m_ctx.list().append(pb.items, p.bandX, r.y, clipIndex);
        p.state = PendingState::Placed;
        r.fresh = false;
        ++m_ctx.progress;
        // A band without sub-reports ends here. Its snapshot is stored relative to the region's
        // left edge and the band's top, so resume() can place it at any r.x and r.y.
        if (pb.segments.empty()) {
            if (p.event.kind == Event::Title && pb.band->reprintsOnNewPage()) {
                m_titleSnapshot.clear();
                m_titleSnapshot.append(pb.items, m_xOffset, 0);
                m_titleHeight = height;
                m_hasTitleSnapshot = true;
            }
            if (p.event.kind == Event::GroupHeader) {
                GroupState &gs = m_groups[static_cast<size_t>(p.event.group)];
                gs.snapshot.clear();
                gs.snapshot.append(pb.items, m_xOffset, 0);
                gs.snapshotHeight = height;
                gs.hasSnapshot = true;
            }
            const float top = r.y;
            r.y += height;
            // A band that does not fit waits, or is clipped at the region's
            // bottom when it would not fit a fresh one either.
            Q_ASSERT(r.y <= std::max(top, r.bottom + eps));
            m_ctx.noteFlow(r.y);
            p.state = PendingState::Done;
            bandDone(p.event);
            return true;
        }
        // From here the band stays pending while its sub-reports run, so its marks are registered
        // by address until patchStretch() or releasePending() withdraws them.
        m_ctx.track(&p.top);
        for (int idx : pb.stretchItems) {
            // Allocated singly, so that a growing vector does not move a mark the context points
            // to.
            auto sm = std::make_unique<StretchMark>();
            sm->templateIndex = idx;
            sm->mark = p.top;
            sm->mark.item = p.top.item + idx;
            sm->mark.y = r.y + pb.items.items()[static_cast<size_t>(idx)].y;
            m_ctx.track(&sm->mark);
            p.stretch.push_back(std::move(sm));
        }
        p.segment = 0;
        // r.y stays at the band's top for now. The segments work from p.top and p.lastEnd, and
        // continueSegments() moves the cursor once the band's bottom is known.
        p.lastEnd = r.y;
        m_ctx.noteFlow(r.y + pb.height);
    } else if (p.needsPortion) {
        // The band goes on from the top of this page: its stretching shapes
        // and rules start again here.
        p.needsPortion = false;
        for (int idx : p.prepared.stretchItems) {
            DisplayItem it = p.prepared.items.items()[static_cast<size_t>(idx)];
            auto sm = std::make_unique<StretchMark>();
            sm->templateIndex = idx;
            sm->mark = m_ctx.here(r.y);
            // A line keeps its end point in w and h, so both x values are shifted by bandX; a
            // rectangle keeps its width there. Both start without height and get it from
            // patchStretch().
            if (it.type == DisplayItem::Type::Line)
                m_ctx.list().addLine(it.x + p.bandX, r.y, it.w + p.bandX, r.y, it.color,
                                     it.lineWidth);
            else
                m_ctx.list().addRect(it.x + p.bandX, r.y, it.w, 0, it.fill, it.color, it.lineWidth);
            m_ctx.track(&sm->mark);
            p.stretch.push_back(std::move(sm));
        }
    }
    return continueSegments(r);
}

// Each segment takes two steps: run the sub-report, then add the objects below it. BelowWaiting
// records that the first step is over, so a resumed band does not start the sub-report again.
bool BodyRun::continueSegments(Region &r)
{
    PendingBand &p = *m_pending;
    Q_ASSERT(p.state == PendingState::Placed || p.state == PendingState::BelowWaiting);
    PreparedBand &pb = p.prepared;
    const int page = m_ctx.pageIndex();
    while (p.segment < pb.segments.size()) {
        PreparedBand::Segment &s = pb.segments[p.segment];
        if (p.state == PendingState::Placed) {
            // The sub-report starts in the band's place, or goes on at the
            // top of this page.
            const bool first = !p.child;
            float startY = 0;
            // The start counts from the previous segment's end or from the band's top: 340 + 10 =
            // 350 below a segment ending at 340, 100 + 20 = 120 in a band at 100. If the band
            // began on an earlier page, its top says nothing here and the region's top is used.
            if (first) {
                if (s.belowPrevious)
                    startY = p.lastEnd + s.top;
                else if (p.top.page == page)
                    startY = p.top.y + s.top;
                else
                    startY = r.y;
                p.child = std::make_unique<BodyRun>(m_ctx, s.sub->report(), m_depth + 1);
                // A sub-report at the top of a band that itself began a page
                // gains nothing by moving.
                if (s.sub->keepsTogether())
                    m_ctx.openUnit(p.subUnit, this, -1, startY,
                                   p.placedFresh && !s.belowPrevious && p.top.page == page);
            }
            Region cr;
            cr.x = p.bandX + static_cast<float>(s.sub->left());
            cr.width = static_cast<float>(s.sub->width());
            cr.y = first ? startY : r.y;
            cr.bottom = r.bottom;
            // A child is told the region is fresh only if nothing stands above it. Otherwise its
            // first band, if too tall, waits for a new page and is not clipped here.
            cr.fresh = first
                ? p.placedFresh && !s.belowPrevious && s.top <= eps && p.top.page == page
                : r.fresh;
            bool limited = false;
            // The box and the height of a fixed band limit the sub-report only on the page where
            // the band began. With the band at 100 and a box bottom of 80, the child ends at 180
            // even if the page goes on to 700.
            if (p.top.page == page) {
                if (!s.sub->stretches() && p.top.y + s.boxBottom < cr.bottom) {
                    cr.bottom = p.top.y + s.boxBottom;
                    limited = true;
                }
                if (!pb.band->grows() && p.top.y + pb.band->height() < cr.bottom) {
                    cr.bottom = p.top.y + static_cast<float>(pb.band->height());
                    limited = true;
                }
            }
            const bool done = p.child->fill(cr);
            m_ctx.noteFlow(cr.y);
            // The page itself is full: the child is kept with its position and goes on in the next
            // region. At a box limit, by contrast, the rest is dropped and the box counts as
            // filled.
            if (!done && !limited)
                return false;
            if (!done) {
                m_ctx.problem(
                    s.sub->name(),
                    QStringLiteral(
                        "the sub-report does not fit in its box; the rest of it is not printed"));
                cr.y = cr.bottom;
            }
            p.child.reset();
            m_ctx.closeUnit(p.subUnit);
            p.lastEnd = cr.y;
            // A sub-report that printed nothing on a fresh page leaves it fresh for what follows.
            r.fresh = r.fresh && cr.fresh;
        }
        if (!s.below.isEmpty()) {
            const bool deferred = p.state == PendingState::BelowWaiting;
            const float y = deferred ? r.y : p.lastEnd;
            // Objects that were already put off once are placed on a fresh page even when too
            // tall, since a further page would have no more room.
            if (y + s.belowExtent > r.bottom + eps && !(deferred && r.fresh)) {
                p.state = PendingState::BelowWaiting;
                return false;
            }
            m_ctx.list().append(s.below, p.bandX, y);
            // This stays the origin of the objects below and not their bottom, because the next
            // segment's top is measured from the sub-report's end. Their bottom is kept in
            // belowEnd.
            p.lastEnd = y;
            p.belowEnd = y + s.belowExtent;
            p.belowPage = page;
            p.state = PendingState::Placed;
            r.fresh = false;
            m_ctx.noteFlow(p.belowEnd);
        }
        ++p.segment;
    }

    // The band ends at the lowest of its parts on this page. With a last end of 400 and a tail of
    // 10, objects below reaching 430 and a laid-out bottom of 350, that is 430. Parts on earlier
    // pages are left out, as their positions belong to another page; the result is then held
    // within the region.
    float bottom = p.lastEnd + pb.tail;
    if (p.belowPage == page)
        bottom = std::max(bottom, p.belowEnd);
    if (p.top.page == page)
        bottom = std::max(bottom, p.top.y + pb.height);
    bottom = std::min(std::max(bottom, r.y), std::max(r.bottom, r.y));
    Q_ASSERT(bottom >= r.y && bottom <= std::max(r.bottom, r.y));
    patchStretch(p, bottom, true, true);
    // Taken after the stretching items have their final size, and only if the header began on this
    // page. A header split over pages gets no snapshot and is not repeated.
    if (p.event.kind == Event::GroupHeader && p.top.page == page) {
        GroupState &gs = m_groups[static_cast<size_t>(p.event.group)];
        gs.snapshot = m_ctx.list().slice(p.top.item, -r.x, -p.top.y);
        gs.snapshotHeight = bottom - p.top.y;
        gs.hasSnapshot = true;
    }
    r.y = bottom;
    r.fresh = false;
    m_ctx.noteFlow(bottom);
    p.state = PendingState::Done;
    bandDone(p.event);
    return true;
}

// Gives the stretching items on the current page their final height and drops their marks. Where
// the band ends, the designed gap stays free: a rectangle at 110 with a bottom of 400 and a gap of
// 5 gets a height of 285, while a line stores its end, 395. Where the band goes on, items run to
// `bottom` itself.
void BodyRun::patchStretch(PendingBand &p, float bottom, bool onlyThisPage, bool bandEnds)
{
    const int page = m_ctx.pageIndex();
    auto &items = m_ctx.list().items();
    for (auto it = p.stretch.begin(); it != p.stretch.end();) {
        StretchMark &sm = **it;
        if (onlyThisPage && sm.mark.page != page) {
            ++it;
            continue;
        }
        if (sm.mark.page == page && sm.mark.item < static_cast<int>(items.size())) {
            DisplayItem &item = items[static_cast<size_t>(sm.mark.item)];
            const float end = bandEnds ? bottom - p.prepared.stretchGap(sm.templateIndex) : bottom;
            if (item.type == DisplayItem::Type::Line)
                item.h = std::max(item.y, end);
            else
                item.h = std::max(0.0f, end - item.y);
        }
        // Withdrawn before the erase, which frees the mark.
        m_ctx.untrack(&sm.mark);
        it = p.stretch.erase(it);
    }
}

// Places one detail in the current column. The first cell of a row decides whether the row starts
// here and sets its top; the others are put beside it.
bool BodyRun::placeCell(Region &r)
{
    PendingBand &p = *m_pending;
    Q_ASSERT(p.state == PendingState::WaitingCell && m_col < m_columns);
    Q_ASSERT(m_ctx.pageOpen());
    PreparedBand &pb = p.prepared;
    if (m_col == 0) {
        if (r.y + pb.height > r.bottom + eps) {
            if (!r.fresh)
                return false;
            m_ctx.problem(pb.band->name(),
                          QStringLiteral("the band is taller than the page; it is clipped"));
        }
        openUnits(r, p);
        m_rowTop = r.y;
        m_rowBottom = r.y;
    }
    auto *child = static_cast<ChildReport *>(&m_body);
    const float x = r.x + static_cast<float>(child->columnLeft(m_col));
    m_ctx.list().append(pb.items, x, m_rowTop);
    p.state = PendingState::Done;
    r.fresh = false;
    ++m_ctx.progress;
    // The row is as tall as its tallest cell: heights of 20, 35 and 25 from 100 move r.y to 120,
    // 135 and 135. Since r.y follows each cell, a band that interrupts an unfinished row starts
    // below it.
    m_rowBottom = std::max(m_rowBottom, m_rowTop + pb.height);
    r.y = m_rowBottom;
    m_ctx.noteFlow(r.y);
    if (++m_col >= m_columns)
        m_col = 0;
    bandDone(p.event);
    return true;
}

// Ends an event, whether its band was placed, hidden or only a page break, so that units and group
// state do not depend on visibility.
void BodyRun::bandDone(const Event &event)
{
    // A row (placed or hidden), a footer or a summary stands under the
    // headings placed so far, in this run or an outer one.
    if (event.kind != Event::Title && event.kind != Event::GroupHeader)
        m_ctx.closeHeadingUnits();
    // With the footer the group is over: its header must not be repeated on later pages, and a
    // unit that no band opened is dropped.
    if (event.kind == Event::GroupFooter) {
        GroupState &gs = m_groups[static_cast<size_t>(event.group)];
        gs.open = false;
        gs.hasSnapshot = false;
        gs.snapshot.clear();
        gs.unitPending = false;
        m_ctx.closeUnit(gs.unit);
    }
    // Compares addresses, not contents: only the pending band's own event may close its unit.
    if (m_pending && &m_pending->event == &event)
        m_ctx.closeUnit(m_pending->bandUnit);
}

// Withdraws everything the context knows by address before the band is freed. The child goes
// first, as it does the same for its own units. Also used for a run cut off in the middle of a
// band.
void BodyRun::releasePending()
{
    if (!m_pending)
        return;
    PendingBand &p = *m_pending;
    p.child.reset();
    m_ctx.untrack(&p.top);
    for (auto &sm : p.stretch)
        m_ctx.untrack(&sm->mark);
    m_ctx.closeUnit(p.bandUnit);
    m_ctx.closeUnit(p.subUnit);
    m_pending.reset();
}

// States what has to hold for each state between two steps of a band. These are Q_ASSERTs, so
// builds without them do not check anything here.
void BodyRun::checkPending() const
{
    const PendingBand &p = *m_pending;
    switch (p.state) {
    case PendingState::BreakOnly:
        Q_ASSERT(p.newPage);
        [[fallthrough]];
    case PendingState::Waiting:
    case PendingState::WaitingCell:
        // Nothing of it is on a page yet.
        Q_ASSERT(!p.child && p.stretch.empty() && !p.needsPortion);
        Q_ASSERT(
            p.state != PendingState::WaitingCell
            || (p.event.kind == Event::Detail && m_columns > 1 && p.prepared.segments.empty()));
        break;
    case PendingState::Placed:
    case PendingState::BelowWaiting:
        // Only a band with sub-reports stays pending once placed, and only
        // while one of its segments is left.
        Q_ASSERT(p.segment < p.prepared.segments.size());
        Q_ASSERT(p.state == PendingState::Placed
                 || (!p.child && !p.prepared.segments[p.segment].below.isEmpty()));
        break;
    case PendingState::Done:
        Q_ASSERT_X(false, "BodyRun", "a band that is done is released before the run goes on");
        break;
    }
}

// Finishes this page's part of a band that goes on to the next one; bands still waiting have
// nothing on the page. Nested runs are finished the same way through p.child.
void BodyRun::pageFinished()
{
    Q_ASSERT(m_ctx.pageOpen());
    if (!m_pending)
        return;
    checkPending();
    PendingBand &p = *m_pending;
    if (p.state != PendingState::Placed && p.state != PendingState::BelowWaiting)
        return;
    const int page = m_ctx.pageIndex();
    bool patched = false;
    for (const auto &sm : p.stretch) {
        if (sm->mark.page == page)
            patched = true;
    }
    // The items are drawn down to where the page's contents end, without the gap, as the band's
    // bottom is still to come. needsPortion makes continuePending() start them anew on the next
    // page.
    if (patched) {
        patchStretch(p, m_ctx.flowY(), true, false);
        p.needsPortion = true;
    }
    if (p.child)
        p.child->pageFinished();
}

} // namespace r120::report
