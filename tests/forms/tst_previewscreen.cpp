// The preview window on a real X server (run under xvfb-run): the R120
// report of a demo plant's busiest day, opened through the report window's
// preview command, and a screenshot of what the screen shows, saved as
// preview-screenshot.png in the build folder for a person to look at.
#include "devdb/demo/DemoPlant.h"
#include "devdb/server/KorvaServer.h"
#include "forms/C_Print_Form7.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview7.h"
#include "platform/db/DateTime.h"
#include "platform/report/Viewer.h"
#include "platform/ui/RegionalSettings.h"
#include "reports/quarters/run/QuartersRun.h"
#include "session/U_Global_Library.h"
#include "support/Checks.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace r120;

namespace {

// The preview command as a derived window supplies it. The run is a plain pointer that the test
// must set before the button is clicked, because the handler uses it without a null check.
class ReportWindow : public forms::TCF_Print_Form7
{
public:
    quarters::QuartersRun *run = nullptr;
    quarters::FilterPanel panel;

    void B_VisualizaClick(QObject *Sender) override
    {
        // The panel's values go into the run before its report is handed to Preview.
        run->prepare(panel);
        Preview(Sender, run->report().ppRel());
    }
};

} // namespace

class tst_PreviewScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenshotOfAPlantReport();

private:
    QTemporaryDir m_dir;
    devdb::DemoPlantOptions m_options;
    // Chosen once in initTestCase; the test takes its line and its date from here to fill the
    // filter panel.
    devdb::DemoPlantSummary::Day m_day;
};

void tst_PreviewScreen::initTestCase()
{
    // Grabbing the screen needs a real X display. A failed check here makes Qt Test skip the
    // screenshot test instead of saving a picture from another platform plugin.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ui::RegionalSettings::setDecimalSeparator(QLatin1Char(','));
    ui::RegionalSettings::setThousandSeparator(QLatin1Char('.'));
    m_options.headPerDay = 800;
    m_options.chambers = 8;
    m_options.days = 1;
    m_options.password = QStringLiteral("screen");
    m_options.rolePassword = QStringLiteral("screen-role");
    devdb::DemoPlantSummary summary;
    R120_CHECK(summary = devdb::createDemoPlant(m_dir.path(), m_options));
    // Only a strictly greater head count replaces the day, so the first of equal days stays: 300,
    // 800, 800 gives the second entry.
    for (const auto &day : summary.days) {
        if (day.head > m_day.head)
            m_day = day;
    }
    QVERIFY(m_day.head > 0);
    qputenv("R120_ROLE_PASSWORD", m_options.rolePassword.toUtf8());
    devdb::KorvaServer::install();
}

void tst_PreviewScreen::cleanupTestCase()
{
    ui::RegionalSettings::resetToSystem();
}

void tst_PreviewScreen::screenshotOfAPlantReport()
{
    session::TGlobal_Library session;
    db::Connection &connection = session.DBXConnection;
    connection.setDatabase(QStringLiteral("sqlite:") + m_dir.path());
    connection.setUserName(m_options.userName);
    connection.setPassword(m_options.password);
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    R120_CHECK(connection.open());
    quarters::QuartersDataSets ds(connection);
    quarters::QuartersRun run(ds);
    R120_CHECK(ds.openLinhaProducao());
    R120_CHECK(run.readPrintOption(1));

    ReportWindow window;
    // The window keeps only the address. The run is declared before the window, so it is destroyed
    // after it.
    window.run = &run;
    window.panel.linhaProducao = m_day.line;
    window.panel.dataAbate = db::datetime::fromDate(m_day.date);
    window.panel.dataBase = *window.panel.dataAbate + 2;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int pages = 0;
    int boxPage = 0;
    QString status;
    QImage shot;
    const QString file = QStringLiteral(R120_SCREENSHOT);
    bool saved = false;
    // The timer has to run before the click: the click returns only once the preview is closed, so
    // these steps happen inside the preview's own event loop.
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [&] {
        // Until the preview exists, has executed and is the active window, the tick does nothing
        // and the next one, 20 ms later, looks again.
        forms::TCF_Preview7 *preview = forms::CF_Preview7;
        if (!preview || !preview->executed() || !preview->isActiveWindow())
            return;
        // Stopped before the wait below, which handles events: in 300 ms a 20 ms timer could fire
        // some 15 times and enter this lambda again.
        timer->stop();
        // The second page, so the header and a chamber's carcasses show.
        preview->SpeedButton5->click();
        QTest::qWait(300); // let the X server show what was painted
        pages = preview->ppViewer1->pageCount();
        boxPage = static_cast<int>(preview->NumEdit1->Value());
        status = preview->L_Status->text();
        const QRect frame = preview->frameGeometry();
        // Window 0 is the whole screen, cropped to the preview's frame, so the picture holds what
        // X really shows, title bar included.
        shot = preview->screen()
                   ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                   .toImage();
        saved = shot.save(file);
        // Ends the modal showing, which lets the click on B_Visualiza return to the checks.
        preview->close();
    });
    timer->start();
    window.B_Visualiza->click();

    // Still false if the timer never reached a ready preview, or if the file could not be written.
    QVERIFY2(saved, qPrintable(file));
    QVERIFY2(pages >= 10, qPrintable(QString::number(pages)));
    QCOMPARE(boxPage, 2);
    QCOMPARE(status, QStringLiteral("Página 2 de %1").arg(pages));
    // A real picture: many colours, not one flat fill.
    QSet<QRgb> colours;
    // Every seventh pixel both ways is enough: a 700 by 700 picture gives 100 by 100 samples, and
    // the set keeps each colour once.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    qInfo("screenshot: %s (%dx%d, %d pages)", qPrintable(file), shot.width(), shot.height(), pages);
}

QTEST_MAIN(tst_PreviewScreen)
#include "tst_previewscreen.moc"
