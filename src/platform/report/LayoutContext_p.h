#pragma once

// Private to the generator: the state shared by the runs of one generation.

#include "platform/report/DisplayFormat.h"
#include "platform/report/Document.h"
#include "platform/report/Font.h"
#include "platform/report/TextMetrics.h"

#include <QSet>
#include <QString>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace r120::report {

class BandLayout;
class BodyRun;
class Image;
class Pipeline;
class Report;
class ReportObject;
class TextObject;

// A place on the page being built (page index, item index, y). Tracked
// marks follow their content when it moves to the next page.
struct Mark
{
    int page = -1; // -1 while the content waits to move to the next page
    int item = 0;
    float y = 0;
};

// A stretch of content that must not be split over two pages unless it is
// longer than a page: a group, a band or a sub-report kept together, or a
// heading with the first row under it.
struct Unit
{
    BodyRun *owner = nullptr;
    // The owner's group, or -1 for a band or sub-report: the groups before
    // it have their headers repeated above the moved content.
    int group = -1;
    Mark start;
    bool startedFresh = false; // began where nothing but page furniture was above
    bool open = false;
    // A heading (group header, column headings) waiting for the first row
    // under it: it closes when a row is placed or a band that must start a
    // new page separates the heading from its rows. A unit opened while a
    // heading waits begins with the heading (its start, owner and group).
    bool untilRow = false;
    // It begins with its owner's title, which the moved content carries.
    bool startsWithTitle = false;
};

// The part of a page a run may fill: a column of the body area, from y
// down to bottom. Fresh while nothing but the page header and repeated
// group headers is above: a band that does not fit a fresh region would
// not fit the next page either, so it is placed (clipped) instead.
struct Region
{
    float x = 0;
    float width = 0;
    float y = 0;
    float bottom = 0;
    bool fresh = true;
};

// What the generator remembers per object across the rows: its parsed
// display format, font and resolved field.
struct ObjectCache
{
    QString formatPattern;
    DisplayFormat format;
    bool formatReady = false;
    Font font;
    int fontIndex = -1;
    TextMetrics::Face face = TextMetrics::Helvetica;
    const Pipeline *pipeline = nullptr;
    QString fieldName;
    int field = -1;
    // The pipeline's own name of `field` when it was found: while the
    // pipeline still hands out this very text, the field has not moved.
    QString pipelineFieldName;
    // pageFormat and imageIndex before their first use.
    static constexpr int unset = -2;
    int pageFormat = unset; // document format index for page numbers; -1 none
    qint64 imageKey = 0;
    int imageIndex = unset; // document image index; -1 when it did not decode
};

class LayoutContext
{
public:
    LayoutContext(Report &report, Document &document);
    ~LayoutContext();
    LayoutContext(const LayoutContext &) = delete;
    LayoutContext &operator=(const LayoutContext &) = delete;

    Report &report() { return m_report; }
    Document &document() { return m_doc; }
    const FormatSettings &settings() const { return m_doc.formatSettings(); }
    BandLayout &layout() { return *m_layout; }

    // Reports a problem once per generation: once per component and
    // message, or per component and `key` when one is given (for messages
    // that quote the offending value).
    void problem(const QString &component, const QString &message, const QString &key = QString());

    // The page being built.
    void beginPage();
    std::unique_ptr<Page> takePage();
    bool pageOpen() const { return m_page != nullptr; }
    Page &page() { return *m_page; }
    DisplayList &list() { return m_page->content(); }
    int pageIndex() const { return m_pageIndex; }
    Mark here(float y) const { return {m_pageIndex, m_page->content().size(), y}; }

    void track(Mark *mark);
    void untrack(Mark *mark);

    // Lowest point reached by content on this page.
    float flowY() const { return m_flowY; }
    void noteFlow(float y)
    {
        if (y > m_flowY)
            m_flowY = y;
    }
    void resetFlow(float y) { m_flowY = y; }

    // Opens the unit at y on this page, or at the heading it begins with
    // (see Unit::untilRow). Nothing when it is open already.
    void openUnit(Unit &unit, BodyRun *owner, int group, float y, bool fresh,
                  bool startsWithTitle = false);
    void closeUnit(Unit &unit);
    // Closes the open headings' units (Unit::untilRow): a row, a footer or a
    // summary now stands under them, at whatever depth, or nothing of their
    // rows can follow on this page.
    void closeHeadingUnits();
    // The outermost open unit that began on this page below other content.
    Unit *movableUnit() const;

    // Moving a unit: its content leaves this page and waits; the owner puts
    // it back at the top of the next page.
    void cutStash(Unit &unit);
    bool ownsStash(const BodyRun *run) const { return m_stash.active && m_stash.owner == run; }
    int stashGroup() const { return m_stash.group; }
    const Unit *stashUnit() const { return m_stash.active ? m_stash.unit : nullptr; }
    float insertStash(float y);
    // Runs deeper than this depth print no repeated headers on this page
    // (their headers came with the moved content).
    int skipRepeatsDepth = INT_MAX;

    // Outline entries of groups placed on this page; page entries are added
    // when the page is finished.
    int addGroupNode(const QString &title, int parent, int level, float y);
    void finishPageOutline(int continuingNode, int deepestLevel);

    ObjectCache &cache(const ReportObject &object) { return m_cache[&object]; }
    int fontIndex(const TextObject &object, ObjectCache &cache);
    int imageIndex(const Image &object, ObjectCache &cache);
    int fieldIndex(const ReportObject &object, ObjectCache &cache, const Pipeline &pipeline,
                   const QString &field);

    long progress = 0; // bands placed so far

private:
    struct Stash
    {
        DisplayList items;
        float height = 0;
        BodyRun *owner = nullptr;
        int group = -1;
        Unit *unit = nullptr;
        bool active = false;
    };
    struct PendingNode
    {
        int node;
        int level;
        Mark mark;
    };

    Report &m_report;
    Document &m_doc;
    std::unique_ptr<BandLayout> m_layout;
    QSet<QString> m_reported;
    std::unique_ptr<Page> m_page;
    int m_pageIndex = -1;
    int m_lastPageItems = 1024;
    float m_flowY = 0;
    std::vector<Mark *> m_marks;
    std::vector<Unit *> m_units;
    Stash m_stash;
    std::vector<std::unique_ptr<PendingNode>> m_pendingNodes;
    std::unordered_map<const ReportObject *, ObjectCache> m_cache;
};

} // namespace r120::report
