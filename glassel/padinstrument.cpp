/*
 * Runs Glassel's single window: a stacked page layout whose first page is the status screen,
 * followed by either the screen selection or the instrument of the chosen screen serial. Discovery
 * hands the server address to the clients. Each connection of the config link runs initInstrument,
 * which fetches the screen's record and builds the instrument. A reload timer rebuilds it later;
 * losing the link returns to the status page and drops the instrument and the setup overlay. The
 * serial and the e-paper flag persist in QSettings under "Glassel". The background sets the
 * application palette and style sheet, and for display units outside muro it follows the backlight
 * client.
 */
#include "padinstrument.h"

#include "applicationfonts.h"
#include "backlightclient.h"
#include "dataobject.h"
#include "fileloader.h"
#include "glasselresources.h"
#include "maininstrumentview.h"
#include "networkinfo.h"
#include "screenselection.h"
#include "serverinterface.h"
#include "setuphelpscreen.h"
#include "smalldataclient.h"
#include "statusscreen.h"
#include "updatechecker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>

namespace {

// Used when no font was downloaded or the downloaded one could not be applied.
const QString defaultFontFamily = QStringLiteral("DejaVuSans");
// File on the server that loadFont fetches.
const QString userFontPath = QStringLiteral("/media/instrument.ttf");

// The same colours go into all three colour groups, so inactive and disabled windows look the
// same.
QPalette schemePalette(const QColor &window, const QColor &text)
{
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
    }
    return palette;
}

// A server answer that is a record (a JSON object); anything else means the
// call failed or the server sent no record.
bool isRecord(const QVariant &answer)
{
    return answer.userType() == QMetaType::QVariantMap;
}

QVariant instrumentData(const QString &serial)
{
    // One screen's record, keyed by its serial; showScreenSelection asks the same call without a
    // serial to get every screen.
    return ServerInterface::callServer("getInstrumentData", {{QStringLiteral("serial"), serial}});
}

} // namespace

PadInstrument::PadInstrument(bool muro)
    : PadInstrument(muro, Options())
{
}

PadInstrument::PadInstrument(bool muro, const Options &options)
    : QWidget(nullptr)
    , m_background(muro ? MonoDay : Night)
    , m_muro(muro)
    , m_options(options)
{
    // Lets Background values travel through queued connections and variants.
    qRegisterMetaType<Background>();
    // Needed before any QML page loads from the resources.
    initGlasselResources();
    setObjectName(QStringLiteral("Instrument"));

    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - v")
                   + QCoreApplication::applicationVersion());
    resize(1024, 768);
    // Same 4:3 ratio as the start size.
    setMinimumSize(384, 288);

    m_darkPalette = schemePalette(Qt::black, Qt::white);
    m_lightPalette = schemePalette(Qt::white, Qt::black);
    // Dark palette at start, matching the Night background.
    QApplication::setPalette(m_darkPalette);

    m_discovery = new udpHBClient(udpHBClient::RequestWhileNoServer, options.discovery, this);
    connect(m_discovery, &udpHBClient::serverChanged, this, &PadInstrument::foundServer);
    connect(m_discovery, &udpHBClient::incompatibleDevice, this, &PadInstrument::showincompatibleDevice);
    connect(m_discovery, &udpHBClient::multipleServers, this, &PadInstrument::showMultipleServers);

    m_statusScreen = new StatusScreen(this);
    connect(m_statusScreen, &StatusScreen::closeApplication, this, &QWidget::close);

    m_networkInfo = new NetworkInfo(options.followSystemNetwork, this);
    connect(m_networkInfo, &NetworkInfo::stateChanged, this, &PadInstrument::updateNetworkInfo);

    // Connected to reloadInstrument by the first valid initInstrument.
    m_reloadTimer = new QTimer(this);
    // Single shot: several resizes or reload requests within reloadDelayMs lead to one reload.
    m_reloadTimer->setObjectName(QStringLiteral("reloadTimer"));
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(options.reloadDelayMs);

    m_networkTimer = new QTimer(this);
    m_networkTimer->setObjectName(QStringLiteral("networkTimer"));
    m_networkTimer->setSingleShot(true);
    m_networkTimer->setInterval(options.networkCheckMs);
    connect(m_networkTimer, &QTimer::timeout, this, &PadInstrument::updateNetworkInfo);
    // One network check at start; losing the link restarts it and connecting stops it.
    m_networkTimer->start();

    m_configLink = new ConfigManager(options.link, this);
    // Qt calls these three slots in connection order: the instrument is built, then the status
    // screen resets, then the network check stops.
    connect(m_configLink, &ConfigManager::connectionToServer, this, &PadInstrument::initInstrument);
    connect(m_configLink, &ConfigManager::connectionToServer, m_statusScreen, &StatusScreen::displayDefault);
    connect(m_configLink, &ConfigManager::connectionToServer, m_networkTimer, &QTimer::stop);
    connect(m_configLink, &ConfigManager::connectionToServerLost, m_networkTimer,
            qOverload<>(&QTimer::start));
    connect(m_configLink, &ConfigManager::connectionToServerLost, this, &PadInstrument::showConnectionLabel);
    connect(m_configLink, &ConfigManager::serverProtocolMismatch, m_statusScreen,
            &StatusScreen::displayServerProtocolWarning);
    // Restarting the running timer postpones the reload, so bursts of reloads collapse into one.
    connect(m_configLink, &ConfigManager::configurationReload, m_reloadTimer, qOverload<>(&QTimer::start));
    connect(m_configLink, &ConfigManager::screenModeReload, this, &PadInstrument::reloadScreenMode);

    m_serverInterface = new ServerInterface(1, this);
    m_updateChecker = new UpdateChecker(m_discovery, this);
    // Glassel never offers the firmware download: an accepted device update
    // starts Marovex, which updates the devices.
    m_updateNotifier = new UpdateNotifier(m_updateChecker, options.notifier, this);
    connect(m_updateNotifier, &UpdateNotifier::closeApplication, this, &QWidget::close);
    m_backlight = new backlightclient(0, this);

    auto *hiddenQuick = new QQuickWidget(this);
    hiddenQuick->hide();

    // The status screen is added first and so is index 0, the page showConnectionLabel selects.
    m_pages = new QStackedLayout(this);
    m_pages->setAlignment(Qt::AlignCenter);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_statusScreen);

    // Replaces the command-line muro flag by the stored one; a stored muro also forces MonoDay.
    readSettings();
    qDebug() << "PadInstrument: starting with background" << int(m_background);
    // Starts on the status page with no instrument, until the link connects.
    showConnectionLabel();
    setAttribute(Qt::WA_AcceptTouchEvents);
}

PadInstrument::~PadInstrument()
{
    // Stores the serial and the muro flag for the next start.
    writeSettings();
}

QString PadInstrument::settingsGroup()
{
    return QStringLiteral("Glassel");
}

bool PadInstrument::isDisplayUnit(const QString &serial)
{
    // Display units are the serials starting with "VEK" (case-sensitive); readConfig lets the
    // backlight drive their background.
    return serial.startsWith(QLatin1String("VEK"), Qt::CaseSensitive);
}

QString PadInstrument::styleSheet(Background bg)
{
    // Day and Night give a black instrument background, MonoDay a white one; Night and any other
    // value get dark dialogs.
    switch (bg) {
    case Day:
        return QStringLiteral(" QWidget#Instrument { background-color: #000; }  QDialog { background-color: "
                              "#f6f6f6; color: black; }  QGroupBox { background-color: #f6f6f6; } ");
    case MonoDay:
        return QStringLiteral(" QWidget#Instrument { background-color: #fff; }  QDialog { background-color: "
                              "#f6f6f6; color: black; }  QGroupBox { background-color: #f6f6f6; } ");
    default:
        return QStringLiteral(" QWidget#Instrument { background-color: #000; }  QDialog { background-color: "
                              "#505050; color: white; }  QGroupBox { background-color: #464646; } ");
    }
}

QWidget *PadInstrument::currentPage() const
{
    return m_pages->currentWidget();
}

// Every client gets the same discovered address.
void PadInstrument::foundServer(QHostAddress address)
{
    smallDataClient::setServerAddress(address);
    ServerInterface::setServerAddress(address);
    ConfigManager::setServerAddress(address);
}

void PadInstrument::initInstrument()
{
    // No screen chosen yet: the user picks one first.
    if (m_serial.isEmpty()) {
        qDebug() << "No screen configured, opening selection";
        showScreenSelection();
        return;
    }

    const QVariant answer = instrumentData(m_serial);
    if (!isRecord(answer)) {
        // No answer says nothing about the screen: it stays the chosen one.
        // Without the link the status page shows, and the link's return
        // starts here again; otherwise the selection opens and Back returns.
        qWarning().noquote() << "PadInstrument: no record of screen" << m_serial
                             << "from the server - it stays chosen";
        if (ConfigManager::isConnected())
            showScreenSelection();
        return;
    }
    const QVariantMap record = answer.toMap();
    const QString orientation = record.value(QStringLiteral("Orientation")).toString();
    m_position = record.value(QStringLiteral("Position")).toInt();
    m_layoutType = record.value(QStringLiteral("Layout")).toString();

    // Position 0 or a layout shorter than two characters marks the record as unusable. The serial
    // is cleared and saved, so the next start opens the selection too.
    if (m_position == 0 || m_layoutType.size() < 2) {
        qDebug() << "Invalid screen configured, opening selection";
        m_serial.clear();
        writeSettings();
        showScreenSelection();
        return;
    }

    // Example: layout "L2" with orientation "Portrait" becomes "L2P"; a missing orientation or a
    // first character above U+00FF leaves the layout as it is.
    const QChar letter = orientation.isEmpty() ? QChar() : orientation.at(0);
    if (letter.isNull() || letter.unicode() > 0xff)
        qWarning().noquote() << "PadInstrument: screen" << m_serial << "has no orientation letter"
                             << "- layout type" << m_layoutType;
    else
        m_layoutType += letter;

    // Order: registration for this screen, old instrument dropped, new one built, screen mode
    // read, font fetched. UniqueConnection keeps repeated calls to a single reload connection.
    m_configLink->registerForUpdates(m_serial);
    exitInstrument();
    CreateInstrument();
    reloadScreenMode();
    loadFont();
    connect(m_reloadTimer, &QTimer::timeout, this, &PadInstrument::reloadInstrument, Qt::UniqueConnection);
}

void PadInstrument::CreateInstrument()
{
    // The view starts with the current font family and background; press-and-hold opens the
    // selection.
    m_instrumentView = new MainInstrumentView(false, true, m_muro, this);
    m_instrumentView->setFontFamily(m_fontFamily);
    m_instrumentView->setBackground(m_background);
    m_instrumentView->setMinimumSize(0, 0);
    connect(m_instrumentView, &MainInstrumentView::PressAndHold, this, &PadInstrument::tapandholdTriggered);

    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("instrumentContainer"));
    auto *layout = new QHBoxLayout(container);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_instrumentView);
    m_instrumentContainer = container;

    // Builds the monitor before the page is shown.
    reloadInstrument();
    // A selection left open behind the status page took the place of the
    // instrument page in the reload.
    if (m_instrumentContainer != container)
        return;
    // Index 0 stays the status screen; the instrument is added after it.
    m_pages->addWidget(container);
    m_pages->setCurrentWidget(container);
}

void PadInstrument::reloadInstrument()
{
    if (m_instrumentView) {
        const int w = width();
        const int h = height();
        // The server calls in readConfig can let a lost link run showConnectionLabel, which drops
        // the view, so the view is checked again afterwards.
        readConfig();
        if (m_instrumentView)
            m_instrumentView->buildMonitor(m_layoutType, m_position, m_monitorConfig, w, h);
    }
    // A selection left behind the status page is rebuilt, which also drops the instrument.
    if (m_selection)
        showScreenSelection();
    qDebug() << "Instrument reloaded after settings changed";
}

void PadInstrument::readConfig()
{
    const QVariant answer = instrumentData(m_serial);
    // Without an answer the last position is kept.
    if (isRecord(answer))
        m_position = answer.toMap().value(QStringLiteral("Position")).toInt();
    else
        qWarning().noquote() << "PadInstrument: no record of screen" << m_serial
                             << "from the server - keeping position" << m_position;
    // Example: 0 or -2 becomes monitor 1.
    if (m_position < 1)
        m_position = 1;

    const QVariant config = ServerInterface::callServer(
        "getMonitorConfig",
        {{QStringLiteral("layoutType"), m_layoutType}, {QStringLiteral("monitorNr"), m_position}});
    // Without an answer the last configuration, possibly empty, is kept.
    if (isRecord(config))
        m_monitorConfig = config.toMap();
    else
        qWarning() << "PadInstrument: no configuration of monitor" << m_position
                   << "from the server - keeping the last one";

    // Only the exact text "white" picks a light day background; anything else, including a missing
    // key, gives the dark one.
    const bool whiteDay = m_monitorConfig.value(QStringLiteral("DayBackground")).toString()
                          == QLatin1String("white");
    // Three cases: in muro the backlight gets position 0 and the mono backgrounds apply; a display
    // unit passes its position to the backlight and takes the backlight's background; any other
    // screen gets position 0 and Day or Night.
    if (m_muro) {
        m_backlight->setPosition(0);
        setBackground(whiteDay ? MonoDay : MonoNight);
    } else if (isDisplayUnit(m_serial)) {
        m_backlight->setPosition(m_position);
        setBackground(Background(m_backlight->background()));
    } else {
        m_backlight->setPosition(0);
        setBackground(whiteDay ? Day : Night);
    }
}

void PadInstrument::setBackground(Background bg)
{
    m_background = bg;
    if (m_instrumentView)
        m_instrumentView->setBackground(bg);

    // Only the four named backgrounds change the palette and the sheet; any other value changes
    // neither.
    const QPalette *palette = nullptr;
    switch (bg) {
    case Night:
    case MonoNight:
        palette = &m_darkPalette;
        break;
    case Day:
    case MonoDay:
        palette = &m_lightPalette;
        break;
    default:
        break;
    }
    if (palette) {
        // Both reach every widget of the program: set only what changes.
        if (QApplication::palette() != *palette)
            QApplication::setPalette(*palette);
        const QString sheet = styleSheet(bg);
        if (qApp->styleSheet() != sheet)
            qApp->setStyleSheet(sheet);
    }

    // The ambient light drives a display unit's screen only outside the
    // e-paper scheme.
    if (m_muro)
        disconnect(m_backlight, &backlightclient::changeBackground, this, &PadInstrument::setBackground);
    else
        connect(m_backlight, &backlightclient::changeBackground, this, &PadInstrument::setBackground,
                Qt::UniqueConnection);
}

void PadInstrument::showScreenSelection()
{
    qDebug() << "Screen selection";
    // Deleted later: the old selection can be the sender whose signal led here, for example
    // ModeChanged through muroModeChanged.
    if (m_selection) {
        m_pages->removeWidget(m_selection);
        m_selection->deleteLater();
        m_selection = nullptr;
    }

    // Screens without a model, a position or a location are not offered.
    const QVariantMap screens = ServerInterface::callServer("getInstrumentData", QVariantMap()).toMap();
    QList<QObject *> rows;
    for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
        const QVariantMap record = it.value().toMap();
        const int position = record.value(QStringLiteral("Position")).toInt();
        const QString location = record.value(QStringLiteral("Location")).toString();
        const QString layout = record.value(QStringLiteral("Layout")).toString();
        if (layout.isEmpty() || position == 0 || location.isEmpty())
            continue;
        // Each row shows the location, returns the serial, and is marked when it is the current
        // screen.
        rows << new DataObject(location, it.key(), it.key() == m_serial);
    }

    auto *selection = new ScreenSelection(rows, m_muro, this);
    connect(selection, &ScreenSelection::ElementSelected, this, &PadInstrument::screenSelected);
    connect(selection, &ScreenSelection::ModeChanged, this, &PadInstrument::muroModeChanged);
    m_selection = selection;

    // Only the status page and the selection remain.
    exitSetup();
    exitInstrument();
    m_pages->addWidget(selection);
    // A link lost during the list call left the status page in front; the
    // selection waits behind it.
    if (ConfigManager::isConnected())
        m_pages->setCurrentWidget(selection);
    // The same prefix isDisplayUnit tests, used while no single screen is shown.
    m_configLink->registerForUpdates(QStringLiteral("VEK"));
}

void PadInstrument::screenSelected(QString name)
{
    // The selection sent the signal that led here, so it is deleted later, not at once.
    if (m_selection) {
        m_pages->removeWidget(m_selection);
        m_selection->deleteLater();
        m_selection = nullptr;
    }
    // Settings are written only on a change.
    if (name != m_serial) {
        m_serial = name;
        writeSettings();
    }
    // Runs even for the same serial, rebuilding its instrument.
    initInstrument();
}

void PadInstrument::tapandholdTriggered()
{
    // Only while an instrument is built.
    if (m_instrumentContainer)
        showScreenSelection();
}

void PadInstrument::muroModeChanged(bool enabled)
{
    qDebug() << "Muro mode changed to" << enabled;
    m_muro = enabled;
    // Switching muro on gives MonoDay; switching it off turns MonoDay back into Night and keeps
    // any other background.
    if (enabled)
        setBackground(MonoDay);
    else if (m_background == MonoDay)
        setBackground(Night);
    writeSettings();
    // Rebuilt so the selection shows the new scheme.
    showScreenSelection();
}

void PadInstrument::exitInstrument()
{
    if (!m_instrumentContainer)
        return;
    m_pages->removeWidget(m_instrumentContainer);
    m_instrumentContainer->deleteLater();
    m_instrumentContainer = nullptr;
    // The layout reparented the view into the container, so the view is deleted with it.
    m_instrumentView = nullptr;
}

void PadInstrument::showConnectionLabel()
{
    // No reloads until the next valid initInstrument connects the timer again.
    disconnect(m_reloadTimer, &QTimer::timeout, this, &PadInstrument::reloadInstrument);
    m_pages->setCurrentIndex(0);
    exitSetup();
    exitInstrument();
    // Lets updateNetworkInfo write to the status screen again.
    m_warningState = NoWarning;
}

void PadInstrument::showMultipleServers()
{
    showConnectionLabel();
    m_statusScreen->displayMultipleServersWarning();
    // Keeps updateNetworkInfo from overwriting the warning.
    m_warningState = WarningShown;
}

void PadInstrument::showincompatibleDevice()
{
    showConnectionLabel();
    m_statusScreen->displayIncompatibleDeviceWarning();
    m_warningState = WarningShown;
}

void PadInstrument::updateNetworkInfo()
{
    if (m_warningState == WarningShown)
        return;
    // Without a local network the check starts again.
    if (!m_networkInfo->hasLocalNetwork())
        m_networkTimer->start();
    // The second flag is true while the check still runs or once a server address is known.
    m_statusScreen->displayNetworkState(m_networkInfo->hasLocalNetwork(),
                                        m_networkTimer->isActive() || !m_discovery->serverAddress().isNull());
}

void PadInstrument::reloadScreenMode()
{
    const QString mode
        = ServerInterface::callServer("getRuntimeData", {{QStringLiteral("name"), QStringLiteral("ScreenMode")}})
              .toString();
    // Any other mode, including an empty answer from a failed call, takes the overlay down.
    if (mode == QLatin1String("setup"))
        showSetupHelp();
    else
        exitSetup();
    qDebug() << "changed ScreenMode to:" << mode;
}

bool PadInstrument::setupHelpAllowed() const
{
    // Needs a chosen screen, no open selection, and a page other than the status screen in front.
    return !m_serial.isEmpty() && !m_selection && currentPage() != m_statusScreen;
}

void PadInstrument::showSetupHelp()
{
    if (!setupHelpAllowed())
        return;
    // The overlay reads the server. A link lost meanwhile shows the status
    // page and takes the overlay down; one made during that read goes too.
    if (!m_setupHelp)
        m_setupHelp = new SetupHelpScreen(m_serial, this);
    else
        m_setupHelp->refresh();
    if (!m_setupHelp || !setupHelpAllowed()) {
        exitSetup();
        return;
    }
    m_setupHelp->resize(size());
    m_setupHelp->show();
    m_setupHelp->raise();

    // Created once. Only showSetupHelp restarts it, so polling reloadScreenMode stops by itself
    // once the mode leaves setup.
    if (!m_setupTimer) {
        m_setupTimer = new QTimer(this);
        m_setupTimer->setObjectName(QStringLiteral("setupTimer"));
        m_setupTimer->setSingleShot(true);
        m_setupTimer->setInterval(m_options.setupCheckMs);
        connect(m_setupTimer, &QTimer::timeout, this, &PadInstrument::reloadScreenMode);
    }
    m_setupTimer->start();
}

void PadInstrument::exitSetup()
{
    if (!m_setupHelp)
        return;
    // Deleted later: the lost link that takes it down can come while the
    // overlay itself waits for the server in refresh().
    m_setupHelp->hide();
    m_setupHelp->deleteLater();
    m_setupHelp = nullptr;
}

void PadInstrument::loadFont()
{
    // Created once, with finished connected to applyFont; each call downloads again from the
    // current server address.
    if (!m_fontLoader) {
        m_fontLoader = new FileLoader(this);
        connect(m_fontLoader, &FileLoader::finished, this, &PadInstrument::applyFont);
    }
    m_fontLoader->download(ConfigManager::serverAddress().toString(), userFontPath);
}

void PadInstrument::applyFont()
{
    // Falls back to the default family when the download is empty or applying it fails.
    QString family = defaultFontFamily;
    const QByteArray data = m_fontLoader ? m_fontLoader->data() : QByteArray();
    if (!data.isEmpty()) {
        // The same font downloaded again is not added again; a new one
        // replaces it.
        const QString loaded = UserFont::apply(data);
        if (!loaded.isEmpty()) {
            family = loaded;
            qDebug().noquote() << "User font family loaded from server:" << family;
        }
    }
    m_fontFamily = family;
    // The family is also kept in m_fontFamily, for instruments built later.
    if (m_instrumentView)
        m_instrumentView->setFontFamily(family);
}

void PadInstrument::resizeEvent(QResizeEvent *event)
{
    qDebug() << "Resizing to" << event->size();
    // Rebuilds the monitor at the new size once the resizing settles for reloadDelayMs.
    if (m_instrumentView)
        m_reloadTimer->start();
    if (m_setupHelp)
        m_setupHelp->resize(event->size());
    QWidget::resizeEvent(event);
}

void PadInstrument::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Back:
        qDebug() << "[[Back button]]";
        // Back in the selection with a screen chosen returns to that screen, as if it were tapped.
        if (m_selection && !m_serial.isEmpty())
            screenSelected(m_serial);
        else
            close(); // the program's one window: the program ends
        break;
    case Qt::Key_Menu:
        qDebug() << "[[Menu button]]";
        break;
    case Qt::Key_TopMenu:
        qDebug() << "[[Top menu button]]";
        break;
    case Qt::Key_Escape:
        qDebug() << "[[ESC button]]";
        break;
    default:
        break;
    }
    // Every key is accepted and none reaches the parent.
    event->accept();
}

void PadInstrument::readSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    // Empty when no serial is stored, which makes initInstrument open the selection.
    m_serial = settings.value(QStringLiteral("serial"), QString()).toString();
    m_muro = settings.value(QStringLiteral("muro"), false).toBool();
    if (m_muro)
        m_background = MonoDay;
}

void PadInstrument::writeSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    // The serial and the muro flag are written under the same group readSettings reads.
    settings.setValue(QStringLiteral("serial"), m_serial);
    settings.setValue(QStringLiteral("muro"), m_muro);
}
