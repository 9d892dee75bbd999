// The sample host on a real X server (run under xvfb-run), as a supervisor
// uses it every morning, all through the X server with xdotool: r120-host
// opens the R120 window on a demo plant; the dates are typed with the
// keyboard (an impossible one first, which the box refuses); the calendar
// and a context menu are opened and closed; the chambers are picked with F3;
// the report is previewed, paged and zoomed, Esc closes the open zoom list
// only; "Imprime" prints to a PDF file through the print dialog, from the
// preview and from the window; everything is closed again. A screenshot of
// each step is saved under screens/<R120_SCREEN_TAG>/ in the build folder
// for a person to look at (CTest runs it under LANG=C.UTF-8 and under
// LANG=pt_BR.UTF-8: the windows read Portuguese under both).

#include "devdb/demo/DemoPlant.h"
#include "support/Checks.h"

#include <QDir>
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

// Saves what the screen shows of the window (with `margin` pixels around
// it, for the pop-ups it opens); the number of colours in it.
int screenshot(const QString &window, const QString &file, int margin = 0)
{
    QTest::qWait(700); // let the host paint what it was asked to
    const QRect rect = geometry(window).adjusted(-margin, -margin, margin, margin)
        & QGuiApplication::primaryScreen()->geometry();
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
    void morningFlow();

private:
    QString shot(const QString &name) const { return m_screens + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    QString m_screens;
};

void tst_HostScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing");
    const QString tag = qEnvironmentVariable("R120_SCREEN_TAG", QStringLiteral("default"));
    m_screens = QStringLiteral(R120_BUILD_DIR "/screens/") + tag;
    QDir(m_screens).removeRecursively();
    QVERIFY(QDir().mkpath(m_screens));
    qInfo("LANG=%s; screenshots in %s", qgetenv("LANG").constData(), qPrintable(m_screens));
    r120::devdb::DemoPlantOptions options;
    options.headPerDay = 200;
    options.chambers = 6;
    options.days = 1;
    options.firstDay = QDate(2026, 11, 30);
    options.password = QStringLiteral("demo");
    options.rolePassword = QStringLiteral("papel-tela");
    R120_CHECK(r120::devdb::createDemoPlant(m_dir.path(), options));
}

void tst_HostScreen::morningFlow()
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("R120_ROLE_PASSWORD"), QStringLiteral("papel-tela"));
    // the print dialog offers its PDF file in the user's folder
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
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
    // It opens on the production line, its focus drawn.
    QVERIFY(screenshot(window, shot(QStringLiteral("01-janela-aberta.png"))) > 8);

    // Tab to the slaughter date (selected whole) and type the demo day.
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(type(QStringLiteral("30112026")));
    QVERIFY(key(QStringLiteral("Tab")));
    // A base date that does not exist: the box refuses it with the
    // platform's conversion message and keeps the focus.
    QVERIFY(type(QStringLiteral("31112026")));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(screenshot(window, shot(QStringLiteral("02-data-inexistente.png")), 160) > 8);
    QVERIFY(key(QStringLiteral("Return"))); // OK
    QTest::qWait(300);
    // Still in the base date, selected whole: the right date replaces it.
    QVERIFY(type(QStringLiteral("02122026")));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(screenshot(window, shot(QStringLiteral("03-datas-digitadas.png"))) > 8);

    // The slaughter date's calendar, in Portuguese; Esc closes it.
    QVERIFY(click(window, 208, 97));
    QVERIFY(screenshot(window, shot(QStringLiteral("04-calendario.png")), 200) > 8);
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(300);

    // The chamber list's context menu, in Portuguese; Esc closes it.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                     QStringLiteral("140"), QStringLiteral("170"), QStringLiteral("click"),
                     QStringLiteral("3")}));
    QVERIFY(screenshot(window, shot(QStringLiteral("05-menu-de-contexto.png")), 200) > 8);
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(300);

    // F3 in the chamber list: the picker, centred over the window, offers
    // the chambers opened for that day; two are marked and taken with OK.
    QVERIFY(click(window, 140, 170));
    QVERIFY(key(QStringLiteral("F3")));
    const QString picker = waitForWindow(QStringLiteral("Pesquisa"));
    QVERIFY(!picker.isEmpty());
    const QPoint pickerCentre = geometry(picker).center();
    const QPoint windowCentre = geometry(window).center();
    QVERIFY2((pickerCentre - windowCentre).manhattanLength() < 60,
             qPrintable(QStringLiteral("picker at %1,%2, window at %3,%4")
                            .arg(pickerCentre.x())
                            .arg(pickerCentre.y())
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())));
    QVERIFY(click(picker, 11, 122));
    QVERIFY(click(picker, 11, 142));
    QVERIFY(screenshot(window, shot(QStringLiteral("06-seletor-de-camaras.png")), 200) > 8);
    QVERIFY(key(QStringLiteral("alt+o")));
    QTest::qWait(500);
    QVERIFY(screenshot(window, shot(QStringLiteral("07-camaras-escolhidas.png"))) > 8);

    // "Visualiza" (Alt+V): the preview, generated as it opens.
    QVERIFY(key(QStringLiteral("alt+v")));
    const QString preview = waitForWindow(QStringLiteral("Visualização"));
    QVERIFY(!preview.isEmpty());
    QTest::qWait(2000);
    QVERIFY(screenshot(preview, shot(QStringLiteral("08-visualizacao.png"))) > 8);
    // Pages: Ctrl+End to the last, Ctrl+Home back to the first.
    QVERIFY(key(QStringLiteral("ctrl+End")));
    QVERIFY(screenshot(preview, shot(QStringLiteral("09-ultima-pagina.png"))) > 8);
    QVERIFY(key(QStringLiteral("ctrl+Home")));
    // Zoom: Ctrl+Z to the list, Alt+Down opens it, Esc closes the list only.
    QVERIFY(key(QStringLiteral("ctrl+z")));
    QVERIFY(key(QStringLiteral("alt+Down")));
    QVERIFY(screenshot(preview, shot(QStringLiteral("10-lista-de-zoom-aberta.png"))) > 8);
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(500);
    QVERIFY2(!waitForWindow(QStringLiteral("Visualização")).isEmpty(),
             "Esc on the open zoom list closed the preview");
    QVERIFY(screenshot(preview, shot(QStringLiteral("11-lista-fechada.png"))) > 8);
    // "Página Inteira" with the arrow key, from the list.
    QVERIFY(key(QStringLiteral("ctrl+z")));
    QVERIFY(key(QStringLiteral("Down")));
    QVERIFY(screenshot(preview, shot(QStringLiteral("12-pagina-inteira.png"))) > 8);

    // "Imprime" (Ctrl+P) from the preview: the print dialog, offering the
    // PDF file (no printer here); Enter prints to it.
    QVERIFY(key(QStringLiteral("ctrl+p")));
    const QString dialog = waitForWindow(QStringLiteral("Imprimir"));
    QVERIFY(!dialog.isEmpty());
    QVERIFY(screenshot(dialog, shot(QStringLiteral("13-dialogo-de-impressao.png")), 20) > 8);
    QVERIFY(key(QStringLiteral("Return")));
    QTest::qWait(3000);
    const QStringList printed = QDir(m_home.path()).entryList({QStringLiteral("*.pdf")});
    QVERIFY2(printed.size() == 1, qPrintable(printed.join(QLatin1String(", "))));
    QVERIFY(QFileInfo(m_home.filePath(printed.first())).size() > 1000);
    QVERIFY(QFile::remove(m_home.filePath(printed.first())));

    // Without a window manager the focus does not come back by itself
    // when the dialog closes: a click on the status line gives it back.
    const QRect previewRect = geometry(preview);
    QVERIFY(click(preview, previewRect.width() - 20, previewRect.height() - 6));
    // Esc closes the preview; "Imprime" (Alt+I) of the window: the dialog again.
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(800);
    QVERIFY(click(window, 400, 385));
    QVERIFY(key(QStringLiteral("alt+i")));
    QVERIFY(!waitForWindow(QStringLiteral("Imprimir")).isEmpty());
    QVERIFY(screenshot(window, shot(QStringLiteral("14-imprime-da-janela.png")), 200) > 8);
    QVERIFY(key(QStringLiteral("Return")));
    QTest::qWait(3000);
    QCOMPARE(QDir(m_home.path()).entryList({QStringLiteral("*.pdf")}).size(), 1);

    // "Sair" (Alt+S) closes the window; the host then calls LibExit,
    // unloads the library and ends.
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
