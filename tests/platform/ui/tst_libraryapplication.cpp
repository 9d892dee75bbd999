/*
 * Checks how LibraryApplication lives in a host that may or may not have a Qt application.
 * startUp() adopts an existing QApplication, ensureApplication() makes one when there is none, and
 * steps given to whenApplicationExists() wait until one of the two has happened. Only one
 * application object can exist in a process, so each test must leave none behind for the next; the
 * inner scopes end the library's life where its traces are to be checked.
 */
#include "platform/ui/Error.h"
#include "platform/ui/LibraryApplication.h"
#include "support/Checks.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QtTest>

using r120::ui::Error;
using r120::ui::LibraryApplication;

// Runs without an application of its own, as a host that is no Qt program.
class tst_LibraryApplication : public QObject
{
    Q_OBJECT

private slots:
    void createsItsOwnApplicationWhenAsked()
    {
        QVERIFY(!QCoreApplication::instance());
        QPointer<QDialog> dialog;
        QPointer<QObject> module;
        {
            LibraryApplication app(QStringLiteral("R120"));
            QCOMPARE(LibraryApplication::instance(), &app);
            app.startUp();
            QVERIFY(!app.hasApplication()); // nothing to adopt
            QStringList order;
            // Plain objects may be made before an application exists; widgets may not, which is
            // why the dialog waits inside a step.
            module = new QObject(app.objectOwner());
            app.whenApplicationExists([&] {
                order << QStringLiteral("first");
                dialog = new QDialog(app.windowOwner());
                dialog->setObjectName(QStringLiteral("F_Dialog"));
            });
            app.whenApplicationExists([&] { order << QStringLiteral("second"); });
            QCOMPARE(app.pendingSteps(), 2);
            // Both steps are still waiting, so no widget has been made yet.
            QVERIFY(!dialog);

            app.ensureApplication();
            QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
            QVERIFY(app.ownsQApplication());
            // Waiting steps run in the order they were given.
            QCOMPARE(order, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
            QVERIFY(app.windowOwner());
            QVERIFY(app.windowOwner()->isWindow());
            // The owner window only serves as a parent; it must not appear on the screen.
            QVERIFY(!app.windowOwner()->isVisible());
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->parentWidget(), app.windowOwner());

            // Later calls find everything in place and run nothing twice.
            app.ensureApplication();
            QCOMPARE(order.size(), 2);
            // With the application in place the step runs within the call and does not wait.
            app.whenApplicationExists([&] { order << QStringLiteral("now"); });
            QCOMPARE(order.last(), QStringLiteral("now"));
        }
        // Destroyed with everything it owned, its application included.
        QVERIFY(!dialog);
        QVERIFY(!module);
        QVERIFY(!QCoreApplication::instance());
        QVERIFY(!LibraryApplication::instance());
    }

    void shutDownDeliversPendingDeletions()
    {
        LibraryApplication app(QStringLiteral("R120"));
        app.ensureApplication();
        QPointer<QObject> object = new QObject(app.objectOwner());
        QPointer<QWidget> window = new QWidget(app.windowOwner(), Qt::Window);
        object->deleteLater();
        window->deleteLater();
        // deleteLater() only posts an event and no event loop runs here, so both objects live
        // until shutDown().
        QVERIFY(object);
        app.shutDown();
        QVERIFY(!object);
        QVERIFY(!window);
    }

    void cancelledStepsNeverRun()
    {
        LibraryApplication app(QStringLiteral("R120"));
        bool ran = false;
        app.whenApplicationExists([&] { ran = true; });
        // The step is dropped before an application exists, so ensureApplication() finds nothing
        // to run.
        app.cancelPendingSteps();
        app.ensureApplication();
        QVERIFY(!ran);
    }

    void usesTheHostsApplication()
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so they
        // are declared before it.
        int argc = 1;
        char name[] = "host";
        char *argv[] = {name, nullptr};
        auto host = std::make_unique<QApplication>(argc, argv);
        QPointer<QWidget> window;
        {
            LibraryApplication app(QStringLiteral("R120"));
            app.startUp();
            // Unlike in the first test, startUp() alone is enough, because there is a QApplication
            // to adopt.
            QVERIFY(app.hasApplication()); // widgets may be made at load
            QVERIFY(!app.ownsQApplication());
            bool ran = false;
            app.whenApplicationExists([&] { ran = true; });
            QVERIFY(ran);
            window = app.windowOwner();
            QVERIFY(window);
        }
        // The owner window goes with the library even though the application it was made under
        // stays.
        QVERIFY(!window);
        QCOMPARE(QCoreApplication::instance(), host.get()); // the host's stays
    }

    void refusesAHostWithoutWidgets()
    {
        int argc = 1;
        char name[] = "host";
        char *argv[] = {name, nullptr};
        // A QCoreApplication cannot carry widgets, and a second application cannot be made beside
        // it. So startUp() does not adopt it and ensureApplication() must throw.
        QCoreApplication host(argc, argv);
        LibraryApplication app(QStringLiteral("R120"));
        app.startUp();
        QVERIFY(!app.hasApplication());
        QVERIFY_EXCEPTION_THROWN(app.ensureApplication(), Error);
    }

    void noDisplayIsAnErrorNotAnAbort()
    {
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
        QSKIP("Only an X11 or Wayland system can be without a display");
#endif
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        // Any of the three could let QApplication start; QT_QPA_PLATFORM=offscreen, for one, needs
        // no display at all. Left to itself, QApplication ends the process when it finds no
        // platform.
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        QString message;
        {
            LibraryApplication app(QStringLiteral("R120"));
            message = r120::test::thrownMessage([&] { app.ensureApplication(); });
        }
        // Written before the checks, because a failing check returns from the function at once.
        qputenv("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        if (!wayland.isEmpty())
            qputenv("WAYLAND_DISPLAY", wayland);
        // The message must name the variable, so that a user can see which setting to change.
        QVERIFY2(message.contains(QLatin1String("QT_QPA_PLATFORM")), qPrintable(message));
        QVERIFY(!QCoreApplication::instance());
    }
};

QTEST_APPLESS_MAIN(tst_LibraryApplication)
#include "tst_libraryapplication.moc"
