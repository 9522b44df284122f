#include "displaysetup.h"

#include "applicationfonts.h"
#include "backlightclient.h"
#include "configwin.h"
#include "displaycall.h"
#include "elementconfig.h"
#include "elementmenu.h"
#include "fileloader.h"
#include "maininstrumentview.h"
#include "menumanager.h"
#include "pageowners.h"
#include "serverinterface.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMap>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QTimer>
#include <QtQml>

#include <algorithm>
#include <mutex>

namespace {

const QString defaultFamily = QStringLiteral("DejaVuSans");
const QString userFontPath = QStringLiteral("/media/instrument.ttf");

} // namespace

DisplaySetup::DisplaySetup(QObject *parent)
    : QObject(parent)
    , m_fontFamily(defaultFamily)
{
    renewList();
    loadFont();
    m_refresh = new QTimer(this);
    connect(m_refresh, &QTimer::timeout, this, &DisplaySetup::renewList);
    m_refresh->start(RefreshMs);
    connect(MenuManager::instance(), &MenuManager::hasMenuChanged, this, &DisplaySetup::followMenu);
}

// The menu manager hides a menu it closes and shows it again when the menu
// opens: hidden, the menu asks the box for nothing (and cannot hand over to
// another page over the one the user works on). Only the shown menu is
// active: `MenuManager::hasMenu()` alone would also wake a hidden display
// menu that the manager is replacing by another one (the menu reopened on
// its top level after closeAll()).
void DisplaySetup::followMenu()
{
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    const QObject *root = menu ? menu->rootObject() : nullptr;
    bool mine = false;
    for (const QObject *o = this; o && !mine; o = o->parent())
        mine = o == root;
    setActive(mine && !menu->isHidden());
}

DisplaySetup::~DisplaySetup() = default;

void DisplaySetup::registerQmlType()
{
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<DisplaySetup>("DisplaySetup", 1, 0, "DisplaySetup"); });
}

int DisplaySetup::userFontId()
{
    return UserFont::currentId();
}

void DisplaySetup::setDisplayList(const QVariant &list)
{
    if (list == m_displayList)
        return;
    m_displayList = list;
    emit displayListChanged();
}

void DisplaySetup::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_active) {
        m_refresh->start(RefreshMs);
    } else {
        m_refresh->stop();
        qDebug() << "DisplaySetup: menu hidden - the display list is not refreshed";
    }
    if (m_active)
        renewList();
}

void DisplaySetup::renewList()
{
    // A refused call would read as a boat without displays.
    if (m_published && DisplayCall::waiting())
        return;
    QPointer<DisplaySetup> self(this);
    const QVariant answer = DisplayCall::call("getInstrumentData");
    if (!self)
        return;
    // The first answer is always published, so that the menu gets a list;
    // later a call that failed changes nothing (it may have met a call of an
    // open page on the link).
    if (m_published && answer.userType() != QMetaType::QVariantMap) {
        qDebug()
            << "DisplaySetup: no display map in the answer to getInstrumentData - the display list stays as "
               "it is";
        return;
    }
    const QVariantMap instruments = answer.toMap();
    if (m_published && instruments == m_instruments)
        return;
    m_instruments = instruments;

    // Ascending serials: of two displays at one position the last one stays.
    QMap<int, QString> byPosition;
    for (auto it = m_instruments.cbegin(); it != m_instruments.cend(); ++it)
        byPosition.insert(it.value().toMap().value(QStringLiteral("Position")).toInt(), it.key());

    QVariantList list;
    for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it) {
        const QVariantMap entry = m_instruments.value(it.value()).toMap();
        const QString location = entry.value(QStringLiteral("Location")).toString();
        const QString layout = entry.value(QStringLiteral("Layout")).toString();
        if (layout.isEmpty() || it.key() < 1 || location.isEmpty())
            continue;
        list << QVariantMap {
            {QStringLiteral("position"), it.key()},
            {QStringLiteral("serial"), it.value()},
            {QStringLiteral("name"), location},
            {QStringLiteral("orientation"), entry.value(QStringLiteral("Orientation")).toString()},
            {QStringLiteral("layout"), layout}};
    }
    m_published = true;
    setDisplayList(list);
}

void DisplaySetup::monitorSelected(const QString &serial)
{
    QStackedWidget *stack = MenuManager::instance()->pageStack();
    if (!stack) {
        qWarning().noquote() << "DisplaySetup: no page stack for the configuration window of" << serial;
        return;
    }
    auto *window = new ConfigWin(serial, m_fontFamily, stack);
    window->show();
    window->raise();
    MenuManager::instance()->pushPage(window, QString());
}

void DisplaySetup::monitorTapped(const QString &serial)
{
    qDebug().noquote() << "Opening full screen instrument:" << serial;
    QStackedWidget *stack = MenuManager::instance()->pageStack();
    if (!stack) {
        qWarning().noquote() << "DisplaySetup: no page stack for the preview of" << serial;
        return;
    }
    const QVariantMap entry = m_instruments.value(serial).toMap();
    // A display without orientation has no letter.
    const QString layoutType = entry.value(QStringLiteral("Layout")).toString()
        + entry.value(QStringLiteral("Orientation")).toString().left(1);
    const int monitorNr = std::max(entry.value(QStringLiteral("Position")).toInt(), 1);
    const bool monochrome = entry.value(QStringLiteral("Type")).toString() == QLatin1String("MURO");

    QPointer<QStackedWidget> pages(stack);
    const MonitorConfig config = DisplayCall::call("getMonitorConfig",
                                                   {{QStringLiteral("layoutType"), layoutType},
                                                    {QStringLiteral("monitorNr"), monitorNr}})
                                     .toMap();
    if (!pages)
        return;

    auto *container = new QWidget(stack);
    container->setObjectName(QStringLiteral("preview"));
    auto *view = new MainInstrumentView(false, true, monochrome, container);
    PageOwners::linkQuickWidget(view);
    view->buildMonitor(layoutType, monitorNr, config, stack->width(), stack->height());
    view->setFontFamily(m_fontFamily);

    const bool white = config.value(QStringLiteral("DayBackground")).toString() == QLatin1String("white");
    if (monochrome) {
        view->setBackground(white ? MonoDay : MonoNight);
    } else if (serial.startsWith(QLatin1String("VEK"))) {
        auto *light = new backlightclient(0, view);
        light->setPosition(monitorNr);
        view->setBackground(Background(light->background()));
        connect(light, &backlightclient::changeBackground, view, &MainInstrumentView::setBackground);
    } else {
        view->setBackground(white ? Day : Night);
    }

    view->setMinimumSize(0, 0);
    auto *box = new QHBoxLayout(container);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view, 0, Qt::AlignCenter);
    container->show();
    container->raise();
    MenuManager::instance()->pushPage(container, QString());
}

void DisplaySetup::loadFont()
{
    if (!m_loader) {
        m_loader = new FileLoader(this);
        connect(m_loader.data(), &FileLoader::finished, this, &DisplaySetup::applyFont);
    }
    m_loader->download(ServerInterface::serverAddress().toString(), userFontPath);
}

void DisplaySetup::applyFont()
{
    m_fontFamily = defaultFamily;
    const QByteArray data = m_loader ? m_loader->data() : QByteArray();
    if (data.isEmpty()) {
        qDebug() << "DisplaySetup: no user font on the server";
        return;
    }
    // Every opening of the menu downloads the font again: the same bytes
    // are not added twice, and a new font replaces the old one.
    const QString family = UserFont::apply(data);
    if (family.isEmpty())
        return;
    m_fontFamily = family;
    qDebug().noquote() << "User font family loaded from server:" << m_fontFamily;
}
