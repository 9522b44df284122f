#include "menumanager.h"

#include "blockingwait.h"
#include "globalstate.h"
#include "marovexapplication.h"
#include "pageowners.h"
#include "serversession.h"

#include <QDebug>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString defaultBaseUrl = QStringLiteral("qrc:/");
const QString menuFolder = QStringLiteral("menu/");
const QString topLevelMenu = QStringLiteral("MenuTopLevel.qml");
const QString updatePage = QStringLiteral("update");
// The page area's property: the name of the page it shows (the page below's
// for a page pushed without a name).
const char pageNameProperty[] = "menuManagerPageName";

// The widget pages by name, in the order they are matched. Each page's code
// registers its factory; until then its name opens nothing.
std::vector<MenuManager::PageRow> initialPageTable()
{
    const char *const names[]
        = {"backlight", "diagnosis", "system",      "racing",       "networking", "polar",     "buttons",
           "update",    "depth",     "heading",     "attitude",     "gps",        "boatspeed", "wind",
           "twawizard", "twswizard", "environment", "sensors",      "leeway",     "loadcells", "linearchan",
           "telltales", "waypoints", "engine",      "extprocessor", "context",    "alarms",    "lock"};
    std::vector<MenuManager::PageRow> table;
    for (const char *name : names)
        table.push_back({QString::fromLatin1(name), {}});
    return table;
}

// The menu levels reached only through an entry for the unlocked program.
bool isLockedMenu(const QString &menu)
{
    const char *const levels[]
        = {"MenuCalibration.qml", "MenuCalibOthers.qml", "MenuNetworking.qml", "MenuCommisioning.qml"};
    return std::any_of(std::cbegin(levels), std::cend(levels),
                       [&menu](const char *level) { return menu == QLatin1String(level); });
}

// The pages of the entries for the unlocked program and of the levels above,
// the wizards and tables the calibration pages open by name, and the lock
// page, which shows its PIN management while the program is unlocked. The
// update page is not among them: the program opens it by itself for update
// notices, and it may be running uploads.
bool isLockedPage(const QString &name)
{
    const char *const pages[] = {"depth",         "heading",       "attitude",
                                 "gps",           "wind",          "boatspeed",
                                 "sensors",       "twawizard",     "twswizard",
                                 "environment",   "leeway",        "loadcells",
                                 "linearchan",    "telltales",     "waypoints",
                                 "engine",        "extprocessor",  "context",
                                 "alarms",        "networking",    "system",
                                 "diagnosis",     "buttons",       "lock",
                                 "ValueEdit.qml", "UnitsPage.qml", "ScreenModePage.qml",
                                 "Backup.qml",    "VORNPage.qml"};
    const char *const folders[] = {"calibration/", "iosetup/"};
    return std::any_of(std::cbegin(pages), std::cend(pages),
                       [&name](const char *page) { return name == QLatin1String(page); })
        || std::any_of(std::cbegin(folders), std::cend(folders),
                       [&name](const char *folder) { return name.startsWith(QLatin1String(folder)); });
}

} // namespace

MenuManager::MenuManager()
    : m_pageTable(initialPageTable())
    , m_baseUrl(defaultBaseUrl)
{
    connect(GlobalState::instance(), &GlobalState::settingsLocked, this, &MenuManager::closeLockedPages);
    // A blocking server call holds back deletes as a guard does.
    connect(BlockingWait::notifier(), &BlockingWait::lastEnded, this, &MenuManager::deleteHeld);
}

MenuManager *MenuManager::instance()
{
    static MenuManager manager;
    return &manager;
}

bool MenuManager::registerPage(const QString &name, PageFactory factory)
{
    for (PageRow &row : m_pageTable) {
        if (row.name == name) {
            row.factory = std::move(factory);
            return true;
        }
    }
    qWarning().noquote() << "MenuManager: not a page of the page table:" << name;
    return false;
}

void MenuManager::setPageStack(QStackedWidget *stack)
{
    m_pageStack = stack;
}

QStackedWidget *MenuManager::pageStack() const
{
    return m_pageStack.data();
}

bool MenuManager::hasMenu() const
{
    return m_menu && !m_menu->isHidden();
}

void MenuManager::reset()
{
    delete m_menu.data();
    delete m_popUp.data();
    m_pageNames.clear();
    m_menuNames.clear();
    m_engine = nullptr;
    m_updateChecker = nullptr;
    m_pageStack = nullptr;
    m_baseUrl = defaultBaseUrl;
}

QQuickWidget *MenuManager::createQmlPage(const QString &name)
{
    QWidget *parent = m_pageStack.data();
    auto *widget = m_engine ? new QQuickWidget(m_engine, parent) : new QQuickWidget(parent);
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    if (!parent)
        widget->setWindowFlags(Qt::FramelessWindowHint);
    auto takeRootSize = [widget] {
        if (widget->status() == QQuickWidget::Ready && widget->rootObject()) {
            const QQuickItem *root = widget->rootObject();
            widget->resize(int(root->width()), int(root->height()));
        }
    };
    connect(widget, &QQuickWidget::statusChanged, widget, takeRootSize);
    PageOwners::linkQuickWidget(widget);
    {
        // What the document does as it is made (its first requests) is the
        // code of the new page, not of the menu entry that opened it.
        const MarovexApplication::ActingFor acting(widget);
        widget->setSource(QUrl(m_baseUrl + name));
    }
    takeRootSize();
    return widget;
}

void MenuManager::removeCurrentPage(ServerSession::Cause cause)
{
    if (!m_pageStack || m_pageStack->count() <= 1)
        return;
    QWidget *current = m_pageStack->currentWidget();
    if (!current || m_pageStack->indexOf(current) == 0)
        return;
    // Closed by the program (the lock, another box): marked before it goes
    // from view, so that what its going ends (an edit whose field loses the
    // focus) writes nothing. The user's Back marks it after: that edit is
    // the user's step and goes on.
    if (cause != ServerSession::Cause::PageClosed)
        PageOwners::markClosed(current, cause);
    m_pageStack->removeWidget(current);
    current->close();
    discard(current, cause);
}

void MenuManager::discard(QWidget *widget, ServerSession::Cause cause)
{
    if (!widget)
        return;
    // From now on its code, and the windows it opened, act for a page that
    // has gone.
    PageOwners::markClosed(widget, cause);
    if (m_modalGuards == 0 && !BlockingWait::running() && !hasSteps(widget)) {
        widget->deleteLater();
        return;
    }
    // Code of this widget, or of a widget on it, may wait in a box or a
    // blocking call, or a step the user began on it waits for its answer:
    // it is deleted once the box has been answered, the call has returned
    // and the step has ended, and that code has left it.
    widget->hide();
    if (!m_held.contains(widget))
        m_held.append(widget);
}

QWidget *MenuManager::pageAreaOf(QWidget *widget) const
{
    if (!m_pageStack)
        return nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == m_pageStack)
            return m_pageStack->indexOf(w) == 0 ? nullptr : w;
    }
    // A window of its own (the playlist editor, a parentless box) belongs to
    // the page shown.
    return m_pageStack->currentIndex() > 0 ? m_pageStack->currentWidget() : nullptr;
}

void MenuManager::releaseModalGuard()
{
    --m_modalGuards;
    deleteHeld();
}

void MenuManager::deleteHeld()
{
    if (m_modalGuards > 0 || BlockingWait::running())
        return;
    // Later: the code that waited is still on the stack.
    const QVector<QPointer<QWidget>> held = std::exchange(m_held, {});
    for (const QPointer<QWidget> &widget : held) {
        if (widget && hasSteps(widget))
            m_held.append(widget);
        else if (widget)
            widget->deleteLater();
    }
}

void MenuManager::stepBegun(QObject *page)
{
    if (!page)
        return;
    if (!m_steps.contains(page))
        connect(page, &QObject::destroyed, this, [this, page] { m_steps.remove(page); });
    ++m_steps[page];
}

void MenuManager::stepEnded(QObject *page)
{
    const auto found = m_steps.find(page);
    if (found == m_steps.end())
        return;
    if (--*found > 0)
        return;
    m_steps.erase(found);
    disconnect(page, &QObject::destroyed, this, nullptr);
    deleteHeld();
}

MenuManager::ModalGuard::ModalGuard(QWidget *owner)
    : m_owner(owner)
    , m_hadOwner(owner != nullptr)
{
    MenuManager *manager = MenuManager::instance();
    ++manager->m_modalGuards;
    m_page = manager->pageAreaOf(owner);
    m_onPage = !m_page.isNull();
}

MenuManager::ModalGuard::~ModalGuard()
{
    MenuManager::instance()->releaseModalGuard();
}

bool MenuManager::ModalGuard::closedUnder(bool asked, const QString &step) const
{
    if (!pageClosed())
        return false;
    if (asked) {
        // Another box found, or the lock at a reconnect: the program closed
        // the page under the question.
        std::optional<ServerSession::Cause> cause;
        if (m_page)
            cause = PageOwners::whyClosedByOther(m_page);
        if (!cause && m_owner)
            cause = PageOwners::whyClosedByOther(m_owner);
        ServerSession::userStepDropped(step, cause.value_or(ServerSession::Cause::PageClosed));
    }
    return true;
}

bool MenuManager::ModalGuard::pageClosed() const
{
    if (m_hadOwner && !m_owner)
        return true;
    if (!m_onPage)
        return false;
    const QStackedWidget *stack = MenuManager::instance()->pageStack();
    return !m_page || !stack || stack->indexOf(m_page) < 0;
}

void MenuManager::pushPage(QWidget *page, const QString &name)
{
    if (!page || !m_pageStack) {
        qInfo() << "MenuManager: trying to push page with nullptr";
        // A page nobody can show would otherwise be left without an owner.
        if (page)
            discard(page);
        return;
    }
    // Built by code that began before another box was found, or whose page
    // closed meanwhile (the lock): it shows a page or server that has gone.
    if (const ServerSession::Run *run = ServerSession::currentRun(); run && run->forGone()) {
        qDebug().noquote() << "MenuManager: the page"
                           << (name.isEmpty() ? QString::fromLatin1(page->metaObject()->className()) : name)
                           << "was built for a page or server that has gone; it is not shown";
        page->hide();
        discard(page);
        return;
    }
    showPage(page, name);
}

void MenuManager::showPage(QWidget *page, const QString &name)
{
    closeMenu();
    removeCurrentPage();

    auto *area = new QScrollArea(m_pageStack);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    area->setWidget(page);
    m_pageStack->addWidget(area);
    m_pageStack->setCurrentWidget(area);
    // A page pushed without a name belongs to the page below it.
    QString owningName = name;
    for (int i = m_pageNames.size() - 1; owningName.isEmpty() && i >= 0; --i)
        owningName = m_pageNames.at(i);
    area->setProperty(pageNameProperty, owningName);

    m_pageNames.append(name);
    emit pageChanged();
}

const MenuManager::PageRow *MenuManager::tableRow(const QString &name) const
{
    const auto row = std::find_if(m_pageTable.cbegin(), m_pageTable.cend(),
                                  [&name](const PageRow &r) { return r.name == name; });
    return row == m_pageTable.cend() ? nullptr : &*row;
}

bool MenuManager::canBuild(const PageRow &row) const
{
    if (!row.factory) {
        qWarning().noquote() << "MenuManager: no page for" << row.name;
        return false;
    }
    if (row.name == updatePage && !m_updateChecker) {
        qWarning().noquote() << "MenuManager: no update checker for the page" << row.name;
        return false;
    }
    return true;
}

void MenuManager::pushPage(const QString &page)
{
    if (!m_pageNames.isEmpty() && m_pageNames.constLast() == page) {
        closeMenu();
        return;
    }
    // A table page that cannot be built opens nothing and leaves the current
    // page as it is.
    const PageRow *row = tableRow(page);
    if (row && !canBuild(*row))
        return;
    closeMenu();
    removeCurrentPage();
    // A page reads the server while it is built; should the program close
    // the pages meanwhile (another server found, the lock coming on for a
    // page behind it), this one would show the old server's values and send
    // its edits to the new one: it is not shown.
    const int closedAll = m_closedAll;
    const int locked = m_locked;
    QWidget *widget = row ? row->factory(m_pageStack.data()) : createQmlPage(page);
    if (closedAll != m_closedAll || (locked != m_locked && isLockedPage(page))) {
        qDebug().noquote() << "MenuManager: the pages were closed while" << page
                           << "was being built; it is not shown";
        if (widget) {
            widget->hide();
            discard(widget);
        }
        return;
    }
    if (!widget || !m_pageStack) {
        pushPage(widget, page);
        return;
    }
    // The counters above stand for the check of pushPage(QWidget *): the
    // page the user left has just been closed by this very step.
    showPage(widget, page);
}

void MenuManager::popPage()
{
    if (m_pageNames.isEmpty())
        return;
    if (m_pageNames.size() >= 2 && !m_pageNames.at(m_pageNames.size() - 2).isEmpty()) {
        m_pageNames.removeLast();
        const QString previous = m_pageNames.takeLast();
        pushPage(previous);
        return;
    }
    removeCurrentPage();
    m_pageNames.removeLast();
    emit pageChanged();
}

void MenuManager::closeAll()
{
    closePages(ServerSession::Cause::PageClosed);
}

void MenuManager::closePages(ServerSession::Cause cause)
{
    ++m_closedAll;
    closeMenu();
    m_menuNames.clear();
    while (!m_pageNames.isEmpty()) {
        removeCurrentPage(cause);
        m_pageNames.removeLast();
    }
    emit pageChanged();
}

void MenuManager::closeForAnotherServer()
{
    // A page the user left whose steps still run is left as it is: another
    // box found stops every run begun before (ServerSession), those steps
    // among them.
    closePages(ServerSession::Cause::OtherServer);
    // The menu goes as well, closed on the server it was open on: kept
    // hidden, it would show the old server's state and be closed later on
    // the new one. (A pop-up stays, as with closeAll().)
    if (m_menu) {
        discard(m_menu, ServerSession::Cause::OtherServer);
        m_menu = nullptr;
    }
}

void MenuManager::closeLockedPages()
{
    ++m_locked;
    // A locked page the user left, whose steps still run: the lock closes
    // it now, and they stop (the box has not changed, so nothing else
    // stops them).
    for (const QPointer<QWidget> &widget : qAsConst(m_held)) {
        if (widget && hasSteps(widget) && isLockedPage(widget->property(pageNameProperty).toString()))
            PageOwners::markClosed(widget, ServerSession::Cause::SettingsLock);
    }
    const bool menuShown = hasMenu();
    const auto level = std::find_if(m_menuNames.begin(), m_menuNames.end(), isLockedMenu);
    const bool levelsClose = level != m_menuNames.end();
    // The levels above a locked one were reached through it.
    m_menuNames.erase(level, m_menuNames.end());

    // A page pushed without a name belongs to the page below it. Two equal
    // names that come together once the pages between them are gone stand
    // for one page, as going back would show it.
    QStringList kept;
    bool locked = false;
    for (const QString &name : qAsConst(m_pageNames)) {
        if (!name.isEmpty())
            locked = isLockedPage(name);
        if (locked || (!name.isEmpty() && !kept.isEmpty() && kept.constLast() == name))
            continue;
        kept.append(name);
    }
    if (kept != m_pageNames || levelsClose)
        qDebug() << "MenuManager: the settings are locked; the pages and menu levels behind the lock close";
    if (kept != m_pageNames) {
        m_pageNames = kept;
        // The page shown is locked: it goes, and the page below it comes
        // back as going back would build it (with the locked page gone,
        // that closes nothing).
        if (locked) {
            removeCurrentPage(ServerSession::Cause::SettingsLock);
            if (!m_pageNames.isEmpty() && !m_pageNames.constLast().isEmpty())
                pushPage(m_pageNames.takeLast());
        }
        emit pageChanged();
    }
    // The locked levels close.
    if (menuShown && (levelsClose || !hasMenu()))
        showMenu(ServerSession::Cause::SettingsLock);
}

void MenuManager::pushMenu(const QString &menu)
{
    if (m_menuNames.contains(menu))
        return;
    m_menuNames.append(menu);
    openMenu();
}

void MenuManager::popMenu()
{
    if (!m_menuNames.isEmpty())
        m_menuNames.removeLast();
    openMenu();
}

void MenuManager::closeMenu()
{
    if (m_menu)
        m_menu->hide();
    emit hasMenuChanged();
}

void MenuManager::openMenu()
{
    showMenu(ServerSession::Cause::PageClosed);
}

void MenuManager::showMenu(ServerSession::Cause cause)
{
    if (!m_pageStack)
        return;
    const bool wasVisible = hasMenu();
    const QString file = menuFolder + (m_menuNames.isEmpty() ? topLevelMenu : m_menuNames.constLast());
    const QUrl url(m_baseUrl + file);
    if (!m_menu || m_menu->source() != url) {
        if (m_menu) {
            m_menu->hide();
            discard(m_menu, cause);
        }
        m_menu = createQmlPage(file);
    }
    m_menu->move(m_pageStack->width() - m_menu->width(), 0);
    m_menu->setFixedHeight(m_pageStack->height());
    m_menu->show();
    m_menu->raise();
    if (!wasVisible)
        emit hasMenuChanged();
}

void MenuManager::openPopUp(const QString &name)
{
    if (!m_pageStack)
        return;
    closePopUp();
    m_popUp = createQmlPage(name);
    m_popUp->move(m_pageStack->width() / 2 - m_popUp->width() / 2,
                  m_pageStack->height() / 2 - m_popUp->height() / 2 - 50);
    m_popUp->show();
    m_popUp->raise();
}

void MenuManager::closePopUp()
{
    if (!m_popUp)
        return;
    m_popUp->hide();
    discard(m_popUp);
    m_popUp = nullptr;
}
