/*
 * Ties the lifetime of the library's objects, its hidden window and, when needed, its own
 * QApplication to one object. startUp() creates the window only if a QApplication already exists;
 * otherwise ensureApplication() creates both and then runs the steps queued by
 * whenApplicationExists(). A non-null m_window is the sign that the application is ready.
 * shutDown() belongs before destruction, because it walks the objects still owned to deliver their
 * deferred deletes.
 */
#include "platform/ui/LibraryApplication.h"

#include "platform/ui/Error.h"
#include "platform/ui/LibraryLocale.h"

#include <QApplication>
#include <QTranslator>
#include <QWidget>

namespace r120::ui {

namespace {

LibraryApplication *&current()
{
    static LibraryApplication *app = nullptr;
    return app;
}

// QApplication keeps references to its arguments for its whole life.
int &applicationArgc()
{
    static int argc = 1;
    return argc;
}

char **applicationArgv()
{
    static char name[] = "r120";
    static char *argv[] = {name, nullptr};
    return argv;
}

// Lists root and its descendants, parents before children. The QPointer entries become null when
// an object dies, so the caller can delete objects while walking the list.
void collect(QObject *root, QList<QPointer<QObject>> &out)
{
    out << QPointer<QObject>(root);
    for (QObject *child : root->children())
        collect(child, out);
}

#ifdef Q_OS_UNIX
// The default platform of Qt on X11 systems aborts the whole process when
// it finds no display; the host deserves an exception instead.
void checkDisplay()
{
#if !defined(Q_OS_DARWIN)
    // Any one of the three variables is enough to go on: with only QT_QPA_PLATFORM=offscreen set,
    // nothing is thrown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        throw Error(QStringLiteral("Nenhuma tela disponível para as janelas da biblioteca "
                                   "(defina DISPLAY, ou QT_QPA_PLATFORM=offscreen)."));
    }
#endif
}
#endif

} // namespace

LibraryApplication::LibraryApplication(const QString &title)
    : m_title(title)
{
    m_objects.setObjectName(QStringLiteral("Application"));
    // The latest object constructed becomes the current one. The destructor clears the pointer
    // only if it still refers to itself, so an older object leaves a newer one registered.
    current() = this;
}

LibraryApplication::~LibraryApplication()
{
    // Steps that never ran are dropped, not run, and whatever they captured is released while the
    // window and objects still exist.
    m_pending.clear();
    // Windows first: they may still use the non-visual objects.
    if (m_window) {
        if (QCoreApplication::instance()) {
            delete m_window.data();
        }
        // Without an application the host has already torn Qt's widgets
        // down; touching the window now would crash, so it is left alone.
    }
    // A copy of the list, because each delete removes the child from the live one.
    const QList<QObject *> children = m_objects.children();
    for (QObject *child : children)
        delete child;
    if (m_translator) {
        if (QCoreApplication::instance())
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // Comes after the window and the translator, which need the application while they are taken
    // down; does nothing when the host supplied it.
    m_ownedApp.reset();
    if (current() == this)
        current() = nullptr;
}

LibraryApplication *LibraryApplication::instance()
{
    return current();
}

void LibraryApplication::startUp()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        createWindow();
}

void LibraryApplication::shutDown()
{
    deliverDeferredDeletes();
}

void LibraryApplication::ensureApplication()
{
    // Once the window exists, a further call only runs the steps still queued.
    if (!m_window) {
        QCoreApplication *existing = QCoreApplication::instance();
        if (existing && !qobject_cast<QApplication *>(existing)) {
            throw Error(QStringLiteral("O programa hospedeiro criou uma aplicação sem janelas "
                                       "(QCoreApplication); a biblioteca precisa de uma "
                                       "QApplication."));
        }
        if (!existing) {
#ifdef Q_OS_UNIX
            checkDisplay();
#endif
            m_ownedApp = std::make_unique<QApplication>(applicationArgc(), applicationArgv());
        }
        createWindow();
    }
    runPendingSteps();
}

void LibraryApplication::whenApplicationExists(std::function<void()> step)
{
    if (m_window && m_pending.empty()) {
        step();
        return;
    }
    m_pending.push_back(std::move(step));
    // A step left over from a failure goes first: after A failed, adding B makes the queue A, B,
    // and B runs only if A now succeeds.
    if (m_window)
        runPendingSteps();
}

void LibraryApplication::createWindow()
{
    if (m_window)
        return;
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("LibraryApplicationWindow"));
    window->setWindowTitle(m_title);
    // Keeps this window from counting when Qt decides whether closing the last window quits the
    // host's application.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    LibraryLocale::apply(window);
    m_window = window;
    installTranslations();
}

void LibraryApplication::installTranslations()
{
    if (m_translator)
        return;
    std::unique_ptr<QTranslator> translator(LibraryLocale::loadQtTranslations());
    if (!translator)
        throw Error(QStringLiteral("As traduções do Qt para o português não estão na "
                                   "biblioteca (qtbase_pt_BR.qm)."));
    // Installing does not transfer ownership, so m_translator keeps the translator alive until the
    // destructor removes it.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
}

void LibraryApplication::runPendingSteps()
{
    // Steps run in order; a failing step stays first in the queue and its
    // error reaches the caller.
    while (!m_pending.empty()) {
        std::function<void()> step = m_pending.front();
        step();
        m_pending.erase(m_pending.begin());
    }
}

void LibraryApplication::deliverDeferredDeletes()
{
    if (!QCoreApplication::instance())
        return;
    QList<QPointer<QObject>> objects;
    collect(&m_objects, objects);
    if (m_window)
        collect(m_window.data(), objects);
    for (const QPointer<QObject> &object : objects) {
        // Limited to this object's DeferredDelete events, so the host's other posted events stay
        // in the queue. The check skips objects that died with a parent handled earlier.
        if (object)
            QCoreApplication::sendPostedEvents(object.data(), QEvent::DeferredDelete);
    }
}

} // namespace r120::ui
