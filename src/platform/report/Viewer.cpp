/*
 * Shows a paged report on screen and runs its generation, either in one blocking loop or one step
 * per timer tick. Both ways attach the generator's document before its first step, and each
 * finished page arrives through pageReady, which extends the thumbnails and outline and shows the
 * first page. The Private struct holds the shared state: document, generator, zero-based page
 * index and zoom, from which layout and painting derive the same scale. Any new report, document
 * or run goes through resetDocument first, and a run that completes or is stopped ends in
 * finishGeneration. Public page numbers count from 1.
 */
#include "platform/report/Viewer.h"

#include "platform/report/Document.h"
#include "platform/report/Generator.h"
#include "platform/report/PainterDevice.h"
#include "platform/report/Report.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace r120::report {

namespace {

constexpr int minZoom = 25;
constexpr int maxZoom = 250;
constexpr int scrollIncrement = 20;
constexpr int thumbnailWidth = 110;

// The scroll box that shows the current page.
class PageView : public QAbstractScrollArea
{
public:
    // Both callbacks may be empty, so the events test them before calling.
    std::function<void(QPainter &, const QRect &)> paint;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        if (paint)
            paint(painter, viewport()->rect());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (resized)
            resized();
    }
    // Painting reads the scroll bars' values itself, so no pixels are shifted here; a full repaint
    // shows the new position.
    void scrollContentsBy(int, int) override { viewport()->update(); }
};

// One row per page; the delegate draws the page when the row is visible.
class ThumbnailModel : public QAbstractListModel
{
public:
    std::shared_ptr<Document> doc;
    // The row count the list has been told about. It is kept apart from the document's page count,
    // which grows during generation, because a model may change its count only between the begin
    // and end calls.
    int rows = 0;

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && doc)
            return doc->formatSettings().pageNumberText.arg(index.row() + 1);
        return QVariant();
    }
    void reset(std::shared_ptr<Document> document)
    {
        beginResetModel();
        doc = std::move(document);
        rows = doc ? doc->pageCount() : 0;
        endResetModel();
    }
    // Announces the pages added since the last call: with 3 rows known and 5 pages made, it
    // inserts rows 3 to 4.
    void grow()
    {
        const int count = doc ? doc->pageCount() : 0;
        if (count > rows) {
            beginInsertRows(QModelIndex(), rows, count - 1);
            rows = count;
            endInsertRows();
        }
    }
};

// Paints each thumbnail straight from the document whenever the list asks for it, and stores no
// images.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    ThumbnailDelegate(ThumbnailModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // All items take their shape from the first page. Before there is one, the ratio 1.414
        // gives an image 155 pixels high and an item of 126 by 185.
        const double ratio = m_model->doc && m_model->doc->pageCount() > 0
            ? m_model->doc->page(0).height() / m_model->doc->page(0).width()
            : 1.414;
        return QSize(thumbnailWidth + 16, static_cast<int>(thumbnailWidth * ratio) + 30);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const auto &doc = m_model->doc;
        if (!doc || index.row() >= doc->pageCount())
            return;
        const Page &page = doc->page(index.row());
        // Pixels per millimetre: a page 210 mm wide gets 110 / 210 = 0.524, so 297 mm of height
        // become 155 pixels.
        const double scale = thumbnailWidth / page.width();
        const QRect r(option.rect.x() + 8, option.rect.y() + 4, thumbnailWidth,
                      static_cast<int>(page.height() * scale));
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        painter->fillRect(r, Qt::white);
        painter->setPen(Qt::darkGray);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        // Keeps the page's content from spilling over the caption and the neighbouring items.
        painter->setClipRect(r);
        painter->translate(r.topLeft());
        PainterDevice::drawPage(*painter, *doc, index.row(), scale);
        // The caption is placed in the list's coordinates, so the clip and the translation must be
        // gone before it is drawn.
        painter->restore();
        painter->drawText(QRect(option.rect.x(), r.bottom() + 2, option.rect.width(), 20),
                          Qt::AlignHCenter | Qt::AlignTop, index.data().toString());
    }

private:
    ThumbnailModel *m_model;
};

} // namespace

struct Viewer::Private
{
    // The owning widget, needed here to emit its signals.
    Viewer *q;
    // Not owned: the viewer never deletes it, and generation needs it alive.
    Report *report = nullptr;
    // Shared with the generator during a run, and kept when the generator goes, so finished pages
    // stay visible.
    std::shared_ptr<Document> doc;
    std::unique_ptr<Generator> generator;
    bool generating = false;
    // True when the timer drives the steps, false for the blocking run.
    bool incremental = false;
    bool inStep = false; // inside the generator's step (its callbacks run)
    bool stopAsked = false; // stopGeneration() while inside a step
    int page = -1; // index of the page shown
    QString status;
    ZoomSetting zoomSetting = ZoomSetting::PageWidth;
    // Used only in the Percentage setting; the fitting settings leave it untouched.
    int percent = 100;
    QColor background = QColor(160, 160, 160);
    QColor pageColor = Qt::white;
    int deadSpace = 30;
    QTimer stepTimer;
    // Time since the blocking run last let events through.
    QElapsedTimer sinceEvents;

    QSplitter *splitter = nullptr;
    QTabWidget *side = nullptr;
    QTreeWidget *outline = nullptr;
    QListView *thumbnails = nullptr;
    ThumbnailModel *thumbModel = nullptr;
    PageView *view = nullptr;
    // Tree items by outline node index. The tree widget owns them, so this list must be emptied
    // whenever the tree is cleared.
    std::vector<QTreeWidgetItem *> outlineItems;
    // What the caller asked for; the panel also needs a document with an outline or thumbnails to
    // appear.
    bool sideVisible = true;

    double pxPerMm() const;
    void layoutView();
    void paintPage(QPainter &painter, const QRect &rect);
    void setPageIndex(int index);
    void updateStatus();
    void resetDocument(std::shared_ptr<Document> document);
    void pageReady(int index);
    void finishGeneration();
    bool step();
    void syncOutline();
    void updateSideVisibility();
};

double Viewer::Private::pxPerMm() const
{
    const double dpi = view->logicalDpiX() > 0 ? view->logicalDpiX() : 96.0;
    const double real = dpi / 25.4;
    if (zoomSetting == ZoomSetting::Percentage || !doc || doc->pageCount() == 0)
        return real * percent / 100.0;
    // While no page is shown the index is -1, and the first page stands in for it.
    const Page &p = doc->page(std::max(0, page));
    // This size does not depend on whether the scroll bars are showing. With the current viewport
    // size, a bar that appears would change the scale, which could hide the bar again.
    const QSize area = view->maximumViewportSize();
    const int bar = view->verticalScrollBar()->sizeHint().width();
    const double widthScale = (area.width() - bar - 2.0 * deadSpace) / p.width();
    // A box smaller than its margins would give a zero or negative scale, hence the lower bound.
    if (zoomSetting == ZoomSetting::PageWidth)
        return std::max(0.05, widthScale);
    const double heightScale = (area.height() - 2.0 * deadSpace) / p.height();
    const double whole = (area.width() - 2.0 * deadSpace) / p.width();
    return std::max(0.05, std::min(whole, heightScale));
}

// Must run after any change of page, zoom, margin or box size, since the scroll ranges depend on
// all of them.
void Viewer::Private::layoutView()
{
    QScrollBar *v = view->verticalScrollBar();
    QScrollBar *h = view->horizontalScrollBar();
    if (!doc || page < 0) {
        v->setRange(0, 0);
        h->setRange(0, 0);
        view->viewport()->update();
        return;
    }
    const Page &p = doc->page(page);
    const double scale = pxPerMm();
    const int contentW = static_cast<int>(std::ceil(p.width() * scale)) + 2 * deadSpace;
    const int contentH = static_cast<int>(std::ceil(p.height() * scale)) + 2 * deadSpace;
    const QSize vp = view->viewport()->size();
    v->setPageStep(vp.height());
    v->setSingleStep(scrollIncrement);
    // The range is only the hidden part: content 1200 high in a viewport of 800 scrolls from 0 to
    // 400. The scroll bar pulls a value beyond the new range back into it.
    v->setRange(0, std::max(0, contentH - vp.height()));
    h->setPageStep(vp.width());
    h->setSingleStep(scrollIncrement);
    h->setRange(0, std::max(0, contentW - vp.width()));
    view->viewport()->update();
}

// Works from the scroll bar values and the same scale as layoutView; if the two differed, the
// page's end could not be scrolled to exactly.
void Viewer::Private::paintPage(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, background);
    if (!doc || page < 0 || page >= doc->pageCount())
        return;
    const Page &p = doc->page(page);
    const double scale = pxPerMm();
    const int w = static_cast<int>(std::ceil(p.width() * scale));
    const int h = static_cast<int>(std::ceil(p.height() * scale));
    const int contentW = w + 2 * deadSpace;
    int x = deadSpace - view->horizontalScrollBar()->value();
    if (contentW < rect.width())
        x = (rect.width() - w) / 2; // centred when narrower than the box
    const int y = deadSpace - view->verticalScrollBar()->value();
    const QRect pageRect(x, y, w, h);
    // The shadow goes first, so the page covers all but a strip of 3 pixels at the right and
    // bottom.
    painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(pageRect, pageColor);
    painter.save();
    painter.setClipRect(pageRect);
    painter.translate(x, y);
    PainterDevice::drawPage(painter, *doc, page, scale);
    painter.restore();
}

// Asking for the page already shown does nothing, so its scroll position stays and no signal goes
// out. A real change starts at the top of the new page.
void Viewer::Private::setPageIndex(int index)
{
    if (index == page)
        return;
    page = index;
    view->verticalScrollBar()->setValue(0);
    layoutView();
    // Only clicks in the list lead to gotoPage, so selecting the row from code does not come back
    // here.
    if (thumbnails && index >= 0)
        thumbnails->setCurrentIndex(thumbModel->index(index));
    updateStatus();
    emit q->pageChanged();
}

void Viewer::Private::updateStatus()
{
    QString text;
    if (doc) {
        const FormatSettings &s = doc->formatSettings();
        // During a run the text names the page being made: with 3 pages finished it says 4.
        if (generating)
            text = s.generatingText.arg(doc->pageCount() + 1);
        else if (doc->pageCount() > 0)
            text = s.pageSetText.arg(page + 1).arg(doc->pageCount());
    }
    if (text != status) {
        status = text;
        emit q->statusChanged();
    }
}

// Timer and generator go first, so that no step can run against the document being replaced. It
// serves both for clearing the view (null) and for showing a finished document.
void Viewer::Private::resetDocument(std::shared_ptr<Document> document)
{
    stepTimer.stop();
    generator.reset();
    generating = false;
    doc = std::move(document);
    thumbModel->reset(doc);
    outline->clear();
    outlineItems.clear();
    updateSideVisibility();
    const int index = doc && doc->pageCount() > 0 ? 0 : -1;
    // The layout is redone in both branches because a new document may have another page size even
    // if the index stays the same. pageChanged is emitted only when the index differs.
    if (index != page) {
        page = index;
        view->verticalScrollBar()->setValue(0);
        layoutView();
        updateStatus();
        emit q->pageChanged();
    } else {
        layoutView();
        updateStatus();
    }
    syncOutline();
}

// Called by the generator from within its step. Only the first page is brought into view; later
// ones leave the reader's page alone.
void Viewer::Private::pageReady(int index)
{
    thumbModel->grow();
    syncOutline();
    if (page < 0)
        setPageIndex(index);
    else if (index == page)
        layoutView();
    updateStatus();
    // A timer-driven run returns to the event loop between steps anyway. The blocking one does so
    // for the first page and then at most about every 100 ms, with user input held back until
    // later.
    if (!incremental && (index == 0 || sinceEvents.elapsed() > 100)) {
        // Let the first page (and the status) paint while the rest is made.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents.restart();
    }
}

// Makes one step and returns true while there is more to do, so callers can loop on it. The last
// step, or a stop request, finishes the run and returns false. An exception is passed on with the
// generator still in place; generate and the timer handler then finish the run.
bool Viewer::Private::step()
{
    if (!generator)
        return false;
    bool more = false;
    inStep = true;
    try {
        more = generator->step();
    } catch (...) {
        inStep = false;
        stopAsked = false;
        throw;
    }
    inStep = false;
    if (more && !stopAsked)
        return true;
    stopAsked = false;
    finishGeneration();
    return false;
}

// The document stays, so a stopped run keeps the pages it made. The generating flag must be
// cleared before updateStatus, which otherwise would still announce a page in the making.
void Viewer::Private::finishGeneration()
{
    stepTimer.stop();
    generator.reset();
    generating = false;
    syncOutline();
    view->viewport()->update(); // the page count is known now
    thumbnails->viewport()->update();
    updateStatus();
}

// Adds only the nodes that have no tree item yet, so it can be called after every page. It relies
// on the outline growing at its end only.
void Viewer::Private::syncOutline()
{
    if (!doc || !doc->outlineEnabled())
        return;
    const auto &nodes = doc->outline();
    for (size_t i = outlineItems.size(); i < nodes.size(); ++i) {
        const OutlineNode &n = nodes[i];
        QTreeWidgetItem *item = nullptr;
        // The item list holds exactly the earlier nodes, so a parent index that is negative or not
        // yet reached puts the node at the top level.
        if (n.parent >= 0 && static_cast<size_t>(n.parent) < outlineItems.size())
            item = new QTreeWidgetItem(outlineItems[static_cast<size_t>(n.parent)]);
        else
            item = new QTreeWidgetItem(outline);
        item->setText(0, n.title);
        // The click handler uses this index to find the node again.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        outlineItems.push_back(item);
    }
}

// Tab 0 is the outline and tab 1 the thumbnails, in the order the constructor adds them. An
// enabled outline is brought to the front.
void Viewer::Private::updateSideVisibility()
{
    const bool any = doc && (doc->outlineEnabled() || doc->thumbnailsEnabled());
    side->setTabEnabled(0, doc && doc->outlineEnabled());
    side->setTabEnabled(1, doc && doc->thumbnailsEnabled());
    if (doc && doc->outlineEnabled())
        side->setCurrentIndex(0);
    side->setVisible(sideVisible && any);
}

// Builds the side panel and the page box inside a splitter, then connects their events to the
// private state. The panel stays hidden until a document offers something for it.
Viewer::Viewer(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(d->splitter);

    d->side = new QTabWidget(d->splitter);
    d->outline = new QTreeWidget(d->side);
    d->outline->setHeaderHidden(true);
    d->side->addTab(d->outline, tr("Estrutura"));
    d->thumbnails = new QListView(d->side);
    d->thumbModel = new ThumbnailModel;
    d->thumbModel->setParent(d->thumbnails);
    d->thumbnails->setModel(d->thumbModel);
    d->thumbnails->setItemDelegate(new ThumbnailDelegate(d->thumbModel, d->thumbnails));
    d->thumbnails->setUniformItemSizes(true);
    d->side->addTab(d->thumbnails, tr("Miniaturas"));
    d->side->setMinimumWidth(thumbnailWidth + 40);
    d->side->hide();

    d->view = new PageView;
    d->view->setParent(d->splitter);
    d->view->setFocusPolicy(Qt::StrongFocus);
    d->view->paint = [this](QPainter &p, const QRect &r) { d->paintPage(p, r); };
    d->view->resized = [this]() { d->layoutView(); };
    d->splitter->addWidget(d->side);
    d->splitter->addWidget(d->view);
    // Extra width goes to the page box, which is the splitter's second widget.
    d->splitter->setStretchFactor(1, 1);

    // An interval of zero fires whenever the event loop has handled its pending events, so the
    // window stays responsive between steps.
    d->stepTimer.setInterval(0);
    connect(&d->stepTimer, &QTimer::timeout, this, [this]() {
        // Qt does not support exceptions leaving a slot into the event loop, so failures end the
        // run here and are reported by signal.
        try {
            d->step();
        } catch (const std::exception &e) {
            d->finishGeneration();
            emit generationFailed(QString::fromUtf8(e.what()));
        } catch (...) {
            d->finishGeneration();
            emit generationFailed(tr("Erro desconhecido ao gerar o relatório"));
        }
    });
    connect(d->outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!d->doc)
            return;
        const int index = item->data(0, Qt::UserRole).toInt();
        const OutlineNode &n = d->doc->outline()[static_cast<size_t>(index)];
        // The page comes first, because changing it resets the scroll position and range. The
        // offset leaves out the top margin, so where the range allows it the target lands one
        // margin below the top edge.
        gotoPage(n.page + 1);
        setVerticalPosition(static_cast<int>(n.y * d->pxPerMm()));
    });
    connect(d->thumbnails, &QListView::clicked, this,
            [this](const QModelIndex &index) { gotoPage(index.row() + 1); });
    d->sinceEvents.start();
    d->updateStatus();
}

// QWidget deletes remaining children in its own destructor, when d no longer exists, hence the
// explicit delete.
Viewer::~Viewer()
{
    // The child widgets call back into d; they go first.
    d->stepTimer.stop();
    delete d->splitter;
}

Report *Viewer::report() const
{
    return d->report;
}

// Clears the view without generating anything; that takes a separate call.
void Viewer::setReport(Report *report)
{
    d->report = report;
    d->resetDocument(nullptr);
}

// Returns when the run has ended. Failures go to the caller as exceptions, not through
// generationFailed.
void Viewer::generate()
{
    if (!d->report)
        return;
    d->resetDocument(nullptr);
    d->generator = std::make_unique<Generator>(*d->report);
    d->generator->setPageReady([this](int index) { d->pageReady(index); });
    d->incremental = false;
    // Must be set before the first step, since pageReady reads the pages from it.
    d->doc = d->generator->document();
    d->thumbModel->reset(d->doc);
    d->updateSideVisibility();
    d->generating = true;
    d->updateStatus();
    d->sinceEvents.restart();
    try {
        while (d->step()) { }
    } catch (...) {
        d->finishGeneration();
        throw;
    }
}

// Sets up the same run as generate but returns at once; the timer then makes the steps, and
// failures arrive through generationFailed.
void Viewer::startGeneration()
{
    if (!d->report)
        return;
    d->resetDocument(nullptr);
    d->generator = std::make_unique<Generator>(*d->report);
    d->generator->setPageReady([this](int index) { d->pageReady(index); });
    d->incremental = true;
    d->doc = d->generator->document();
    d->thumbModel->reset(d->doc);
    d->updateSideVisibility();
    d->generating = true;
    d->updateStatus();
    d->stepTimer.start();
}

// Pages already made stay on view.
void Viewer::stopGeneration()
{
    if (!d->generator)
        return;
    // The generator is busy on the stack below: it goes once its step ends.
    if (d->inStep) {
        d->stopAsked = true;
        return;
    }
    d->finishGeneration();
}

bool Viewer::isGenerating() const
{
    return d->generating;
}

void Viewer::setDocument(std::shared_ptr<Document> document)
{
    d->resetDocument(std::move(document));
}

std::shared_ptr<Document> Viewer::document() const
{
    return d->doc;
}

int Viewer::pageCount() const
{
    return d->doc ? d->doc->pageCount() : 0;
}

// Gives 0 when no page is shown, as the index is then -1.
int Viewer::absolutePageNo() const
{
    return d->page + 1;
}

void Viewer::firstPage()
{
    gotoPage(1);
}

void Viewer::priorPage()
{
    // The zero-based index equals the previous page's number: on the fifth page it is 4, which
    // asks for page 4.
    if (d->page > 0)
        gotoPage(d->page);
}

void Viewer::nextPage()
{
    // On the fifth page the index is 4, so this asks for page 6. During a run that page is made if
    // needed; past the end the current page stays.
    gotoPage(d->page + 2);
}

void Viewer::lastPage()
{
    if (d->generating) {
        // The final count is unknown during a run, so an unreachable number makes gotoPage finish
        // all pages first.
        gotoPage(INT_MAX);
        return;
    }
    gotoPage(pageCount());
}

// Takes a number counted from 1 and limits it to the existing pages: 12 of 10 shows the tenth.
// During a run it blocks until the page exists or the run ends; after a standard exception it
// shows the nearest page that was made.
void Viewer::gotoPage(int page)
{
    if (!d->doc)
        return;
    if (d->generating && page > d->doc->pageCount()) {
        // Pages not made yet are made now.
        try {
            while (d->doc->pageCount() < page && d->step()) { }
        } catch (const std::exception &e) {
            d->finishGeneration();
            emit generationFailed(QString::fromUtf8(e.what()));
        }
    }
    const int count = d->doc->pageCount();
    // Also keeps the clamp below valid, which needs an upper bound of at least 1.
    if (count == 0)
        return;
    d->setPageIndex(std::clamp(page, 1, count) - 1);
}

QString Viewer::status() const
{
    return d->status;
}

Viewer::ZoomSetting Viewer::zoomSetting() const
{
    return d->zoomSetting;
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    if (setting == d->zoomSetting)
        return;
    d->zoomSetting = setting;
    d->layoutView();
    emit zoomChanged();
}

// For the fitting settings the percentage is worked out from the current scale: 3.92 pixels per
// millimetre at 96 dpi gives 3.92 / 3.78, or 104.
int Viewer::zoomPercentage() const
{
    if (d->zoomSetting == ZoomSetting::Percentage)
        return d->percent;
    const double dpi = d->view->logicalDpiX() > 0 ? d->view->logicalDpiX() : 96.0;
    return static_cast<int>(std::lround(d->pxPerMm() / (dpi / 25.4) * 100.0));
}

void Viewer::setZoomPercentage(int percent)
{
    // Limited before the comparison, so asking for 1000 twice gives 250 and signals only once.
    // Setting a percentage also leaves the fitting settings.
    percent = std::clamp(percent, minZoom, maxZoom);
    if (d->zoomSetting == ZoomSetting::Percentage && percent == d->percent)
        return;
    d->zoomSetting = ZoomSetting::Percentage;
    d->percent = percent;
    d->layoutView();
    emit zoomChanged();
}

// Completes a running generation first, so the dialog offers the full page range. Returns false
// when there is nothing to print or the dialog is cancelled.
bool Viewer::print()
{
    if (d->generating) {
        while (d->step()) { }
    }
    if (!d->doc || d->doc->pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    const PageSetup &setup = d->doc->pageSetup();
    printer.setDocName(setup.documentName);
    // An empty name or "Default" in any case keeps the printer that QPrinter selected.
    if (!setup.printerName.isEmpty()
        && setup.printerName.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
        printer.setPrinterName(setup.printerName);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, d->doc->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PainterDevice::print(*d->doc, printer);
    return true;
}

// Prints without a dialog, after completing any running generation; a document without pages
// prints nothing.
void Viewer::print(QPrinter &printer)
{
    if (d->generating) {
        while (d->step()) { }
    }
    if (d->doc && d->doc->pageCount() > 0)
        PainterDevice::print(*d->doc, printer);
}

int Viewer::verticalPosition() const
{
    return d->view->verticalScrollBar()->value();
}

void Viewer::setVerticalPosition(int position)
{
    d->view->verticalScrollBar()->setValue(position);
}

int Viewer::verticalRange() const
{
    const QScrollBar *v = d->view->verticalScrollBar();
    // Adds the visible part back to the scrollable one: 400 + 800 gives the content height of
    // 1200. If the page fits, the result is the viewport's height.
    return v->maximum() + v->pageStep();
}

int Viewer::verticalIncrement() const
{
    return d->view->verticalScrollBar()->singleStep();
}

int Viewer::horizontalPosition() const
{
    return d->view->horizontalScrollBar()->value();
}

void Viewer::setHorizontalPosition(int position)
{
    d->view->horizontalScrollBar()->setValue(position);
}

int Viewer::horizontalRange() const
{
    const QScrollBar *h = d->view->horizontalScrollBar();
    // The full content width, found in the same way as the height in verticalRange.
    return h->maximum() + h->pageStep();
}

int Viewer::horizontalIncrement() const
{
    return d->view->horizontalScrollBar()->singleStep();
}

int Viewer::visibleHeight() const
{
    return d->view->viewport()->height();
}

int Viewer::visibleWidth() const
{
    return d->view->viewport()->width();
}

QColor Viewer::backgroundColor() const
{
    return d->background;
}

void Viewer::setBackgroundColor(const QColor &color)
{
    // Colours do not affect the layout, so a repaint is enough.
    d->background = color;
    d->view->viewport()->update();
}

QColor Viewer::pageColor() const
{
    return d->pageColor;
}

void Viewer::setPageColor(const QColor &color)
{
    // Applies to the page box only; the thumbnails keep their white paper.
    d->pageColor = color;
    d->view->viewport()->update();
}

int Viewer::deadSpace() const
{
    return d->deadSpace;
}

void Viewer::setDeadSpace(int pixels)
{
    // The margin enters both the fitted scale and the scroll ranges, so the layout must follow.
    // Negative values count as 0.
    d->deadSpace = std::max(0, pixels);
    d->layoutView();
}

bool Viewer::isSidePanelVisible() const
{
    return d->sideVisible;
}

void Viewer::setSidePanelVisible(bool visible)
{
    // Remembered even if the current document has nothing to show there, and applied again when
    // the next one arrives.
    d->sideVisible = visible;
    d->updateSideVisibility();
}

} // namespace r120::report
