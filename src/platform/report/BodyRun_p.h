#pragma once

// Private to the generator: one traversal of a report body.

#include "platform/report/BandLayout_p.h"
#include "platform/report/LayoutContext_p.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace r120::report {

class Band;
class CalcText;
class Pipeline;
class ReportBody;

// Walks a body's rows and produces its bands in order (title, group
// headers, details, group footers, summary), placing them in a region of
// the page. When the region is full it stops and keeps its state; the next
// call, on the next page, first repeats the title when it reprints and the
// open groups' headers, and goes on where it stopped. A band holding
// sub-reports runs a child BodyRun for each, in the band's place, possibly
// over several pages. One band at a time is pending: laid out, not yet
// placed whole (see PendingState).
//
// A heading (a group header, or a title heading rows) never ends a page by
// itself: from its top until the first row under it, at whatever depth, the
// run keeps a unit open, which the generator moves to the next page when
// the page ends first (unless the heading already began at the top of a
// page, where moving gains nothing). Units kept together that begin under
// it begin with it, so moving one of them never leaves it behind.
class BodyRun
{
public:
    BodyRun(LayoutContext &context, ReportBody &body, int depth);
    ~BodyRun();
    BodyRun(const BodyRun &) = delete;
    BodyRun &operator=(const BodyRun &) = delete;

    // Opens the pipeline and clears the totals; fill() does it when needed.
    void start();
    // Places bands in the region. True when the body is complete, false
    // when the region is full.
    bool fill(Region &region);
    // The page is being closed: shapes stretching with a band that goes on
    // to the next page end at the content's bottom.
    void pageFinished();

    Pipeline *pipeline() const { return m_pipeline; }
    int row() const { return m_current; }
    int depth() const { return m_depth; }
    double calcValue(const CalcText &calc) const;

    // The innermost open group whose outline entry began on an earlier
    // page, or -1; and the level of the innermost groups.
    int continuingOutlineNode() const;
    int deepestOutlineLevel() const { return static_cast<int>(m_groups.size()) - 1; }

private:
    struct Event
    {
        enum Kind : std::uint8_t { Title, GroupHeader, Detail, GroupFooter, Summary };
        Kind kind = Title;
        int group = -1;
        int row = -1;
    };
    enum class Phase { Title, FirstRow, AfterDetail, Summary, Done };

    struct GroupState
    {
        bool open = false;
        int instances = 0;
        bool unitPending = false;
        Unit unit;
        bool hasSnapshot = false;
        DisplayList snapshot; // the header as first printed, relative to the region
        float snapshotHeight = 0;
        int outlineNode = -1;
    };

    struct StretchMark
    {
        int templateIndex; // in the prepared band's items
        Mark mark;
    };

    // What is going on with the pending band. A band is laid out for its
    // row first and stays pending while regions refuse it and, once placed,
    // while its sub-reports run on over further pages.
    enum class PendingState : std::uint8_t {
        // A hidden group header that starts a new page: only the page break
        // is left to make.
        BreakOnly,
        // Laid out; waits for a region with room for it (a fresh one when it
        // starts a new page).
        Waiting,
        // A detail laid out as the next cell of a row of columns; waits for
        // room like a band.
        WaitingCell,
        // Its top is on a page (its mark tracked); the sub-reports of its
        // segments run, from `segment` on, possibly over several pages.
        Placed,
        // The current segment's sub-report has ended, but what lies below it
        // did not fit: it waits for the next page.
        BelowWaiting,
        // Placed whole; released before the next band is prepared.
        Done,
    };

    struct PendingBand
    {
        Event event;
        PreparedBand prepared;
        PendingState state = PendingState::Waiting;
        bool newPage = false; // must start a fresh region; read only while waiting
        bool placedFresh = false; // its top was placed at a fresh region's top
        // The page ended while it was placed: its stretching shapes and
        // rules start again at the top of the next page. Either placed state
        // may carry it.
        bool needsPortion = false;
        float bandX = 0;
        Mark top;
        std::vector<std::unique_ptr<StretchMark>> stretch;
        size_t segment = 0;
        std::unique_ptr<BodyRun> child; // the current segment's sub-report, while it runs
        float lastEnd = 0; // where the last sub-report or the objects below it ended
        float belowEnd = 0;
        int belowPage = -1;
        Unit bandUnit;
        Unit subUnit;
    };

    struct CalcState
    {
        // `field` before the first row looks it up in `pipeline` (-1 is the
        // answer for a field the pipeline lacks).
        static constexpr int fieldNotLookedUp = -2;

        const CalcText *calc;
        int group; // reset group's index, -1 for the whole traversal
        double value = 0;
        const Pipeline *pipeline = nullptr; // the one `field` was looked up in
        int field = fieldNotLookedUp; // the summed field's index in `pipeline`
    };

    // Rows of the pipeline; a body without one prints its bands once.
    int rowCount() const;
    // The next band to produce, generating the events of the current phase
    // when none is queued. Needs start(); false once the summary is out.
    bool nextEvent(Event &event);
    // Moves to the next visible band (or a hidden header's page break),
    // running the row's side effects on the way: current row, group
    // openings, totals. Needs no pending band; leaves one in a waiting state
    // and returns true, or none and false when the body is complete.
    bool preparePending();
    // Whether the group starting at `row` could fit on one page, judged by
    // its bands' own heights (a lower bound of what it takes).
    bool groupFitsAPage(int group, int row) const;
    // Places the pending band, or the part of it left, in the region. True
    // when it is done (state Done); false when the region is full, with the
    // state saying where to go on from.
    bool continuePending(Region &region);
    // Places the pending column cell in the current row of cells, opening a
    // row (and checking its room) at the first column. Moves the cursor to
    // the row's lowest cell bottom; a cell taller than what is left is still
    // placed whole.
    bool placeCell(Region &region);
    // Runs the placed band's segments from `segment` on: each sub-report in
    // a child run, then what lies below it. Ends the band at the lowest of
    // its content, its design height and the cursor, never past the region's
    // bottom unless the cursor already is. False when the region is full.
    bool continueSegments(Region &region);
    // Opens the kept-together units due at the band being placed at the
    // cursor: groups that began with it and the band itself; and, for a
    // heading, the unit that keeps it with its first row when none is open.
    void openUnits(const Region &region, PendingBand &pending);
    // Whether the event's band heads rows that follow it: a group header,
    // or a title above at least one row.
    bool isHeading(const Event &event) const;
    // The event's band has been produced: a footer closes its group; the
    // pending band's own unit closes.
    void bandDone(const Event &event);
    // Forgets the pending band, untracking its marks and closing its units.
    void releasePending();
    // At the top of a new region after an interruption: repeats the title
    // (when it reprints) and the open groups' headers, and puts back the
    // content moved from the previous page when this run owns it.
    void resume(Region &region);
    // Adds the row to the totals.
    void accumulate(int row);
    // The outermost group whose field differs between the two rows, or the
    // number of groups when none does.
    int breakLevel(int from, int to) const;
    // The outline entry of a group header placed at y on this page.
    void addOutlineNode(int group, int row, float y);
    // Ends the band's stretching shapes and rules at `bottom` (only those on
    // this page when `onlyThisPage`) and stops tracking them. Where the band
    // ends there (`bandEnds`), each keeps the room its design leaves below
    // it; a portion going on to the next page reaches `bottom`.
    void patchStretch(PendingBand &pending, float bottom, bool onlyThisPage, bool bandEnds);
    // Asserts that the pending band's record agrees with its state.
    void checkPending() const;

    LayoutContext &m_ctx;
    ReportBody &m_body;
    int m_depth;
    Pipeline *m_pipeline = nullptr;
    bool m_started = false;
    bool m_interrupted = false; // fill() stopped on a full region: the next call resumes
    Phase m_phase = Phase::Title;
    int m_current = -1;
    std::deque<Event> m_events;
    // The title as first printed, relative to the region, when it reprints.
    DisplayList m_titleSnapshot;
    float m_titleHeight = 0;
    bool m_hasTitleSnapshot = false;
    std::vector<GroupState> m_groups;
    std::vector<int> m_groupFields;
    float m_regionRoom = 0; // height of the region this run fills on this page
    std::vector<int> m_outlineFields;
    std::unique_ptr<PendingBand> m_pending;
    // The headings placed since the last row, kept with the first row to
    // come (Unit::untilRow); its group is that of the first of them, 0 when
    // it is the title.
    Unit m_headingUnit;
    std::vector<CalcState> m_calcs;
    std::unordered_map<const CalcText *, size_t> m_calcIndex;
    int m_columns = 1;
    int m_col = 0; // the column of the next cell
    float m_rowTop = 0; // the current row of cells
    float m_rowBottom = 0;
    float m_xOffset = 0; // a child report's left margin
};

} // namespace r120::report
