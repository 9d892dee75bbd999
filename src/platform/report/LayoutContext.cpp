/*
 * Keeps the state that the runs of one generation share: the page being built, the open units, the
 * tracked marks, the outline and the per-object caches. A page goes from beginPage() to
 * takePage(); in between, runs add items, open and close units and note how far down the content
 * reaches. When a unit does not fit, cutStash() lifts its content off the page and insertStash()
 * puts it on the next one, shifting every tracked mark and pending outline entry along with it.
 * finishPageOutline() settles the outline entries that stayed.
 */
#include "platform/report/LayoutContext_p.h"

#include "platform/report/BandLayout_p.h"
#include "platform/report/Image.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/TextObject.h"

#include <algorithm>

namespace r120::report {

LayoutContext::LayoutContext(Report &report, Document &document)
    : m_report(report)
    , m_doc(document)
    , m_layout(std::make_unique<BandLayout>(*this))
{
}

LayoutContext::~LayoutContext() = default;

void LayoutContext::problem(const QString &component, const QString &message, const QString &key)
{
    // The line break keeps component and message apart in the combined key.
    const QString id = component + QLatin1Char('\n') + (key.isEmpty() ? message : key);
    if (m_reported.contains(id))
        return;
    // Recorded before the handler is called, so a handler that causes the same problem again does
    // not set off a loop.
    m_reported.insert(id);
    const Problem p {component, message};
    m_doc.addProblem(p);
    if (m_report.problemHandler())
        m_report.problemHandler()(p);
}

void LayoutContext::beginPage()
{
    const PageSetup &setup = m_doc.pageSetup();
    // The reservation adds an eighth and 16 to the last page's item count: 100 items reserve 100 +
    // 12 + 16 = 128.
    m_page = std::make_unique<Page>(setup.pageWidth(), setup.pageHeight());
    // Pages of a report are alike: room for as many items as the last one.
    m_page->content().reserve(m_lastPageItems + m_lastPageItems / 8 + 16);
    // The page joins the document only when finished, so the present page count is this page's
    // index.
    m_pageIndex = m_doc.pageCount();
    m_flowY = 0;
    skipRepeatsDepth = INT_MAX;
}

// Hands the page over, after which pageOpen() is false until the next beginPage(). The item count
// is kept for the next reservation and the unused reserve is given back.
std::unique_ptr<Page> LayoutContext::takePage()
{
    m_lastPageItems = m_page->content().size();
    m_page->content().squeeze();
    return std::move(m_page);
}

// The mark is not owned: it must stay at its address until untrack() removes it.
void LayoutContext::track(Mark *mark)
{
    m_marks.push_back(mark);
}

void LayoutContext::untrack(Mark *mark)
{
    auto it = std::find(m_marks.begin(), m_marks.end(), mark);
    if (it != m_marks.end())
        m_marks.erase(it);
}

void LayoutContext::openUnit(Unit &unit, BodyRun *owner, int group, float y, bool fresh,
                             bool startsWithTitle)
{
    if (unit.open)
        return;
    unit.owner = owner;
    unit.group = group;
    unit.start = here(y);
    unit.startedFresh = fresh;
    unit.startsWithTitle = startsWithTitle;
    // Under a heading that waits for its first row, the unit begins with
    // that heading: moved, it carries the heading along; where the heading
    // cannot move, neither can it.
    for (const Unit *heading : m_units) {
        // A heading that began on an earlier page, or waits in the stash, cannot lend its start to
        // a unit on this page.
        if (!heading->untilRow || heading->start.page != m_pageIndex)
            continue;
        Q_ASSERT(heading->start.y <= y + 0.001f);
        unit.owner = heading->owner;
        unit.group = heading->group;
        unit.start = heading->start;
        unit.startedFresh = heading->startedFresh;
        unit.startsWithTitle = heading->startsWithTitle;
        // Units are stored in opening order, so the first match is the outermost waiting heading.
        break;
    }
    unit.open = true;
    // Tracked so that the start follows the content if an enclosing unit is moved.
    track(&unit.start);
    m_units.push_back(&unit);
}

void LayoutContext::closeUnit(Unit &unit)
{
    if (!unit.open)
        return;
    unit.open = false;
    untrack(&unit.start);
    auto it = std::find(m_units.begin(), m_units.end(), &unit);
    if (it != m_units.end())
        m_units.erase(it);
}

void LayoutContext::closeHeadingUnits()
{
    for (auto it = m_units.begin(); it != m_units.end();) {
        Unit &u = **it;
        if (!u.untilRow) {
            ++it;
            continue;
        }
        u.open = false;
        untrack(&u.start);
        it = m_units.erase(it);
    }
}

// The first match in opening order is the outermost, so inner units travel with it. Units that
// started fresh are passed over: a new page would give them no more room. Null means the page can
// be finished as it stands.
Unit *LayoutContext::movableUnit() const
{
    for (Unit *u : m_units) {
        if (u->start.page == m_pageIndex && !u->startedFresh)
            return u;
    }
    return nullptr;
}

void LayoutContext::cutStash(Unit &unit)
{
    // Copied first, because unit.start is itself a tracked mark that the loop below changes.
    const int cut = unit.start.item;
    const float cutY = unit.start.y;
    m_stash.items = list().takeFrom(cut, 0, -cutY);
    // Content cut at y 500 on a page filled down to 620 leaves a stash 120 high.
    m_stash.height = std::max(0.0f, m_flowY - cutY);
    m_stash.owner = unit.owner;
    m_stash.group = unit.group;
    m_stash.unit = &unit;
    m_stash.active = true;
    // Marks at or after the cut become relative to the stash, with page -1 to show they are
    // waiting. With the cut at item 30, y 500, a mark at item 37, y 540 becomes item 7, y 40;
    // earlier marks stay.
    for (Mark *m : m_marks) {
        if (m->page == m_pageIndex && m->item >= cut) {
            m->page = -1;
            m->item -= cut;
            m->y -= cutY;
        }
    }
    // Outline entries waiting for their final place have marks of their own, outside m_marks, and
    // need the same shift.
    for (auto &n : m_pendingNodes) {
        Mark &m = n->mark;
        if (m.page == m_pageIndex && m.item >= cut) {
            m.page = -1;
            m.item -= cut;
            m.y -= cutY;
        }
    }
    // The page now ends where the removed content began.
    m_flowY = cutY;
}

// Puts the waiting content at y on the current page and returns the y below it; a stash 120 high
// inserted at 80 returns 200. Must run before the marks are given a page again, since -1 is what
// identifies the units that moved.
float LayoutContext::insertStash(float y)
{
    // Every unit that began in the moved content now begins at the top of
    // this page: none of them moves again.
    for (Unit *u : m_units) {
        if (u->start.page == -1)
            u->startedFresh = true;
    }
    // The item count before appending is the offset for the waiting marks: with 5 items present
    // and y 80, the mark at item 7, y 40 becomes item 12, y 120.
    const int at = list().size();
    list().append(m_stash.items, 0, y);
    for (Mark *m : m_marks) {
        if (m->page == -1) {
            m->page = m_pageIndex;
            m->item += at;
            m->y += y;
        }
    }
    for (auto &n : m_pendingNodes) {
        Mark &m = n->mark;
        if (m.page == -1) {
            m.page = m_pageIndex;
            m.item += at;
            m.y += y;
        }
    }
    // The loop above reaches only units still open; this also covers the moved unit if it has been
    // closed since.
    if (m_stash.unit)
        m_stash.unit->startedFresh = true;
    m_stash.active = false;
    m_stash.items.clear();
    const float end = y + m_stash.height;
    noteFlow(end);
    return end;
}

// Adds the entry at once, so that deeper groups can use its index as their parent. Its page and y
// are provisional and are corrected in finishPageOutline() if the content moves first.
int LayoutContext::addGroupNode(const QString &title, int parent, int level, float y)
{
    OutlineNode node;
    node.title = title;
    node.parent = parent;
    node.page = m_pageIndex;
    node.y = y;
    m_doc.outline().push_back(node);
    const int index = static_cast<int>(m_doc.outline().size()) - 1;
    m_pendingNodes.push_back(std::make_unique<PendingNode>(PendingNode {index, level, here(y)}));
    return index;
}

void LayoutContext::finishPageOutline(int continuingNode, int deepestLevel)
{
    // The parents for this page's entries. A page that continues one deepest group and starts two
    // more gets three page entries; one without such groups gets a single entry with parent -1.
    std::vector<int> leaves;
    if (continuingNode >= 0)
        leaves.push_back(continuingNode);
    for (auto it = m_pendingNodes.begin(); it != m_pendingNodes.end();) {
        PendingNode &n = **it;
        // Entries whose content waits for the next page have mark page -1 and stay pending until
        // that page is finished.
        if (n.mark.page == m_pageIndex) {
            OutlineNode &node = m_doc.outline()[static_cast<size_t>(n.node)];
            node.page = m_pageIndex;
            node.y = n.mark.y;
            // The continuing group is already in the list; the second test prevents listing it
            // twice.
            if (n.level == deepestLevel && n.node != continuingNode)
                leaves.push_back(n.node);
            it = m_pendingNodes.erase(it);
        } else {
            ++it;
        }
    }
    const QString title = settings().pageNumberText.arg(m_pageIndex + 1);
    if (leaves.empty())
        leaves.push_back(-1);
    for (int parent : leaves) {
        OutlineNode page;
        page.title = title;
        page.parent = parent;
        page.page = m_pageIndex;
        m_doc.outline().push_back(page);
    }
}

int LayoutContext::fontIndex(const TextObject &object, ObjectCache &cache)
{
    // The font itself is compared, so a change made between rows is picked up.
    if (cache.fontIndex >= 0 && cache.font == object.font())
        return cache.fontIndex;
    bool known = true;
    TextMetrics::face(object.font(), &known);
    if (!known)
        problem(object.name(),
                QStringLiteral("font family '%1' is not available; Arial is used")
                    .arg(object.font().family));
    cache.font = object.font();
    cache.fontIndex = m_doc.fontIndex(object.font());
    // The face is stored together with the index, so both in the cache belong to the same font.
    cache.face = m_doc.face(cache.fontIndex);
    return cache.fontIndex;
}

int LayoutContext::imageIndex(const Image &object, ObjectCache &cache)
{
    const qint64 key = object.image().isNull()
        ? reinterpret_cast<qint64>(object.imageData().constData()) ^ object.imageData().size()
        : object.image().cacheKey();
    // A failed decode is remembered as -1, which differs from unset, so the same bytes are not
    // decoded again for every row.
    if (cache.imageIndex != ObjectCache::unset && cache.imageKey == key)
        return cache.imageIndex;
    cache.imageKey = key;
    QImage image = object.image();
    if (image.isNull() && !object.imageData().isEmpty())
        image = QImage::fromData(object.imageData());
    if (image.isNull()) {
        cache.imageIndex = -1;
        problem(object.name(),
                QStringLiteral("the image does not decode; a placeholder is printed"));
    } else {
        cache.imageIndex = m_doc.addImage(image);
    }
    return cache.imageIndex;
}

int LayoutContext::fieldIndex(const ReportObject &object, ObjectCache &cache,
                              const Pipeline &pipeline, const QString &field)
{
    // The cached index is used only while it is in range and still names the requested field,
    // because a pipeline's fields may change between calls. A field that was not found is looked
    // up again each time, so it is picked up if it appears later; problem() keeps the repeated
    // report to one.
    if (cache.pipeline == &pipeline && cache.field >= 0 && cache.fieldName == field
        && cache.field < pipeline.fieldCount()) {
        const QString current = pipeline.fieldName(cache.field);
        // The same shared text is the same name; only a new one is compared.
        if (current.constData() == cache.pipelineFieldName.constData()
            || current.compare(field, Qt::CaseInsensitive) == 0) {
            cache.pipelineFieldName = current;
            return cache.field;
        }
    }
    cache.pipeline = &pipeline;
    cache.fieldName = field;
    cache.field = pipeline.fieldIndex(field);
    cache.pipelineFieldName = cache.field >= 0 ? pipeline.fieldName(cache.field) : QString();
    if (cache.field < 0)
        problem(object.name(),
                QStringLiteral("field '%1' is not in pipeline '%2'; the text is left empty")
                    .arg(field, pipeline.name()));
    return cache.field;
}

} // namespace r120::report
