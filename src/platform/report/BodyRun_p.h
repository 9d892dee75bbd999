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
// open groups' headers, and goes on
// where it stopped. A band holding sub-reports runs a child BodyRun for
// each, in the band's place, possibly over several pages.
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

    struct PendingBand
    {
        Event event;
        PreparedBand prepared;
        bool hasBand = false; // false: only a page break before a hidden header
        bool newPage = false;
        bool columnCell = false;
        bool placed = false;
        bool placedFresh = false;
        float bandX = 0;
        Mark top;
        std::vector<std::unique_ptr<StretchMark>> stretch;
        bool needsPortion = false;
        size_t segment = 0;
        std::unique_ptr<BodyRun> child;
        bool childFirst = true;
        float childY = 0;
        float lastEnd = 0;
        float belowEnd = 0;
        int belowPage = -1;
        bool belowPending = false;
        Unit bandUnit;
        Unit subUnit;
    };

    struct CalcState
    {
        const CalcText *calc;
        int group; // reset group's index, -1 for the whole traversal
        double value = 0;
        const Pipeline *pipeline = nullptr;
        int field = -2;
    };

    int rowCount() const;
    bool nextEvent(Event &event);
    bool preparePending();
    // Whether the group starting at `row` could fit on one page, judged by
    // its bands' own heights (a lower bound of what it takes).
    bool groupFitsAPage(int group, int row) const;
    bool continuePending(Region &region);
    bool placeCell(Region &region);
    bool continueSegments(Region &region);
    void openUnits(const Region &region, PendingBand &pending);
    void bandDone(const Event &event);
    void releasePending();
    void resume(Region &region);
    void accumulate(int row);
    int breakLevel(int from, int to) const;
    void addOutlineNode(int group, int row, float y);
    void patchStretch(PendingBand &pending, float bottom, bool onlyThisPage);
    float xOffset() const { return m_xOffset; }

    LayoutContext &m_ctx;
    ReportBody &m_body;
    int m_depth;
    Pipeline *m_pipeline = nullptr;
    bool m_started = false;
    bool m_interrupted = false;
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
    std::vector<CalcState> m_calcs;
    std::unordered_map<const CalcText *, size_t> m_calcIndex;
    int m_columns = 1;
    int m_col = 0;
    float m_rowTop = 0;
    float m_rowBottom = 0;
    float m_xOffset = 0;
};

} // namespace r120::report
