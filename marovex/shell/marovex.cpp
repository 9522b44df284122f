#include "marovex.h"

#include "globalstate.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "networkinfo.h"
#include "pindialog.h"
#include "qrcodeprovider.h"
#include "serverinterface.h"
#include "serversession.h"
#include "smalldataclient.h"
#include "statusscreen.h"
#include "updatechecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMessageBox>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QSettings>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QZXing.h>

#include <utility>

namespace {

QQuickWidget *quickWidget(QQmlEngine *engine, QWidget *parent, const QString &source)
{
    auto *widget = new QQuickWidget(engine, parent);
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget->setSource(QUrl(source));
    return widget;
}

} // namespace

Marovex::Marovex()
    : Marovex(Options())
{
}

Marovex::Marovex(const Options &options)
    : QWidget(nullptr)
{
    initMarovexShellResources();
    registerMarovexQmlTypes();

    m_engine = new QQmlEngine(this);
    MenuManager::instance()->setEngine(m_engine);
    QZXing::registerQMLTypes();
    m_engine->addImageProvider(QStringLiteral("QZXing"), new QrCodeProvider);

    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - v")
                   + QCoreApplication::applicationVersion());
    setMinimumSize(960, 600);
    resize(1120, 690);
    restoreGeometrySettings();

    m_palette = GlobalState::palette(false);
    QApplication::setPalette(m_palette);

    m_discovery = new udpHBClient(udpHBClient::RequestWhileNoServer, options.discovery, this);
    connect(m_discovery, &udpHBClient::serverChanged, this, &Marovex::foundServer);
    connect(m_discovery, &udpHBClient::incompatibleDevice, this, &Marovex::showIncompatibleDevice);
    connect(m_discovery, &udpHBClient::multipleServers, this, &Marovex::showMultipleServers);

    m_statusScreen = new StatusScreen(this);
    connect(m_statusScreen, &StatusScreen::startDemoMode, this, &Marovex::startDemoMode);
    connect(m_statusScreen, &StatusScreen::closeApplication, this, &QWidget::close);

    m_networkInfo = new NetworkInfo(options.followSystemNetwork, this);
    connect(m_networkInfo, &NetworkInfo::stateChanged, this, &Marovex::updateNetworkInfo);

    m_demoTimer = new QTimer(this);
    m_demoTimer->setSingleShot(true);
    connect(m_demoTimer, &QTimer::timeout, this, [this] {
        if (m_networkInfo->hasDemoServer())
            m_statusScreen->showDemoButton(true);
    });
    m_demoTimer->start(options.demoOfferMs);

    m_networkTimer = new QTimer(this);
    m_networkTimer->setSingleShot(true);
    m_networkTimer->setInterval(options.networkCheckMs);
    connect(m_networkTimer, &QTimer::timeout, this, &Marovex::updateNetworkInfo);
    m_networkTimer->start();

    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setObjectName(QStringLiteral("reloadTimer"));
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(options.reloadDelayMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &Marovex::reloadDashboard);

    m_configLink = new ConfigManager(options.link, this);
    // A loss cuts the code whose calls it failed; the rest goes on once the
    // link is back.
    connect(m_configLink, &ConfigManager::connectionToServer, this, [] { ServerSession::setLinkUp(true); });
    connect(m_configLink, &ConfigManager::connectionToServer, this, &Marovex::initSetup);
    connect(m_configLink, &ConfigManager::connectionToServer, m_statusScreen, &StatusScreen::displayDefault);
    connect(m_configLink, &ConfigManager::connectionToServer, m_demoTimer, &QTimer::stop);
    connect(m_configLink, &ConfigManager::connectionToServer, m_networkTimer, &QTimer::stop);
    connect(m_configLink, &ConfigManager::connectionToServerLost, m_networkTimer,
            qOverload<>(&QTimer::start));
    connect(m_configLink, &ConfigManager::connectionToServerLost, this, [this] {
        ++m_linkGeneration;
        ServerSession::setLinkUp(false);
        // Answers held meanwhile wait for the next set-up to judge the lock.
        GlobalState::instance()->setLockJudged(false);
    });
    connect(m_configLink, &ConfigManager::connectionToServerLost, this, &Marovex::showConnectionStatus);
    connect(m_configLink, &ConfigManager::serverProtocolMismatch, this, &Marovex::showProtocolMismatch);
    connect(m_configLink, &ConfigManager::configurationReload, m_reloadTimer, qOverload<>(&QTimer::start));
    connect(m_configLink, &ConfigManager::eventReload, this, &Marovex::reloadEvents);

    m_serverInterface = new ServerInterface(1, this);
    // The pages and menu levels behind the lock are closed by the menu
    // manager: what their code began sends nothing more.
    connect(ServerSession::instance(), &ServerSession::callRefused, this, &Marovex::callRefused);
    connect(ServerSession::instance(), &ServerSession::writeNotStored, this, &Marovex::writeNotStored);

    m_updateChecker = new UpdateChecker(m_discovery, this);
    MenuManager::instance()->setUpdateChecker(m_updateChecker);

    m_updateNotifier = new UpdateNotifier(m_updateChecker, options.notifier, this);
    connect(m_updateNotifier, &UpdateNotifier::closeApplication, this, &QWidget::close);
    connect(m_updateNotifier, &UpdateNotifier::deviceUpdate, this, &Marovex::startDeviceUpdate);
    connect(m_updateNotifier, &UpdateNotifier::updateDownload, this, &Marovex::startUpdateDownload);
    // The device offer waits until the link is set up (a Yes within the
    // set-up's calls would start uploads it does not know of). Both offers
    // wait while the update page starts (it asks its own question), updates
    // or downloads: one question at a time.
    m_updateNotifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, true);
    connect(m_configLink, &ConfigManager::connectionToServerLost, m_updateNotifier,
            [this] { m_updateNotifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, true); });
    const auto followUpdatePage = [this] {
        const GlobalState *state = GlobalState::instance();
        const std::pair<UpdateNotifier::OfferHold, bool> holds[]
            = {{UpdateNotifier::UpdateRunning, state->updateMode()},
               {UpdateNotifier::UpdateStarting, state->updateStarting()}};
        for (const auto &[hold, held] : holds) {
            m_updateNotifier->setDeviceOfferHeld(hold, held);
            m_updateNotifier->setDownloadOfferHeld(hold, held);
        }
    };
    connect(GlobalState::instance(), &GlobalState::UpdateModeChanged, m_updateNotifier, followUpdatePage);
    connect(GlobalState::instance(), &GlobalState::UpdateStartingChanged, m_updateNotifier, followUpdatePage);
    followUpdatePage();
    // The page's own download question is the download offer's answer.
    connect(GlobalState::instance(), &GlobalState::updateDownloadAnswered, m_updateNotifier,
            &UpdateNotifier::downloadAnswered);

    m_mainLayout = new QStackedLayout(this);
    m_mainLayout->setAlignment(Qt::AlignCenter);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addWidget(m_statusScreen);

    auto *applicationPage = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(applicationPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto *pageStack = new QStackedWidget(applicationPage);
    MenuManager::instance()->setPageStack(pageStack);
    m_topBar = quickWidget(m_engine, applicationPage, QStringLiteral("qrc:/TopElement.qml"));
    m_topBar->setFixedHeight(40);
    m_dashboard = quickWidget(m_engine, applicationPage, QStringLiteral("qrc:/DashBoard.qml"));
    pageStack->addWidget(m_dashboard);
    pageLayout->addWidget(m_topBar);
    pageLayout->addWidget(pageStack);
    m_mainLayout->addWidget(applicationPage);

    showConnectionStatus();

    QTimer::singleShot(2000, m_updateNotifier, &UpdateNotifier::supportDeviceUpdates);
}

Marovex::~Marovex()
{
    // The dashboard and the pages go with the window; the navigator must not
    // keep them.
    MenuManager::instance()->closeAll();
    MenuManager::instance()->setPageStack(nullptr);
    if (MenuManager::instance()->engine() == m_engine)
        MenuManager::instance()->setEngine(nullptr);
    if (MenuManager::instance()->updateChecker() == m_updateChecker)
        MenuManager::instance()->setUpdateChecker(nullptr);
}

bool Marovex::hasUpdateArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("--update"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Marovex::settingsGroup()
{
    return QStringLiteral("MainWindow");
}

int Marovex::currentIndex() const
{
    return m_mainLayout->currentIndex();
}

bool Marovex::isDemoOfferPending() const
{
    return m_demoTimer && m_demoTimer->isActive();
}

void Marovex::restoreGeometrySettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Marovex::closeEvent(QCloseEvent *event)
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    QWidget::closeEvent(event);
}

void Marovex::aboutToQuit()
{
    qDebug() << "Marovex closing.";
    MenuManager::instance()->closeAll();
}

void Marovex::openUpdatePage(const char *slot, const char *logLine)
{
    if (GlobalState::instance()->updateMode()) {
        qDebug().nospace() << "Marovex: an update is under way; the update page is left as it is (not " << slot
                           << ")";
        return;
    }
    MenuManager *menus = MenuManager::instance();
    menus->pushPage(QStringLiteral("update"));
    m_mainLayout->setCurrentIndex(ApplicationIndex);
    QWidget *page = nullptr;
    if (menus->pageStack() && !menus->pageNames().isEmpty() && menus->pageNames().constLast() == QLatin1String("update")) {
        // Widget pages stand in a scroll area of the page stack.
        QWidget *current = menus->pageStack()->currentWidget();
        auto *area = qobject_cast<QScrollArea *>(current);
        page = area ? area->widget() : current;
    }
    if (!page || !QMetaObject::invokeMethod(page, slot))
        qWarning().noquote() << "Marovex: no update page to call" << slot << "on";
    qDebug() << logLine;
}

void Marovex::startDeviceUpdate()
{
    openUpdatePage("startClicked", "Starting automatic device update!");
}

void Marovex::startUpdateDownload()
{
    openUpdatePage("startDownload", "Starting update download!");
}

void Marovex::foundServer(const QHostAddress &address)
{
    if (m_state == Demo)
        return;
    // The pages of a previous server close; a first server finds none of
    // those, and a page opened before it (the update page of "--update")
    // stays.
    const QHostAddress previous = ConfigManager::serverAddress();
    if (!previous.isNull() && address != previous) {
        // Closed first: they are closed on the server they belong to.
        MenuManager::instance()->closeForAnotherServer();
        ServerSession::otherServer(QStringLiteral("another server box was found"));
    }
    smallDataClient::setServerAddress(address);
    ServerInterface::setServerAddress(address);
    ConfigManager::setServerAddress(address);
    m_state = ServerFound;
    m_statusScreen->showDemoButton(false);
    delete m_demoTimer.data();
}

void Marovex::callRefused(const QString &method, bool partial, bool userAction, ServerSession::Cause cause)
{
    Q_UNUSED(method)
    // A refusal in code that runs by itself (a timer of a closed page) is
    // only logged. A user's action that was refused, and a run of writes cut
    // half-way, are told, once while the notice shows.
    if (!partial && !userAction)
        return;
    QString why;
    switch (cause) {
    case ServerSession::Cause::OtherServer:
        why = tr("another server box was found");
        break;
    case ServerSession::Cause::SettingsLock:
        why = tr("the settings lock closed the page it belongs to");
        break;
    case ServerSession::Cause::PageClosed:
        why = tr("the page it belongs to has closed");
        break;
    case ServerSession::Cause::LinkLost:
        why = tr("the link to the server was lost");
        break;
    }
    const QString text = partial
        ? tr("Not all settings were stored: %1 while they were being written, and the rest was not sent. Check "
             "the settings and store them again.")
              .arg(why)
        : tr("Nothing was stored: %1.").arg(why);
    tell(text, false);
}

void Marovex::writeNotStored(const QString &what, ServerSession::NotStored why, int httpStatus)
{
    QString text;
    switch (why) {
    case ServerSession::NotStored::ErrorAnswer:
        text = tr("Not stored: %1. The server answered with an error.").arg(what);
        break;
    case ServerSession::NotStored::HttpError:
        text = httpStatus == 0 ? tr("Not stored: %1. The server could not be reached.").arg(what)
                               : tr("Not stored: %1. The server answered with HTTP error %2.").arg(what).arg(httpStatus);
        break;
    case ServerSession::NotStored::LinkDown:
        text = tr("Not stored: %1. It was not sent: the link to the server was down.").arg(what);
        break;
    case ServerSession::NotStored::TimedOut:
        text = tr("Not confirmed: %1. The server did not answer in time and may have stored it; check the setting.")
                   .arg(what);
        break;
    case ServerSession::NotStored::Unreadable:
        text = tr("Not confirmed: %1. The server's answer could not be read, and it may have stored it; check the "
                  "setting.")
                   .arg(what);
        break;
    }
    tell(text, true);
}

void Marovex::tell(const QString &line, bool addToShown)
{
    if (m_refusalNotice) {
        if (addToShown && !m_refusalNotice->text().split(QLatin1Char('\n')).contains(line))
            m_refusalNotice->setText(m_refusalNotice->text() + QLatin1Char('\n') + line);
        return;
    }
    if (!m_noticeLines.isEmpty()) {
        if (addToShown && !m_noticeLines.contains(line))
            m_noticeLines.append(line);
        return;
    }
    m_noticeLines.append(line);
    // Later, so that the notice does not open inside the code that failed.
    QTimer::singleShot(0, this, [this] {
        const QString text = std::exchange(m_noticeLines, {}).join(QLatin1Char('\n'));
        if (m_refusalNotice || text.isEmpty())
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("refusalNotice"));
        ServerSession::markNotice(box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        m_refusalNotice = box;
        box->open();
    });
}

void Marovex::startDemoMode()
{
    if (!m_networkInfo->hasDemoServer())
        return;
    qDebug() << "Starting demo mode.";
    const QHostAddress demo = m_networkInfo->demoServerAddress();
    ConfigManager::setServerAddress(demo);
    // The message bus, fonts and pictures follow the server interface's
    // address: they must come from the demo server too.
    ServerInterface::setServerAddress(demo);
    smallDataClient::setServerAddress(QHostAddress());
    m_state = Demo;
}

void Marovex::updateNetworkInfo()
{
    if (m_state == WarningShown)
        return;
    if (!m_networkInfo->hasDemoServer())
        m_statusScreen->showDemoButton(false);
    if (!m_networkInfo->hasLocalNetwork())
        m_networkTimer->start();
    m_statusScreen->displayNetworkState(m_networkInfo->hasLocalNetwork(),
                                        m_networkTimer->isActive() || !m_discovery->serverAddress().isNull());
}

void Marovex::showConnectionStatus()
{
    if (GlobalState::instance()->updateMode())
        return;
    if (m_state != WarningShown) {
        m_state = Searching;
        updateNetworkInfo();
    }
    m_mainLayout->setCurrentIndex(StatusIndex);
}

void Marovex::showWarning(void (StatusScreen::*display)())
{
    (m_statusScreen->*display)();
    m_mainLayout->setCurrentIndex(StatusIndex);
    m_state = WarningShown;
}

void Marovex::showMultipleServers()
{
    showWarning(&StatusScreen::displayMultipleServersWarning);
}

void Marovex::showIncompatibleDevice()
{
    showWarning(&StatusScreen::displayIncompatibleDeviceWarning);
}

void Marovex::showProtocolMismatch()
{
    showWarning(&StatusScreen::displayServerProtocolWarning);
}

void Marovex::initSetup()
{
    // Each call below blocks until its answer; when the link goes meanwhile
    // (a call that times out aborts it), the status screen is showing and
    // the results are not the server's: set-up stops there and runs again
    // whole on the next connection.
    const int link = m_linkGeneration;
    m_updateNotifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, true);
    GlobalState *state = GlobalState::instance();
    // An answer that comes before the set-up has ended waits: the lock may
    // be about to close the page it is meant for.
    state->setLockJudged(false);
    const auto linkHeld = [this, link] {
        if (link == m_linkGeneration && ConfigManager::isConnected())
            return true;
        qDebug() << "Marovex: the link went during set-up; set-up runs again on the next connection";
        return false;
    };

    QTimer::singleShot(100, m_serverInterface, &ServerInterface::loadDataDefinition);
    QTimer::singleShot(100, m_serverInterface, &ServerInterface::loadRawDataDefinition);
    ConfigManager::instance()->registerForUpdates(QStringLiteral("EVENT,VEK"));

    const bool devMode
        = ServerInterface::callServer("getService", {{QStringLiteral("name"), QStringLiteral("DevelopmentMode")}})
              .toBool();
    if (!linkHeld())
        return;
    state->setDevMode(devMode);
    state->setDemoMode(m_state == Demo);
    // UpdateMode is left as it is: the update page that set it clears it.
    const QString pin = PINDialog::requiredPin();
    if (!linkHeld())
        return;
    state->setPin(pin);
    state->setModelCode(m_discovery->q9Device().modelCode);
    const QStringList features = ServerInterface::getSupportedFeatures();
    if (!linkHeld())
        return;
    qInfo().noquote() << "Supported Q9 features:" << features.join(QStringLiteral(", "));
    state->setFeatures(features);

    const QVariantMap devices = ServerInterface::callServer("getVeltoraDevices", {}).toMap();
    if (!linkHeld())
        return;
    // The checker's signals reach the update page and the notifier; the
    // notifier's offer waits until the set-up has ended and the list has
    // settled, so nothing here waits on the user. Should anything have run a local event loop, the
    // link is looked at again before the page changes.
    if (!devices.isEmpty())
        m_updateChecker->loadServerDevices(devices);
    if (!linkHeld())
        return;

    m_mainLayout->setCurrentIndex(ApplicationIndex);
    QTimer::singleShot(0, this, &Marovex::reloadDashboard);
    m_updateNotifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, false);
    // Last: the answers held meanwhile are handled now, on the program as
    // the set-up left it.
    state->setLockJudged(true);
}

void Marovex::callDashboard(const char *function, const char *logLine)
{
    if (!ConfigManager::isConnected() || m_dashboard->status() != QQuickWidget::Ready
        || !m_dashboard->rootObject())
        return;
    qDebug() << logLine;
    if (!QMetaObject::invokeMethod(m_dashboard->rootObject(), function))
        qWarning().nospace() << "Marovex: the dashboard has no " << function << "()";
}

void Marovex::reloadDashboard()
{
    callDashboard("reloadConfig", "Reloading Marovex dashboard");
}

void Marovex::reloadEvents()
{
    callDashboard("reloadEvents", "Reloading Marovex events");
}

void Marovex::keyPressEvent(QKeyEvent *event)
{
    if (GlobalState::instance()->updateMode()) {
        QWidget::keyPressEvent(event);
        return;
    }
    MenuManager *menus = MenuManager::instance();
    switch (event->key()) {
    case Qt::Key_Back:
        qDebug() << "[[Back button]]";
        if (menus->hasMenu())
            menus->closeMenu();
        else
            menus->popPage();
        break;
    case Qt::Key_Menu:
        qDebug() << "[[Menu button]]";
        break;
    case Qt::Key_TopMenu:
        qDebug() << "[[Top menu button]]";
        menus->openMenu();
        break;
    default:
        break;
    }
    event->accept();
}
