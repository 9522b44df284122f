#include "marovextestmain.h"
#include "globalstate.h"
#include "logcapture.h"
#include "menumanager.h"
#include "pageowners.h"
#include "serversession.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A widget page that says which name built it.
class StubPage : public QWidget
{
    Q_OBJECT
public:
    StubPage(const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
        ++built()[name];
    }
    static QHash<QString, int> &built()
    {
        static QHash<QString, int> counts;
        return counts;
    }
};

} // namespace

// Page, menu and pop-up navigation over a page stack whose index 0 stands for
// the dashboard; widget pages are stubs registered as "wind" and "depth".
class tst_MenuManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pushSameNameTwice();
    void backRebuildsPreviousPage();
    void backOverUnnamedPage();
    void backFromUnnamedToDashboard();
    void popLastPage();
    void replacedPageIsDeletedLater();
    void qmlPageByName();
    void tableNamesWithoutPage_data();
    void tableNamesWithoutPage();
    void updatePageNeedsChecker();
    void pageThatCannotBePushed();
    void menus();
    void menuLevels();
    void pushingPageClosesMenu();
    void popUpPlacement();
    void closeAllKeepsPopUp();
    void lockClosesLockedPages_data();
    void lockClosesLockedPages();
    void closedUnderModalGuard_data();
    void closedUnderModalGuard();
    void modalGuardOwners();
    void codeOfClosedPage_data();
    void codeOfClosedPage();
    void whatAClosedPageLeaves_data();
    void whatAClosedPageLeaves();
    void menuClosedForAnotherServer();

private:
    QString currentPageName() const;
    MenuManager *m_menus = MenuManager::instance();
    std::unique_ptr<QStackedWidget> m_stack;
    QQmlEngine m_engine;
};

void tst_MenuManager::initTestCase()
{
    QVERIFY(m_menus->registerPage(
        QStringLiteral("wind"), [](QWidget *stack) { return new StubPage(QStringLiteral("wind"), stack); }));
    QVERIFY(m_menus->registerPage(QStringLiteral("depth"), [](QWidget *stack) {
        return new StubPage(QStringLiteral("depth"), stack);
    }));
    QVERIFY(!m_menus->registerPage(QStringLiteral("UnitsPage.qml"), {}));
}

void tst_MenuManager::init()
{
    m_menus->reset();
    StubPage::built().clear();
    m_stack = std::make_unique<QStackedWidget>();
    m_stack->addWidget(new QWidget); // the dashboard
    m_stack->resize(1000, 600);
    m_stack->show();
    m_menus->setPageStack(m_stack.get());
    m_menus->setEngine(&m_engine);
    m_menus->setBaseUrl(QUrl::fromLocalFile(QStringLiteral(TEST_QML_DIR "/")).toString());
}

void tst_MenuManager::cleanup()
{
    m_menus->reset();
    m_stack.reset();
}

QString tst_MenuManager::currentPageName() const
{
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    if (!area)
        return m_stack->currentIndex() == 0 ? QStringLiteral("<dashboard>") : QString();
    return area->widget() ? area->widget()->objectName() : QString();
}

void tst_MenuManager::pushSameNameTwice()
{
    QSignalSpy changed(m_menus, &MenuManager::pageChanged);
    m_menus->pushPage(QStringLiteral("wind"));
    m_menus->pushPage(QStringLiteral("wind"));
    QCOMPARE(StubPage::built().value("wind"), 1);
    QCOMPARE(m_menus->pageNames(), QStringList {"wind"});
    QCOMPARE(m_stack->count(), 2);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_menus->hasPage());
    QCOMPARE(currentPageName(), QStringLiteral("wind"));
    // The page area: no frame, no horizontal scroll bar, the page follows its size.
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    QVERIFY(area->widgetResizable());
}

void tst_MenuManager::backRebuildsPreviousPage()
{
    m_menus->pushPage(QStringLiteral("wind"));
    m_menus->pushPage(QStringLiteral("depth"));
    QCOMPARE(m_stack->count(), 2); // at most one page above the dashboard
    m_menus->popPage();
    QCOMPARE(StubPage::built().value("wind"), 2);
    QCOMPARE(m_menus->pageNames(), QStringList {"wind"});
    QCOMPARE(currentPageName(), QStringLiteral("wind"));
}

void tst_MenuManager::backOverUnnamedPage()
{
    m_menus->pushPage(QStringLiteral("wind"));
    m_menus->pushPage(new StubPage(QStringLiteral("wizard"), m_stack.get()));
    QCOMPARE(m_menus->pageNames(), (QStringList {"wind", ""}));
    m_menus->popPage();
    QCOMPARE(StubPage::built().value("wind"), 2);
    QCOMPARE(m_menus->pageNames(), QStringList {"wind"});
    QCOMPARE(currentPageName(), QStringLiteral("wind"));
}

void tst_MenuManager::backFromUnnamedToDashboard()
{
    m_menus->pushPage(QStringLiteral("wind"));
    m_menus->pushPage(new StubPage(QStringLiteral("wizard"), m_stack.get()));
    m_menus->pushPage(QStringLiteral("depth"));
    m_menus->popPage();
    QCOMPARE(m_menus->pageNames(), (QStringList {"wind", ""}));
    QCOMPARE(m_stack->currentIndex(), 0);
    QCOMPARE(m_stack->count(), 1);
    QVERIFY(m_menus->hasPage());
}

void tst_MenuManager::popLastPage()
{
    m_menus->popPage(); // no page: nothing
    m_menus->pushPage(QStringLiteral("depth"));
    QSignalSpy changed(m_menus, &MenuManager::pageChanged);
    m_menus->popPage();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_menus->hasPage());
    QCOMPARE(currentPageName(), QStringLiteral("<dashboard>"));
}

void tst_MenuManager::replacedPageIsDeletedLater()
{
    m_menus->pushPage(QStringLiteral("wind"));
    QPointer<QWidget> area = m_stack->currentWidget();
    m_menus->pushPage(QStringLiteral("depth"));
    QVERIFY(area); // not inside the call that removed it
    QTRY_VERIFY(!area);
}

void tst_MenuManager::qmlPageByName()
{
    m_menus->pushPage(QStringLiteral("UnitsPage.qml"));
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    QVERIFY(area);
    auto *page = qobject_cast<QQuickWidget *>(area->widget());
    QVERIFY(page);
    QCOMPARE(page->source(), QUrl(m_menus->baseUrl() + "UnitsPage.qml"));
    QCOMPARE(page->status(), QQuickWidget::Ready);
    QCOMPARE(page->engine(), &m_engine);
    QCOMPARE(m_menus->pageNames(), QStringList {"UnitsPage.qml"});

    // A document that does not exist still becomes an (empty) page.
    m_menus->pushPage(QStringLiteral("iosetup/InputsPage.qml"));
    QCOMPARE(m_menus->pageNames(), (QStringList {"UnitsPage.qml", "iosetup/InputsPage.qml"}));
    page = qobject_cast<QQuickWidget *>(qobject_cast<QScrollArea *>(m_stack->currentWidget())->widget());
    QVERIFY(page);
    QCOMPARE(page->status(), QQuickWidget::Error);
}

void tst_MenuManager::tableNamesWithoutPage_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"heading", "lock", "backlight", "alarms"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_MenuManager::tableNamesWithoutPage()
{
    QFETCH(QString, name);
    m_menus->pushPage(QStringLiteral("wind"));
    LogCapture log;
    m_menus->pushPage(name);
    QVERIFY(log.contains(QStringLiteral("MenuManager: no page for ") + name));
    // Nothing opens and the current page stays; the name is never a QML page.
    QCOMPARE(m_menus->pageNames(), QStringList {"wind"});
    QCOMPARE(currentPageName(), QStringLiteral("wind"));
    QVERIFY(m_stack->findChildren<QQuickWidget *>().isEmpty());
}

void tst_MenuManager::updatePageNeedsChecker()
{
    int built = 0;
    QVERIFY(m_menus->registerPage(QStringLiteral("update"), [&built](QWidget *stack) {
        ++built;
        return new StubPage(QStringLiteral("update"), stack);
    }));
    LogCapture log;
    m_menus->pushPage(QStringLiteral("update"));
    QCOMPARE(built, 0);
    QVERIFY(!m_menus->hasPage());
    QCOMPARE(log.startingWith(QStringLiteral("MenuManager: no update checker")).size(), 1);
    m_menus->registerPage(QStringLiteral("update"), {});
}

void tst_MenuManager::pageThatCannotBePushed()
{
    LogCapture log;
    m_menus->pushPage(nullptr, QStringLiteral("wind"));
    QCOMPARE(log.lines().count(QStringLiteral("MenuManager: trying to push page with nullptr")), 1);

    m_menus->setPageStack(nullptr);
    QPointer<QWidget> orphan = new StubPage(QStringLiteral("orphan"), nullptr);
    m_menus->pushPage(orphan, QStringLiteral("orphan"));
    QCOMPARE(log.lines().count(QStringLiteral("MenuManager: trying to push page with nullptr")), 2);
    QVERIFY(!m_menus->hasPage());
    QTRY_VERIFY(!orphan); // deleted, not leaked

    // Without a page stack menus and pop-ups are ignored.
    m_menus->openMenu();
    m_menus->openPopUp(QStringLiteral("PopUp.qml"));
    QVERIFY(!m_menus->menuWidget());
    QVERIFY(!m_menus->popUpWidget());
}

void tst_MenuManager::menus()
{
    QSignalSpy hasMenu(m_menus, &MenuManager::hasMenuChanged);
    m_menus->closeMenu(); // no menu: still signalled
    QCOMPARE(hasMenu.count(), 1);

    m_menus->openMenu();
    QCOMPARE(hasMenu.count(), 2);
    QVERIFY(m_menus->hasMenu());
    QQuickWidget *menu = m_menus->menuWidget();
    QCOMPARE(menu->source(), QUrl(m_menus->baseUrl() + "menu/MenuTopLevel.qml"));
    QCOMPARE(menu->geometry(), QRect(1000 - 250, 0, 250, 600));

    m_menus->openMenu(); // reused, no signal
    QCOMPARE(m_menus->menuWidget(), menu);
    QCOMPARE(hasMenu.count(), 2);

    m_menus->closeMenu();
    QVERIFY(!m_menus->hasMenu());
    m_menus->openMenu(); // the same level comes back without a rebuild
    QCOMPARE(m_menus->menuWidget(), menu);
    QCOMPARE(hasMenu.count(), 4);
}

void tst_MenuManager::menuLevels()
{
    m_menus->pushMenu(QStringLiteral("MenuSetup.qml"));
    QQuickWidget *setup = m_menus->menuWidget();
    QCOMPARE(setup->source(), QUrl(m_menus->baseUrl() + "menu/MenuSetup.qml"));
    QCOMPARE(setup->geometry(), QRect(1000 - 320, 0, 320, 600));

    QSignalSpy hasMenu(m_menus, &MenuManager::hasMenuChanged);
    m_menus->closeMenu();
    hasMenu.clear();
    m_menus->pushMenu(QStringLiteral("MenuSetup.qml")); // held already: not even opened
    QCOMPARE(hasMenu.count(), 0);
    QVERIFY(!m_menus->hasMenu());
    QCOMPARE(m_menus->menuNames(), QStringList {"MenuSetup.qml"});

    m_menus->popMenu();
    QVERIFY(m_menus->menuNames().isEmpty());
    QCOMPARE(m_menus->menuWidget()->source(), QUrl(m_menus->baseUrl() + "menu/MenuTopLevel.qml"));
    QPointer<QQuickWidget> old = setup;
    QTRY_VERIFY(!old); // the replaced menu widget is deleted later
}

void tst_MenuManager::pushingPageClosesMenu()
{
    m_menus->openMenu();
    QVERIFY(m_menus->hasMenu());
    m_menus->pushPage(QStringLiteral("wind"));
    QVERIFY(!m_menus->hasMenu());
    m_menus->openMenu();
    m_menus->pushPage(QStringLiteral("wind")); // same page: only the menu closes
    QVERIFY(!m_menus->hasMenu());
    QCOMPARE(StubPage::built().value("wind"), 1);
}

void tst_MenuManager::popUpPlacement()
{
    m_stack->resize(1001, 601); // odd sizes: halves truncate
    m_menus->openPopUp(QStringLiteral("PopUp.qml"));
    QQuickWidget *popUp = m_menus->popUpWidget();
    QVERIFY(popUp);
    QCOMPARE(popUp->geometry(), QRect(500 - 150, 300 - 100 - 50, 300, 200));
    QCOMPARE(popUp->parentWidget(), m_stack.get());

    QPointer<QQuickWidget> first = popUp;
    m_menus->openPopUp(QStringLiteral("PopUp.qml")); // replaces the first
    QVERIFY(m_menus->popUpWidget() != first);
    QTRY_VERIFY(!first);
    m_menus->closePopUp();
    QVERIFY(!m_menus->popUpWidget());
}

void tst_MenuManager::closeAllKeepsPopUp()
{
    m_menus->pushMenu(QStringLiteral("MenuSetup.qml"));
    m_menus->pushPage(QStringLiteral("wind"));
    m_menus->pushPage(QStringLiteral("depth"));
    m_menus->openMenu();
    m_menus->openPopUp(QStringLiteral("PopUp.qml"));
    QSignalSpy changed(m_menus, &MenuManager::pageChanged);

    m_menus->closeAll();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_menus->hasPage());
    QVERIFY(!m_menus->hasMenu());
    QVERIFY(m_menus->menuNames().isEmpty());
    QCOMPARE(m_stack->currentIndex(), 0);
    QVERIFY(m_menus->popUpWidget());
    QVERIFY(!m_menus->popUpWidget()->isHidden());
}

void tst_MenuManager::lockClosesLockedPages_data()
{
    QTest::addColumn<QString>("pinBefore");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("pages"); // "" is a page pushed without a name
    QTest::addColumn<bool>("menuShown");
    QTest::addColumn<QStringList>("menusAfter");
    QTest::addColumn<QStringList>("pagesAfter");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("racingBuilt");

    const QStringList none;
    const QStringList calibration {"MenuCalibration.qml"};
    const QString dashboard = QStringLiteral("<dashboard>");
    QTest::newRow("calibration page and level")
        << QString() << calibration << QStringList {"depth"} << false << none << none << dashboard << 0;
    QTest::newRow("shown calibration level goes to the top")
        << QString() << QStringList {"MenuCalibration.qml", "MenuCalibOthers.qml"} << none << true << none
        << none << dashboard << 0;
    QTest::newRow("setup level stays, networking goes")
        << QString() << QStringList {"MenuSetup.qml", "MenuNetworking.qml"}
        << QStringList {"iosetup/InputsPage.qml"} << true << QStringList {"MenuSetup.qml"} << none
        << dashboard << 0;
    QTest::newRow("QML page of the setup level")
        << QString() << QStringList {"MenuSetup.qml"} << QStringList {"UnitsPage.qml"} << false
        << QStringList {"MenuSetup.qml"} << none << dashboard << 0;
    // Opened while unlocked, the lock page manages the PIN.
    QTest::newRow("lock page") << QString() << none << QStringList {"lock"} << false << none << none
                               << dashboard << 0;
    QTest::newRow("wizard over a calibration page")
        << QString() << calibration << QStringList {"wind", ""} << false << none << none << dashboard << 0;
    QTest::newRow("free page stays") << QString() << QStringList {"MenuRacing.qml"} << QStringList {"racing"}
                                     << false << QStringList {"MenuRacing.qml"} << QStringList {"racing"}
                                     << "racing" << 1;
    QTest::newRow("free page under a locked one comes back")
        << QString() << calibration << QStringList {"racing", "depth"} << false << none
        << QStringList {"racing"} << "racing" << 2;
    QTest::newRow("free page over a locked one stays")
        << QString() << none << QStringList {"depth", "racing"} << false << none << QStringList {"racing"}
        << "racing" << 1;
    QTest::newRow("free page on both sides: one page")
        << QString() << none << QStringList {"racing", "wind", "", "racing", "depth"} << false << none
        << QStringList {"racing"} << "racing" << 3;
    // Locked already (another PIN at a later set-up): nothing closes.
    QTest::newRow("locked before") << "1234" << calibration << QStringList {"depth"} << true << calibration
                                   << QStringList {"depth"} << "depth" << 0;
}

// The settings lock comes on (the PIN goes from empty to non-empty): what
// only the unlocked program reaches closes, the rest stays.
void tst_MenuManager::lockClosesLockedPages()
{
    QFETCH(QString, pinBefore);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, pages);
    QFETCH(bool, menuShown);
    QFETCH(QStringList, menusAfter);
    QFETCH(QStringList, pagesAfter);
    QFETCH(QString, current);
    QFETCH(int, racingBuilt);

    for (const QString &name : {QStringLiteral("racing"), QStringLiteral("lock")})
        QVERIFY(m_menus->registerPage(name, [name](QWidget *stack) { return new StubPage(name, stack); }));
    const auto restore = qScopeGuard([this] {
        m_menus->registerPage(QStringLiteral("racing"), {});
        m_menus->registerPage(QStringLiteral("lock"), {});
        GlobalState::instance()->setPin(QString());
    });
    GlobalState::instance()->setPin(pinBefore);
    for (const QString &menu : qAsConst(menus))
        m_menus->pushMenu(menu);
    for (const QString &page : qAsConst(pages)) {
        if (page.isEmpty())
            m_menus->pushPage(new StubPage(QStringLiteral("unnamed"), m_stack.get()));
        else
            m_menus->pushPage(page);
    }
    if (menuShown)
        m_menus->openMenu();
    QCOMPARE(m_menus->pageNames(), pages);

    GlobalState::instance()->setPin(QStringLiteral("4711"));
    QCOMPARE(m_menus->menuNames(), menusAfter);
    QCOMPARE(m_menus->pageNames(), pagesAfter);
    QCOMPARE(m_menus->hasPage(), !pagesAfter.isEmpty());
    QCOMPARE(currentPageName(), current);
    QCOMPARE(m_stack->count(), current == QLatin1String("<dashboard>") ? 1 : 2);
    QCOMPARE(StubPage::built().value("racing"), racingBuilt);
    // A shown menu stays shown, at the level that remains.
    QCOMPARE(m_menus->hasMenu(), menuShown);
    if (menuShown) {
        const QString level
            = menusAfter.isEmpty() ? QStringLiteral("MenuTopLevel.qml") : menusAfter.constLast();
        QCOMPARE(m_menus->menuWidget()->source(), QUrl(m_menus->baseUrl() + "menu/" + level));
    }
}

void tst_MenuManager::closedUnderModalGuard_data()
{
    QTest::addColumn<QString>("closer");
    QTest::newRow("another server") << "closeAll";
    QTest::newRow("settings lock") << "lock";
    QTest::newRow("another page") << "push";
    QTest::newRow("back") << "pop";
}

// A page's code waits in a box while the page is closed: the page leaves the
// screen at once, is not deleted while any guard is held, whatever the
// box's loop does with deferred deletes, and goes once the last guard is
// released. The guard tells the code that its page has gone.
void tst_MenuManager::closedUnderModalGuard()
{
    QFETCH(QString, closer);

    const auto restore = qScopeGuard([] { GlobalState::instance()->setPin(QString()); });
    m_menus->pushPage(QStringLiteral("wind"));
    QPointer<QWidget> area = m_stack->currentWidget();
    auto *page = qobject_cast<QScrollArea *>(area.data())->widget();
    m_menus->openMenu();
    QPointer<QQuickWidget> menu = m_menus->menuWidget();
    QVERIFY(menu);

    auto outer = std::make_unique<MenuManager::ModalGuard>(page);
    auto inner = std::make_unique<MenuManager::ModalGuard>(page);
    QCOMPARE(m_menus->modalGuards(), 2);
    QVERIFY(!outer->pageClosed());
    if (closer == QLatin1String("closeAll"))
        m_menus->closeAll();
    else if (closer == QLatin1String("lock"))
        GlobalState::instance()->setPin(QStringLiteral("4711"));
    else if (closer == QLatin1String("push"))
        m_menus->pushPage(QStringLiteral("depth"));
    else
        m_menus->popPage();
    m_menus->pushMenu(QStringLiteral("MenuSetup.qml")); // the menu widget is replaced
    QVERIFY(outer->pageClosed());
    QVERIFY(inner->pageClosed());
    QVERIFY(m_stack->indexOf(area) < 0);
    QVERIFY(area->isHidden());
    QVERIFY(menu && menu->isHidden());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(area);
    QVERIFY(menu);
    inner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(area); // the outer wait still runs
    outer.reset();
    QCOMPARE(m_menus->modalGuards(), 0);
    QVERIFY(area); // deleted later, not inside the release
    QTRY_VERIFY(!area);
    QTRY_VERIFY(!menu);
}

// Which page a guard watches: the page its owner lies on; for a window of its
// own, the page shown when the box opened; none on the dashboard. An owner
// deleted meanwhile counts as closed.
void tst_MenuManager::modalGuardOwners()
{
    QWidget dashboardChild(m_stack->widget(0));
    m_menus->pushPage(QStringLiteral("wind"));
    auto window = std::make_unique<QWidget>(); // a window of its own
    auto *doomed = new QWidget(qobject_cast<QScrollArea *>(m_stack->currentWidget())->widget());
    const MenuManager::ModalGuard onDashboard(&dashboardChild);
    const MenuManager::ModalGuard ownWindow(window.get());
    const MenuManager::ModalGuard withoutOwner(nullptr);
    const MenuManager::ModalGuard deletedOwner(doomed);
    delete doomed;
    QVERIFY(deletedOwner.pageClosed());
    QVERIFY(!ownWindow.pageClosed());
    QVERIFY(!withoutOwner.pageClosed());
    m_menus->closeAll();
    QVERIFY(!onDashboard.pageClosed());
    QVERIFY(ownWindow.pageClosed());
    QVERIFY(withoutOwner.pageClosed());

    // Pushed while the guards are held: a new page, not the one they watch.
    m_menus->pushPage(QStringLiteral("depth"));
    QVERIFY(ownWindow.pageClosed());
    const MenuManager::ModalGuard onNewPage(qobject_cast<QScrollArea *>(m_stack->currentWidget())->widget());
    QVERIFY(!onNewPage.pageClosed());
}

MAROVEX_TEST_MAIN(tst_MenuManager)
#include "tst_menumanager.moc"

void tst_MenuManager::codeOfClosedPage_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("keyboard"); // else a timer its click started

    for (const bool keyboard : {false, true}) {
        const char *how = keyboard ? "on-screen keyboard input" : "timer started by a click";
        QTest::addRow("%s, page open", how) << false << keyboard;
        QTest::addRow("%s, page closed", how) << true << keyboard;
    }
}

// Code a page runs later than its click (a timer it started) or on input of
// the on-screen keyboard acts for the page: once the page has closed (held
// for its own box), its calls are refused, and a refused input of the user
// is a user's action, which the program tells.
void tst_MenuManager::codeOfClosedPage()
{
    QFETCH(bool, closed);
    QFETCH(bool, keyboard);

    m_menus->pushPage(QStringLiteral("wind"));
    auto *page = qobject_cast<QScrollArea *>(m_stack->currentWidget())->widget();
    auto *button = new QPushButton(QStringLiteral("Later"), page);
    auto *editor = new QLineEdit(page);
    button->show();
    editor->show();
    int calls = 0;
    bool sent = false;
    const auto write = [&] {
        ++calls;
        sent = ServerSession::mayCall("writeValueConfig");
    };
    connect(button, &QPushButton::clicked, page, [page, write] { QTimer::singleShot(20, page, write); });
    connect(editor, &QLineEdit::textChanged, page, write);

    auto guard = std::make_unique<MenuManager::ModalGuard>(page); // its box keeps it
    QSignalSpy refused(ServerSession::instance(), &ServerSession::callRefused);
    if (keyboard) {
        if (closed)
            m_menus->closeAll();
        QInputMethodEvent input;
        input.setCommitString(QStringLiteral("4"));
        QApplication::sendEvent(editor, &input);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
        if (closed)
            m_menus->closeAll();
        QTRY_COMPARE(calls, 1);
    }
    QCOMPARE(calls, 1);
    QCOMPARE(sent, !closed);
    QCOMPARE(refused.count(), closed ? 1 : 0);
    if (closed)
        QCOMPARE(refused.at(0).at(2).toBool(), keyboard); // a timer runs by itself
    guard.reset();
}

namespace {

// What a page leaves behind that could still run once it has closed.
enum class Left
{
    TimerOfDeletedPage, // a timer its click started, with a context that outlives the page
    ChildDeletedLater, // an object on the page deleted later, while the closed page is held
    PageDeletedLater, // the page itself: its closing writes go out
    ProgramSignal, // a slot on the page for a program-wide signal
};

// Writes when destroyed, as a widget with a change pending does.
class WritesWhenDeleted : public QObject
{
public:
    WritesWhenDeleted(std::function<void()> write, QObject *parent)
        : QObject(parent)
        , m_write(std::move(write))
    {
    }
    ~WritesWhenDeleted() override { m_write(); }

private:
    std::function<void()> m_write;
};

} // namespace

Q_DECLARE_METATYPE(Left)

void tst_MenuManager::whatAClosedPageLeaves_data()
{
    QTest::addColumn<Left>("left");
    QTest::addColumn<int>("calls"); // of the write
    QTest::addColumn<bool>("sent");

    QTest::newRow("timer of a deleted page: refused") << Left::TimerOfDeletedPage << 1 << false;
    QTest::newRow("object deleted later in a closed page: refused") << Left::ChildDeletedLater << 1 << false;
    QTest::newRow("the closed page deleted: its closing writes go") << Left::PageDeletedLater << 1 << true;
    QTest::newRow("program-wide signal: not heard") << Left::ProgramSignal << 0 << false;
}

// Code of a page that the program closed (another server, the lock) runs
// later only where it may: the closed page's own delete sends its closing
// writes; a timer that outlives the page, an object deleted later on the
// page and a program-wide signal send nothing.
void tst_MenuManager::whatAClosedPageLeaves()
{
    QFETCH(Left, left);
    QFETCH(int, calls);
    QFETCH(bool, sent);

    m_menus->pushPage(QStringLiteral("wind"));
    const QPointer<QWidget> area = m_stack->currentWidget();
    auto *page = qobject_cast<QScrollArea *>(area.data())->widget();
    int written = 0;
    bool wentOut = false;
    const auto write = [&] {
        ++written;
        wentOut = ServerSession::mayCall("writeValueConfig");
    };

    switch (left) {
    case Left::TimerOfDeletedPage: {
        auto *button = new QPushButton(QStringLiteral("Later"), page);
        button->show();
        QObject *outlives = m_stack.get();
        connect(button, &QPushButton::clicked, page, [outlives, write] { QTimer::singleShot(50, outlives, write); });
        QTest::mouseClick(button, Qt::LeftButton);
        m_menus->closeAll();
        QTRY_VERIFY(!area); // deleted before the timer fires
        break;
    }
    case Left::ChildDeletedLater: {
        auto *child = new WritesWhenDeleted(write, page);
        const MenuManager::ModalGuard held(page); // its box keeps the page
        m_menus->closeAll();
        child->deleteLater();
        QCoreApplication::sendPostedEvents(child, QEvent::DeferredDelete);
        break;
    }
    case Left::PageDeletedLater:
        new WritesWhenDeleted(write, page);
        m_menus->closeAll();
        break;
    case Left::ProgramSignal:
        connect(GlobalState::instance(), &GlobalState::DevModeChanged, page, write);
        m_menus->closeAll();
        GlobalState::instance()->setDevMode(!GlobalState::instance()->devMode());
        break;
    }
    QTRY_VERIFY(!area);
    QTRY_COMPARE(written, calls);
    QCOMPARE(wentOut, sent);
}

// The menu kept hidden when another server is found closes on the server it
// was open on: its closing writes would not go to the new one.
void tst_MenuManager::menuClosedForAnotherServer()
{
    m_menus->openMenu();
    const QPointer<QQuickWidget> menu = m_menus->menuWidget();
    QVERIFY(menu);
    const int before = ServerSession::generation();
    m_menus->closeForAnotherServer();
    ServerSession::otherServer(QStringLiteral("another server box was found"));
    QCOMPARE(PageOwners::closedItselfIn(menu), before);
    QVERIFY(!m_menus->menuWidget());
    m_menus->openMenu();
    QVERIFY(m_menus->menuWidget() && m_menus->menuWidget() != menu.data());
    QVERIFY(!PageOwners::isClosed(m_menus->menuWidget()));
    QTRY_VERIFY(!menu);
}
