#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QTranslator;
class QWidget;

namespace r120::ui {

// The library's own application object, separate from the host's. It owns
// every long-lived object of the library: non-visual ones under
// objectOwner(), windows under windowOwner(), a hidden top-level window
// that exists once there is an application. The library uses the host's
// QApplication when there is one and creates its own otherwise, when
// ensureApplication() is first called. Destroying the object destroys
// everything it owns, and the QApplication when it created it.
class LibraryApplication
{
public:
    explicit LibraryApplication(const QString &title);
    ~LibraryApplication();
    LibraryApplication(const LibraryApplication &) = delete;
    LibraryApplication &operator=(const LibraryApplication &) = delete;

    // The object alive now, or null.
    static LibraryApplication *instance();

    const QString &title() const { return m_title; }

    // Toolkit start-up, before the first window: adopts the host's
    // QApplication when it has one.
    void startUp();
    // Toolkit shut-down: delivers the deletions still pending for the
    // objects the library owns, so none is left in the host's event queue
    // when the host unloads the library.
    void shutDown();

    // A QApplication exists and the hidden window too.
    bool hasApplication() const { return !m_window.isNull(); }
    // Creates the QApplication when there is none and the hidden window,
    // then runs the steps waiting for them. Raises Error when the host runs
    // a QCoreApplication without widgets or no display is available.
    void ensureApplication();
    bool ownsQApplication() const { return m_ownedApp != nullptr; }

    // Runs `step` now when the application exists, else at
    // ensureApplication(); steps keep their order.
    void whenApplicationExists(std::function<void()> step);
    void cancelPendingSteps() { m_pending.clear(); }
    int pendingSteps() const { return static_cast<int>(m_pending.size()); }

    // Owner of the library's non-visual objects.
    QObject *objectOwner() { return &m_objects; }
    // The hidden top-level window, owner of the library's windows; null
    // until the application exists.
    QWidget *windowOwner() const { return m_window.data(); }

    // Qt's own texts in Portuguese: true once the library's copy of Qt's
    // pt_BR translations is installed in the application (from the first
    // window on, until the object goes).
    bool translationsInstalled() const { return m_translator != nullptr; }

private:
    void createWindow();
    void runPendingSteps();
    void deliverDeferredDeletes();
    void installTranslations();

    QString m_title;
    QObject m_objects;
    QPointer<QWidget> m_window;
    std::unique_ptr<QApplication> m_ownedApp;
    std::unique_ptr<QTranslator> m_translator;
    std::vector<std::function<void()>> m_pending;
};

} // namespace r120::ui
