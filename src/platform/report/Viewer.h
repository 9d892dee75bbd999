#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

class QPrinter;

namespace r120::report {

class Document;
class Report;

// Shows a report page by page: generation feeds it as pages are made, so the
// first page is on screen before the last exists. It shows one page at a
// time in a scroll box and draws only that page (thumbnails are drawn when
// they come into view); it keeps no rendered image of any page.
//
// Pages are numbered from 1. Zoom: page width, whole page, or a percentage
// kept within 25 to 250. pageChanged and statusChanged are emitted only
// when the page shown or the status text actually change.
class Viewer : public QWidget
{
    Q_OBJECT
public:
    enum class ZoomSetting { WholePage, PageWidth, Percentage };
    Q_ENUM(ZoomSetting)

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    Report *report() const;
    // Clears what is shown; the viewer does not own the report.
    void setReport(Report *report);

    // Generates the report into the viewer. Pages are shown as they come;
    // events other than user input are processed in between so the first
    // page paints at once. Returns when the report is complete; an
    // exception from the report (a data error, say) propagates and leaves
    // the pages generated so far.
    void generate();
    // The same, driven by the event loop: one page per turn of the loop,
    // returning at once. An error ends it with generationFailed().
    void startGeneration();
    bool isGenerating() const;
    // Stops a generation under way once the page being made is done: the
    // pages so far stay, and the report's generation ends (its
    // after-generation step runs). Nothing happens when none is under way.
    void stopGeneration();
    // Shows a document generated elsewhere.
    void setDocument(std::shared_ptr<Document> document);
    std::shared_ptr<Document> document() const;

    int pageCount() const;
    int absolutePageNo() const; // the page shown, 0 when none
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Clamped to the report's pages; while generating, a later page is
    // generated first.
    void gotoPage(int page);
    QString status() const;

    ZoomSetting zoomSetting() const;
    void setZoomSetting(ZoomSetting setting);
    // The scale shown, as a percentage of the real size (also in the page
    // width and whole page settings).
    int zoomPercentage() const;
    // Switches to the percentage setting; kept within 25 to 250.
    void setZoomPercentage(int percent);

    // Prints the report shown after the print dialog (with its page
    // range); false when the dialog is cancelled or there is nothing to
    // print.
    bool print();
    // Prints without a dialog, honouring the printer's page range.
    void print(QPrinter &printer);

    // The scroll box: positions, ranges (the size of the scrolled content)
    // and increments in pixels, and the size of the visible area. The
    // bottom position is verticalRange() - visibleHeight().
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int verticalRange() const;
    int verticalIncrement() const;
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    int horizontalRange() const;
    int horizontalIncrement() const;
    int visibleHeight() const;
    int visibleWidth() const;

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    QColor pageColor() const;
    void setPageColor(const QColor &color);
    int deadSpace() const; // pixels around the page
    void setDeadSpace(int pixels);

    // The outline and thumbnails beside the page.
    bool isSidePanelVisible() const;
    void setSidePanelVisible(bool visible);

signals:
    void pageChanged();
    void statusChanged();
    void zoomChanged();
    void generationFailed(const QString &message);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r120::report
