// The one builder of the windows' popup-menu items.

#include "forms/PopupMenu_p.h"

#include <QtTest>

using namespace r120::forms;

namespace {

// A window with a click handler, as the suite's windows have.
class Window : public QWidget
{
public:
    // Keeps senders in a list, so a test can check both who called and how often.
    void click(QObject *sender) { senders << sender; }
    QList<QObject *> senders;
};

} // namespace

class tst_PopupMenu : public QObject
{
    Q_OBJECT
private slots:
    void item_data();
    void item();
    void separator();
};

void tst_PopupMenu::item_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // The rows pair shortcuts with and without a modifier with both contexts in use; the context
    // travels as an int and is cast back in item().
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<int>("context");

    QTest::newRow("print form") << "Visualiza1"
                                << "&Visualiza" << QKeySequence(Qt::CTRL | Qt::Key_I)
                                << int(Qt::WidgetWithChildrenShortcut);
    QTest::newRow("preview") << "Irparapgina1"
                             << "Ir para página ..." << QKeySequence(Qt::CTRL | Qt::Key_G)
                             << int(Qt::WindowShortcut);
    QTest::newRow("no modifier") << "Sair1"
                                 << "Sair" << QKeySequence(Qt::Key_Escape)
                                 << int(Qt::WindowShortcut);
}

void tst_PopupMenu::item()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(int, context);

    Window window;
    // The window owns the menu and the menu must own the item, so deleting the window frees all
    // three levels.
    auto *menu = new QMenu(&window);
    QAction *action = addMenuItem(menu, &window, name, caption, shortcut,
                                  static_cast<Qt::ShortcutContext>(context), &Window::click);
    QCOMPARE(action->parent(), menu);
    QCOMPARE(menu->actions(), QList<QAction *> {action});
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(int(action->shortcutContext()), context);
    // Building the item must not call the handler; that is for trigger(), which acts like a choice
    // without the menu being opened.
    QVERIFY(window.senders.isEmpty());
    action->trigger();
    // The handler hears the item as its sender, once per choice.
    QCOMPARE(window.senders, QList<QObject *> {action});
}

void tst_PopupMenu::separator()
{
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("A"));
    // Added to a menu that already has an item, to show that the separator goes to the end and
    // leaves the earlier item in place.
    QAction *separator = addMenuSeparator(&menu, QStringLiteral("N1"));
    QVERIFY(separator->isSeparator());
    QCOMPARE(separator->objectName(), QStringLiteral("N1"));
    QCOMPARE(menu.actions(), (QList<QAction *> {first, separator}));
}

// Creates the QApplication that widgets such as QMenu need before any test runs.
QTEST_MAIN(tst_PopupMenu)
#include "tst_popupmenu.moc"
