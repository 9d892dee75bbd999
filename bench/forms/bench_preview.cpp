// The preview window on the demo plant's R120 report, as a supervisor uses
// it: the "Visualiza" command of a report window (the run's filter keys and
// chamber query, then the preview), the first page painted, then pages
// reached with the page box and with Ctrl+End. The demo plant is generated
// first, outside the timing. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
//   bench_preview [--head N] [--chambers N] [--days N] [--keep FOLDER]
#include "bench/BenchSession.h"
#include "forms/C_Print_Form7.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview7.h"
#include "platform/db/DateTime.h"
#include "platform/report/Viewer.h"
#include "platform/ui/RegionalSettings.h"
#include "reports/quarters/run/QuartersRun.h"
#include "session/U_Global_Library.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <random>
#include <vector>

using namespace r120;

namespace {

// Times every paint of the preview's page view that shows a page, paint
// included: the event is delivered from inside the filter.
class PaintWatch : public QObject
{
public:
    // Borrowed from main, which sets it before installing the filter. The filter reads it without
    // a null check.
    QElapsedTimer *clock = nullptr;
    // Stays empty until a page has been painted. Once set, it also turns the watch off, since the
    // filter lets every later paint through untouched.
    std::optional<double> firstPage; // ms on the clock

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_inside lets the paint sent from this filter pass: an application-wide filter sees that
        // event too, and without the flag it would send it again without end.
        if (event->type() != QEvent::Paint || m_inside || firstPage || !isPageView(watched))
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        firstPage = clock->nsecsElapsed() / 1e6;
        // The widget has already handled the paint above, so true keeps Qt from delivering it a
        // second time.
        return true;
    }

private:
    static bool isPageView(QObject *o)
    {
        auto *w = qobject_cast<QWidget *>(o);
        // Paint events of a scroll area go to its viewport, a child widget, so the area is the
        // parent. The cast also accepts subclasses, hence the exact class name test that follows.
        auto *area = w ? qobject_cast<QAbstractScrollArea *>(w->parentWidget()) : nullptr;
        // The page view is the viewer's plain scroll area (the side panel's
        // lists are item views).
        if (!area || qstrcmp(area->metaObject()->className(), "QAbstractScrollArea") != 0)
            return false;
        // Paints that come before the preview has a page are not counted: a blank view must not
        // pass for the first page.
        auto *preview = qobject_cast<forms::TCF_Preview7 *>(area->window());
        return preview && preview->ppViewer1->pageCount() > 0;
    }

    bool m_inside = false;
};

// The report window's preview command: the run, then the preview.
class BenchWindow : public forms::TCF_Print_Form7
{
public:
    // The run is held by reference and must outlive the window, while the filter panel is copied.
    BenchWindow(quarters::QuartersRun &run, const quarters::FilterPanel &panel)
        : m_run(run)
        , m_panel(panel)
    {
    }

    QElapsedTimer *clock = nullptr;
    double prepared = 0; // ms on the clock

    // The run must be prepared before its report goes to the preview. main relies on this call
    // lasting until the preview is closed, because it reads the results right after the click.
    void B_VisualizaClick(QObject *Sender) override
    {
        m_run.prepare(m_panel);
        prepared = clock->nsecsElapsed() / 1e6;
        Preview(Sender, m_run.report().ppRel());
    }

private:
    quarters::QuartersRun &m_run;
    quarters::FilterPanel m_panel;
};

// sendEvent delivers at once and regardless of focus, so the key handlers have finished when this
// returns and the caller can time them.
void sendKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(w, &release);
}

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper middle one: for 50 samples, index 25, the 26th smallest. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, whose constructor chooses the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchPlant plant(app.arguments(), 2);
    generatePlant(plant, out);
    out.flush();
    // A high-water mark taken once the plant exists, to be printed beside the final peak.
    const long baseline = peakMegabytes();
    ui::RegionalSettings::setDecimalSeparator(QLatin1Char(','));
    ui::RegionalSettings::setThousandSeparator(QLatin1Char('.'));

    BenchSession session(plant);
    db::Connection &connection = session.connection();
    connection.open();
    quarters::QuartersDataSets ds(connection);
    quarters::QuartersRun run(ds);
    ds.openLinhaProducao();
    run.readPrintOption(1);
    const quarters::FilterPanel panel = busiestDayPanel(plant);

    // Declared before the watch and the window, which keep pointers to it, so it is destroyed
    // after them.
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    // Installed on the application because the preview window does not exist yet.
    app.installEventFilter(&watch);
    BenchWindow window(run, panel);
    window.clock = &clock;
    window.show();

    int pages = 0;
    double generated = 0;
    std::vector<double> pageBox;
    double ctrlEnd = 0;
    int wrongPages = 0;
    QTimer measure;
    // The poll sets the precision of the "every page generated" figure: it can come up to about
    // one interval late.
    measure.setInterval(5);
    QObject::connect(&measure, &QTimer::timeout, [&] {
        forms::TCF_Preview7 *preview = forms::CF_Preview7;
        // Leaves the timer running, so the test is repeated at the next tick until the preview has
        // finished.
        if (!preview || !preview->executed())
            return;
        // Stopped before processEvents below, which could otherwise fire the timer again and start
        // a second measurement inside this one.
        measure.stop();
        generated = clock.nsecsElapsed() / 1e6;
        report::Viewer *viewer = preview->ppViewer1;
        forms::TNumEdit *box = preview->NumEdit1;
        pages = viewer->pageCount();
        QCoreApplication::processEvents();
        // The fixed seed repeats the same page sequence from run to run for the same page count.
        // Both ends of the range can be drawn, and a page may come up twice.
        std::mt19937 random(120);
        std::uniform_int_distribution<int> pick(1, pages);
        QElapsedTimer t;
        for (int i = 0; i < 50; ++i) {
            const int page = pick(random);
            box->setText(QString::number(page));
            // Filling the box is not timed; the clock covers the Return key and the repaint it
            // leads to.
            t.start();
            sendKey(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            preview->repaint(); // everything the user sees, painted now
            pageBox.push_back(t.nsecsElapsed() / 1e6);
            if (viewer->absolutePageNo() != page)
                ++wrongPages;
        }
        // Goes back to page one and lets its paint finish, so Ctrl+End has a real distance to
        // cover and is not charged for older work.
        viewer->firstPage();
        QCoreApplication::processEvents();
        t.start();
        sendKey(box, Qt::Key_End, Qt::ControlModifier, QString());
        preview->repaint();
        ctrlEnd = t.nsecsElapsed() / 1e6;
        if (viewer->absolutePageNo() != pages)
            ++wrongPages;
        // Ends the preview and so lets the click in main return.
        preview->close();
    });
    // Started before the click, because the ticks have to arrive from the event loop that runs
    // inside it.
    measure.start();

    clock.start();
    window.B_Visualiza->click();
    const double command = clock.nsecsElapsed() / 1e6;
    window.close();

    out << "report of " << plant.busiest.date.toString(QStringLiteral("dd/MM/yyyy")) << ", line "
        << plant.busiest.line << " (" << plant.busiest.head << " head): " << pages << " pages\n";
    if (!watch.firstPage) {
        out << "  the first page was never painted\n";
        return 1;
    }
    const double first = *watch.firstPage;
    out << QStringLiteral("  Visualiza to first page painted      %1 ms (goal <= 300)\n")
               .arg(first, 8, 'f', 1);
    out << QStringLiteral("    of which the run (keys, chambers)  %1 ms\n")
               .arg(window.prepared, 8, 'f', 1);
    out << QStringLiteral("    of which the preview window        %1 ms\n")
               .arg(first - window.prepared, 8, 'f', 1);
    out << QStringLiteral("  every page generated                 %1 ms\n")
               .arg(generated, 8, 'f', 1);
    out << QStringLiteral("  page box, 50 random pages: median    %1 ms, max %2 ms (goal <= 30)\n")
               .arg(median(pageBox), 8, 'f', 1)
               .arg(*std::max_element(pageBox.begin(), pageBox.end()), 0, 'f', 1);
    out << QStringLiteral("  Ctrl+End to the last page            %1 ms (goal <= 30)\n")
               .arg(ctrlEnd, 8, 'f', 1);
    out << QStringLiteral("  command closed after                 %1 ms\n").arg(command, 8, 'f', 1);
    out << "  peak memory " << peakMegabytes() << " MB (" << baseline
        << " MB after generating the plant; goal < 250)\n";
    if (wrongPages)
        out << "  " << wrongPages << " page changes did NOT reach their page\n";
    // A page change that missed its page fails the run. The time and memory goals are only printed
    // and do not affect the exit code.
    return wrongPages == 0 ? 0 : 1;
}
