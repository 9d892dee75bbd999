/*
 * Drives the generation of a document one page at a time. The first step() runs the report's
 * before-print callback, fixes the document's settings and starts the body run; every step that
 * gets that far then builds one page in a fixed order: header, body, removal of content that must
 * move on, footer, outline. The layout context carries state from page to page, including content
 * waiting for the next one. Generation ends when the body is done, when pages stop making
 * progress, or when something throws, and the after-generation callback then runs once.
 */
#include "platform/report/Generator.h"

#include "platform/report/BandLayout_p.h"
#include "platform/report/BodyRun_p.h"
#include "platform/report/Document.h"
#include "platform/report/LayoutContext_p.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <algorithm>

namespace r120::report {

namespace {

// Local date and time as days since 30 December 1899, with the time of day as the fraction: noon
// on 1 January 1900 is 2.5.
double nowAsDayNumber()
{
    // The clock is read once, so that date and time cannot fall on either side of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()))
        + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// The report is held by reference and must outlive the generator. The document is shared, so
// callers may keep it after the generator is gone.
struct Generator::Private
{
    explicit Private(Report &r)
        : report(r)
        , doc(std::make_shared<Document>())
    {
        // Gives the document its page setup and settings before the first step, for callers that
        // look at it early.
        describe();
    }

    void describe();
    void begin();
    bool page();
    // The report's after-generation step, once, for a generation that
    // started; whatever it throws stays here.
    void end() noexcept;

    Report &report;
    std::shared_ptr<Document> doc;
    std::unique_ptr<LayoutContext> ctx; // outlives the runs
    std::unique_ptr<BodyRun> main;
    PageReady pageReady;
    PreparedBand header;
    PreparedBand footer;
    bool started = false;
    bool finished = false;
    bool ended = false;
    int stalls = 0;
};

void Generator::Private::describe()
{
    doc->setPageSetup(report.pageSetup());
    doc->setFormatSettings(report.formatSettings());
    doc->setOutlineEnabled(report.outlineEnabled());
    doc->setThumbnailsEnabled(report.thumbnailsEnabled());
}

void Generator::Private::begin()
{
    // Set before the callback runs: should beforePrint throw, end() still sees a started
    // generation and runs the after-generation step.
    started = true;
    if (report.beforePrint())
        report.beforePrint()(report);
    // Copied again because beforePrint may have changed the report. From here on page() reads the
    // page setup from the document, not the report.
    doc->setPageSetup(report.pageSetup());
    doc->setFormatSettings(report.formatSettings());
    doc->setOutlineEnabled(report.outlineEnabled());
    doc->setThumbnailsEnabled(report.thumbnailsEnabled());
    doc->setPrintDateTime(nowAsDayNumber());
    ctx = std::make_unique<LayoutContext>(report, *doc);
    main = std::make_unique<BodyRun>(*ctx, report, 0);
    main->start();
}

void Generator::Private::end() noexcept
{
    if (!started || ended)
        return;
    // Set before the call, so that a callback that throws or leads back here is not run a second
    // time.
    ended = true;
    if (!report.afterGeneration())
        return;
    // end() runs in the destructor and while step() handles another exception; letting one escape
    // would terminate the program.
    try {
        report.afterGeneration()(report);
    } catch (...) {
    }
}

// Builds one page and appends it to the document; returns whether more pages follow.
bool Generator::Private::page()
{
    const PageSetup &setup = doc->pageSetup();
    ctx->beginPage();
    const float left = static_cast<float>(setup.leftMargin);
    const float width
        = static_cast<float>(setup.pageWidth() - setup.leftMargin - setup.rightMargin);
    const float limit = static_cast<float>(setup.pageHeight() - setup.bottomMargin);
    float top = static_cast<float>(setup.topMargin);

    // Only the footer's height is needed now, to keep its space free. Its content is prepared
    // after the body has been filled.
    Band *footerBand = report.band(Band::Type::PageFooter);
    const float footerHeight
        = footerBand && footerBand->isVisible() ? static_cast<float>(footerBand->height()) : 0.0f;
    Band *headerBand = report.band(Band::Type::PageHeader);
    if (headerBand && ctx->layout().prepare(*headerBand, main.get(), header)) {
        // A header may take at most half the page, so bands always have room.
        const float room = std::max(0.0f, (limit - footerHeight - top) / 2);
        // -1 means no clipping. With limit 800, a footer of 40 and top at 40, room is 360: a
        // header of 400 is cut to 360 and the body starts at 400.
        int clip = -1;
        float height = header.height;
        if (height > room) {
            ctx->problem(
                headerBand->name(),
                QStringLiteral("the page header is taller than half the page; it is clipped"));
            height = room;
            clip = ctx->list().addClip(QRectF(0, top, setup.pageWidth(), height));
        }
        ctx->list().append(header.items, left, top, clip);
        top += height;
    }

    Region region;
    region.x = left;
    region.width = width;
    region.y = top;
    region.bottom = limit - footerHeight;
    region.fresh = true;
    // Content height on this page is measured from below the header; cutStash() relies on it to
    // size what it moves.
    ctx->resetFlow(top);
    // Both values are taken before fill(): the first to tell later whether any band was placed,
    // the second because filling can move on to other groups.
    const long progress = ctx->progress;
    const int continuing = main->continuingOutlineNode();

    bool done;
    if (region.bottom - region.y < 1.0f) {
        ctx->problem(report.name(),
                     QStringLiteral(
                         "the page has no room for bands between its header, footer and margins"));
        done = true;
    } else {
        done = main->fill(region);
    }
    // The cut comes before the footer is appended, since it takes the items from the unit's start
    // onwards and the footer would otherwise move along with them.
    bool moved = false;
    if (!done) {
        if (Unit *unit = ctx->movableUnit()) {
            ctx->cutStash(*unit);
            moved = true;
        }
        main->pageFinished();
    }

    if (footerBand && ctx->layout().prepare(*footerBand, main.get(), footer))
        ctx->list().append(footer.items, left, limit - footerHeight);
    // Follows the cut, so that groups moved to the next page are not listed under this one.
    if (doc->outlineEnabled())
        ctx->finishPageOutline(continuing, main->deepestOutlineLevel());

    if (!done && ctx->progress == progress && !moved) {
        // Each unit moves to a new page at most once, and a page that
        // receives moved content is followed by one where the next band is
        // placed even if it must be clipped: pages that neither place nor
        // move anything cannot follow each other for long.
        if (++stalls >= 3) {
            ctx->problem(
                report.name(),
                QStringLiteral("the layout stopped making progress; generation ended early"));
            done = true;
        }
    } else {
        stalls = 0;
    }
    // The page is added even when generation stops early, so the document keeps what was placed on
    // it.
    doc->appendPage(ctx->takePage());
    if (done) {
        finished = true;
        doc->setComplete(true);
    }
    return !done;
}

Generator::Generator(Report &report)
    : d(std::make_unique<Private>(report))
{
}

Generator::~Generator()
{
    if (d) {
        // A generation given up before its last page ends here.
        d->end();
        // The run holds a reference to the context, so it has to go first.
        d->main.reset();
        d->ctx.reset();
    }
}

void Generator::setPageReady(PageReady callback)
{
    d->pageReady = std::move(callback);
}

// An exception drops the page being built, marks the generation finished and is passed on; pages
// already appended stay, and later calls return false. The page-ready callback is outside the try
// block, so an exception from it does not end the generation.
bool Generator::step()
{
    if (d->finished)
        return false;
    try {
        if (!d->started)
            d->begin();
        d->page();
    } catch (...) {
        d->finished = true;
        d->end();
        throw;
    }
    // On the last page the after-generation step comes before the page-ready callback.
    if (d->finished)
        d->end();
    if (d->pageReady)
        d->pageReady(d->doc->pageCount() - 1);
    return !d->finished;
}

void Generator::run()
{
    while (step()) { }
}

bool Generator::isFinished() const
{
    return d->finished;
}

std::shared_ptr<Document> Generator::document() const
{
    return d->doc;
}

// The returned pointer keeps the document alive after the local generator is destroyed.
std::shared_ptr<Document> Generator::generate(Report &report)
{
    Generator generator(report);
    generator.run();
    return generator.document();
}

} // namespace r120::report
