// The sample host on a real X server (run under xvfb-run), as a supervisor
// uses it: r120-host opens the R120 window on a demo plant, the dates are
// typed, the chamber picker is opened and closed, the report is previewed
// and everything is closed again, all through the X server with xdotool.
// Screenshots of the filter panel, the chamber picker and the preview are
// saved in the build folder for a person to look at.

#include "devdb/DemoPlant.h"
#include "support/ExceptionCheck.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

// Runs xdotool with `arguments`; its output, or none on failure.
std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first window whose title holds `title`, waiting until it is mapped.
QString waitForWindow(const QString &title)
{
    const std::optional<QString> ids
        = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
    return ids ? ids->split(QLatin1Char('\n')).first() : QString();
}

QRect geometry(const QString &window)
{
    QRect rect;
    const QString shell
        = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
              .value_or(QString());
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (name == QLatin1String("X"))
            rect.moveLeft(value);
        else if (name == QLatin1String("Y"))
            rect.moveTop(value);
        else if (name == QLatin1String("WIDTH"))
            rect.setWidth(value);
        else if (name == QLatin1String("HEIGHT"))
            rect.setHeight(value);
    }
    return rect;
}

// A click at (x, y) of the window.
bool click(const QString &window, int x, int y)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QString::number(x), QString::number(y), QStringLiteral("click"),
                    QStringLiteral("1")})
        .has_value();
}

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text})
        .has_value();
}

bool key(const QString &keys)
{
    return xdotool(QStringList {QStringLiteral("key")} + keys.split(QLatin1Char(' '))).has_value();
}

// Saves what the screen shows of the window; the number of colours in it.
int screenshot(const QString &window, const QString &file)
{
    QTest::qWait(700); // let the host paint what it was asked to
    const QRect rect = geometry(window);
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                            .toImage();
    if (shot.isNull() || !shot.save(file))
        return 0;
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    return colours.size();
}

} // namespace

class tst_HostScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void supervisorPreviewsTheReport();

private:
    QTemporaryDir m_dir;
};

void tst_HostScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing");
    r120::devdb::DemoPlantOptions options;
    options.headPerDay = 200;
    options.chambers = 6;
    options.days = 1;
    options.firstDay = QDate(2026, 11, 30);
    options.password = QStringLiteral("demo");
    options.rolePassword = QStringLiteral("papel-tela");
    R120_VERIFY_NO_THROW(r120::devdb::createDemoPlant(m_dir.path(), options));
}

void tst_HostScreen::supervisorPreviewsTheReport()
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("R120_ROLE_PASSWORD"), QStringLiteral("papel-tela"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(R120_HOST_PATH),
               {QStringLiteral("--library"), QStringLiteral(R120_LIBRARY_PATH),
                QStringLiteral("-s"), QStringLiteral("sqlite:") + m_dir.path(),
                QStringLiteral("-u"), QStringLiteral("DEMO"), QStringLiteral("-p"),
                QStringLiteral("demo"), QStringLiteral("-c"), QStringLiteral("1"),
                QStringLiteral("--modal")});
    QVERIFY(host.waitForStarted());
    const auto stopHost = qScopeGuard([&] {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished();
        }
    });

    const QString window = waitForWindow(QStringLiteral("R120 - Disponibilidade"));
    QVERIFY2(!window.isEmpty(), host.readAllStandardError().constData());
    QCOMPARE(geometry(window).size(), QSize(508, 404));

    // The slaughter day of the demo plant and a base date two days later,
    // typed into the date boxes (a box entered with Tab has its day
    // selected; a part full of digits moves on to the next). Tab then
    // leaves for the chamber list.
    QVERIFY(click(window, 125, 97));
    QVERIFY(key(QStringLiteral("shift+Tab Tab")));
    QVERIFY(type(QStringLiteral("30112026")));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(type(QStringLiteral("02122026")));
    QVERIFY(key(QStringLiteral("Tab")));
    const QString build = QStringLiteral(R120_BUILD_DIR);
    QVERIFY(screenshot(window, build + QStringLiteral("/host-filter-panel.png")) > 8);

    // F3 in the chamber list opens the picker over the chambers opened for
    // that day; a double click on the first row takes it.
    QVERIFY(key(QStringLiteral("F3")));
    const QString picker = waitForWindow(QStringLiteral("Pesquisa"));
    QVERIFY(!picker.isEmpty());
    QVERIFY(screenshot(picker, build + QStringLiteral("/host-chamber-picker.png")) > 8);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), picker,
                     QStringLiteral("150"), QStringLiteral("121"), QStringLiteral("click"),
                     QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));

    // "Visualiza" (Alt+V): the preview of that chamber's report.
    QTest::qWait(500);
    QVERIFY(click(window, 400, 385));
    QVERIFY(key(QStringLiteral("alt+v")));
    const QString preview = waitForWindow(QStringLiteral("Visualização"));
    QVERIFY(!preview.isEmpty());
    QTest::qWait(2000); // the first pages are generated as the window opens
    QVERIFY(screenshot(preview, build + QStringLiteral("/host-preview.png")) > 8);

    // Esc closes the preview, "Sair" (Alt+S) the R120 window; the host then
    // calls LibExit, unloads the library and ends.
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(500);
    QVERIFY(click(window, 400, 385));
    QVERIFY(key(QStringLiteral("alt+s")));
    QVERIFY(host.waitForFinished(30000));
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("r120-host:")), qPrintable(errors));
}

QTEST_MAIN(tst_HostScreen)
#include "tst_hostscreen.moc"
