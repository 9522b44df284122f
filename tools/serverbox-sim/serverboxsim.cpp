/*
 * Builds the simulated box and runs its surfaces. The constructor creates the boat state and every
 * service, wires one JSON-RPC dispatcher to both the configuration link and HTTP, and registers
 * each service's methods in an order that matters where one extends another's reply. start() binds
 * every surface, collects each failure in m_errors and stops everything if any occurred; the
 * update cloud alone may fail without failing the start. addDevicePeer, setBoxQ9 and
 * removeDevicePeers change the peers and then call syncDevicePeers, which rebuilds the discovery
 * heartbeats and the device list from the peers present while keeping every other entry. A live
 * timer advances the boat from wall-clock time.
 */
#include "serverboxsim.h"

#include "backlightservice.h"
#include "boatpolar.h"
#include "buttonservice.h"
#include "boatstate.h"
#include "discoveryservice.h"
#include "configlinkservice.h"
#include "dashboardservice.h"
#include "eventlogservice.h"
#include "devicelistservice.h"
#include "devicepeer.h"
#include "elementsettingsservice.h"
#include "ftpservice.h"
#include "heartbeatprotocol.h"
#include "httpservice.h"
#include "contextservice.h"
#include "defaultboat.h"
#include "iosetupservice.h"
#include "jsonrpcservice.h"
#include "busservice.h"
#include "configlinkprotocol.h"
#include "livevalueservice.h"
#include "mediaservice.h"
#include "racingservice.h"
#include "rpcdispatcher.h"
#include "runplayer.h"
#include "serverrawlog.h"
#include "servicedatagramservice.h"
#include "setuppagesservice.h"
#include "systemservice.h"
#include "tileservice.h"
#include "updatecloud.h"
#include "valuecatalogueservice.h"
#include "valueeditservice.h"

#include <QDateTime>
#include <QSet>
#include <QtNumeric>
#include <QTimer>

ServerBoxSim::ServerBoxSim(QObject *parent)
    : QObject(parent)
    , m_boat(new BoatState(this))
    , m_liveValues(new LiveValueService(m_boat, this))
    , m_discovery(new DiscoveryService(this))
    , m_configLink(new ConfigLinkService(this))
    , m_rpc(new JsonRpcService(m_boat, this))
    , m_http(new HttpService(this))
    , m_bus(new BusService(m_boat, this))
    , m_backlight(new BacklightService(m_boat, this))
    , m_media(new MediaService(this))
    , m_buttons(new ButtonService(m_boat, this))
    , m_dashboard(new DashboardService(m_boat, this))
    , m_deviceList(new DeviceListService(this))
    , m_ftp(new FtpService(this))
    , m_valueCatalogue(new ValueCatalogueService(m_boat, m_dashboard, this))
    , m_setupPages(new SetupPagesService(m_boat, m_rpc, m_buttons, m_backlight, this))
    , m_valueEdit(new ValueEditService(m_rpc, m_valueCatalogue, this))
    , m_elementSettings(new ElementSettingsService(m_boat, m_valueEdit, this))
    , m_eventLog(new EventLogService(m_boat, this))
    , m_tiles(new TileService(this))
    , m_runPlayer(new RunPlayer(m_boat, m_bus, this))
    , m_racing(new RacingService(m_boat, m_rpc, this))
    , m_system(new SystemService(this))
    , m_serviceDatagrams(new ServiceDatagramService(this))
    , m_liveTimer(new QTimer(this))
{
    // Derived values (depth below keel: below surface minus "draft") follow
    // the settings as the configuration holds them.
    m_boat->setSettingReader([this](int configId, const QString &key) {
        // The value is config["settings"][configId as a decimal string][key]. Any missing level, a
        // group that is no object or a value that is no number gives NaN; e.g. configId 3 and key
        // "draft" read settings."3".draft.
        const nlohmann::json &config = m_rpc->config();
        const auto settings = config.find("settings");
        if (settings == config.end() || !settings->is_object())
            return qQNaN();
        const auto group = settings->find(std::to_string(configId));
        if (group == settings->end() || !group->is_object())
            return qQNaN();
        const auto value = group->find(key.toStdString());
        return value != group->end() && value->is_number() ? value->get<double>() : qQNaN();
    });
    // One dispatcher serves JSON-RPC over the configuration link and HTTP.
    m_configLink->setRpcHandler(
        [this](const QByteArray &request) { return m_rpc->dispatcher()->handle(request); });
    // HTTP posts to "/api/" go through the same JSON-RPC service, so both transports reach the
    // same registered methods.
    m_http->addRoute(QByteArrayLiteral("POST"), QByteArrayLiteral("/api/"),
                     [this](const HttpRequest &request) { return m_rpc->serveHttp(request); });
    m_backlight->registerMethods(m_rpc->dispatcher());
    m_media->registerRoutes(m_http);
    m_tiles->registerRoutes(m_http);
    m_buttons->registerMethods(m_rpc->dispatcher());
    m_dashboard->registerMethods(m_rpc->dispatcher());
    m_deviceList->registerMethods(m_rpc->dispatcher());
    // These two register static methods that take the rpc service itself rather than an instance
    // of their own.
    ContextService::registerMethods(m_rpc, m_rpc->dispatcher());
    IoSetupService::registerMethods(m_rpc, m_rpc->dispatcher());
    m_valueCatalogue->registerMethods(m_rpc->dispatcher()); // after the dashboard: extends "getValueConfig"
    m_setupPages->registerMethods(m_rpc->dispatcher());
    // The lambda asks the setup pages at each call, so the dashboard sees their presets as they
    // are then.
    m_dashboard->setPresetTable([this] { return m_setupPages->presets(); });
    // The box tells the displays of a new screen mode at once.
    connect(m_setupPages, &SetupPagesService::screenModeChanged, m_configLink,
            [this] { m_configLink->pushNotification(ConfigLinkProtocol::ChangeScreenMode); });
    // Loading a scenario clears the changes held by the value edit service.
    connect(m_boat, &BoatState::scenarioLoaded, m_valueEdit, &ValueEditService::clearChanges);
    m_valueEdit->registerMethods(m_rpc->dispatcher()); // after the catalogue: extends "getValueConfig"
    m_elementSettings->registerMethods(m_rpc->dispatcher()); // after the dashboard: serves "getView"
    m_eventLog->registerMethods(m_rpc->dispatcher());
    m_system->registerMethods(m_rpc->dispatcher());
    m_racing->registerMethods(m_rpc->dispatcher());
    // Racing values are refreshed just before each live value reply, so a reply carries start
    // timer values of that moment.
    m_liveValues->setBeforeReply([this] { m_racing->refresh(); });
    connect(m_liveTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        // Seconds since setLive(true) stored m_liveStart; e.g. a tick 2500 ms later gives 2.5.
        // advanceTo and sail both get that same time, sail also the wall time.
        const double seconds = (now.toMSecsSinceEpoch() - m_liveStart) / 1000.0;
        m_boat->advanceTo(seconds);
        m_boat->sail(seconds, now);
    });
}

ServerBoxSim::~ServerBoxSim()
{
    // Releases every bound socket and the FTP service before the child services are destroyed.
    stop();
}

bool ServerBoxSim::start(const QHostAddress &address, const Options &options)
{
    // A repeated start first stops the earlier one, so every surface is bound afresh.
    stop();
    m_cloudError.clear();
    m_address = address;
    m_options = options;
    m_errors.clear();
    m_deviceList->setHost(address);
    // Must follow the assignments above: setBoxQ9 builds the box's Q9 from m_address and
    // m_options.ftpPort.
    setBoxQ9(options.q9);
    // A failing surface does not end the start; the others are still tried, so errors() lists
    // every failure at once.
    if (!m_liveValues->start(address))
        m_errors << QStringList{QStringLiteral("live values: cannot bind UDP %1:6150").arg(address.toString())};
    if (!m_discovery->start(address))
        m_errors << QStringLiteral("discovery: cannot bind UDP %1:4019").arg(address.toString());
    if (!m_configLink->start(address))
        m_errors << QStringLiteral("config link: cannot listen on TCP %1:6151").arg(address.toString());
    if (!m_http->start(address, options.httpPort))
        m_errors
            << QStringLiteral("http: cannot bind TCP %1:%2").arg(address.toString()).arg(options.httpPort);
    if (!m_bus->start(address))
        m_errors << QStringLiteral("message bus: %1").arg(m_bus->errorString());
    ServiceDatagramService::Target box;
    box.ftp = m_ftp;
    box.name = [this] { return boxServerName(); };
    box.setPortMode = [this](int port, int mode) { return setBoxPortMode(port, mode); };
    if (!m_serviceDatagrams->bind(address, box))
        m_errors << QStringLiteral("service datagrams: cannot bind UDP %1:4021").arg(address.toString());
    // Each step runs only when the one before it succeeded: the raw log is written only on a
    // started server, the polar only after the log, and the media folder is set only when all went
    // well.
    if (options.ftp) {
        QString error;
        if (!m_ftp->start(address, options.ftpPort))
            m_errors << QStringLiteral("ftp: %1").arg(m_ftp->errorString());
        else if (!ServerRawLog::write(m_ftp->path(QStringLiteral("log/raw_log.db")), {}, &error))
            m_errors << QStringLiteral("ftp: the raw log: %1").arg(error);
        else if (options.polarFile
                 && !BoatPolar::write(m_ftp->path(QStringLiteral("settings/polars.pol")),
                                      m_setupPages->polarTables(), &error))
            m_errors << QStringLiteral("ftp: %1").arg(error);
        else
            m_media->setFolder(m_ftp->path(QStringLiteral("media")));
    }
    // Any error stops every surface started so far; m_address and m_options keep the values of
    // this attempt.
    if (!m_errors.isEmpty()) {
        stop();
        return false;
    }
    // The box runs on without its update cloud: it is no surface of the box.
    if (options.cloudPort != 0) {
        // The cloud object is made once and reused by later starts. A failure to start it leaves
        // only m_cloudError; start still returns true.
        if (!m_cloud)
            m_cloud = new UpdateCloud(this);
        DefaultBoat::fillCloud(m_cloud);
        if (!m_cloud->start(address, options.cloudPort, options.cloudCertificate, options.cloudKey))
            m_cloudError = m_cloud->errorString();
    }
    return true;
}

DevicePeer *ServerBoxSim::addDevicePeer(const DevicePeerSettings &settings)
{
    auto *peer = new DevicePeer(settings, this);
    if (!peer->start()) {
        // m_errors is not cleared here, so these reasons join those of start().
        m_errors << QStringLiteral("device %1: %2").arg(settings.serial, peer->errorString());
        delete peer;
        return nullptr;
    }
    // Only a Q9 peer gets service datagrams on its own address: a factory reset there must carry
    // the peer's serial, and a port mode change always reports success.
    if (settings.type == QLatin1String("Q9")) {
        ServiceDatagramService::Target q9;
        q9.ftp = peer->ftp();
        q9.name = [peer] { return peer->serial(); };
        q9.setPortMode = [peer](int port, int mode) {
            peer->setPortMode(port, mode);
            return true;
        };
        if (!m_serviceDatagrams->bind(settings.address, q9)) {
            m_errors << QStringLiteral("device %1: cannot bind UDP %2:4021")
                            .arg(settings.serial, settings.address.toString());
            delete peer;
            return nullptr;
        }
    }
    m_devicePeers.append(peer);
    // From now on any change of presence or heartbeat rebuilds the discovery devices and the
    // device list.
    connect(peer, &DevicePeer::presenceChanged, this, [this] { syncDevicePeers(); });
    connect(peer, &DevicePeer::heartbeatChanged, this, [this] { syncDevicePeers(); });
    syncDevicePeers();
    return peer;
}

QVector<DevicePeerSettings> ServerBoxSim::boatDisplays(const QVector<QHostAddress> &addresses,
                                                       quint16 ftpPort)
{
    static const QStringList types {QStringLiteral("PANOLA"), QStringLiteral("PANOLA2"),
                                    QStringLiteral("MURO")};
    static const QStringList serials {QStringLiteral("VEK-10231"), QStringLiteral("VEK-10472"),
                                      QStringLiteral("VEK-30118")};
    QVector<DevicePeerSettings> displays;
    // Types and serials pair by index, and the count is the smaller of three and addresses.size();
    // e.g. two addresses give the PANOLA and the PANOLA2.
    for (int i = 0; i < types.size() && i < addresses.size(); ++i) {
        DevicePeerSettings display
            = DevicePeer::typical(types.at(i), serials.at(i), addresses.at(i), ftpPort);
        // Only the PANOLA2 is portrait.
        display.landscape = types.at(i) != QLatin1String("PANOLA2"); // the helm's, as registered
        displays.append(display);
    }
    return displays;
}

void ServerBoxSim::setBoxQ9(bool on)
{
    if (m_boxQ9) {
        DevicePeer *gone = m_boxQ9;
        // m_boxQ9 is cleared before the sync and the old peer passed as gone, so its serial's
        // entries leave discovery and the device list before it is deleted.
        m_boxQ9 = nullptr;
        syncDevicePeers({gone});
        delete gone;
    }
    if (!on)
        return;
    const QString serial = QString::fromStdString(m_setupPages->serialNumber());
    DevicePeerSettings settings = DevicePeer::typical(QStringLiteral("Q9"), serial, m_address, m_options.ftpPort);
    if (!m_options.q9NextVersion.isEmpty())
        settings.nextVersion = m_options.q9NextVersion;
    // This peer shares the box's FTP service instead of starting one of its own.
    m_boxQ9 = new DevicePeer(settings, m_ftp, this);
    connect(m_boxQ9, &DevicePeer::presenceChanged, this, [this] { syncDevicePeers(); });
    connect(m_boxQ9, &DevicePeer::heartbeatChanged, this, [this] { syncDevicePeers(); });
    // The box is no display, and lists what is there: itself and its peers.
    m_discovery->setDevices({});
    // The device list is reset to an empty "PANOLA" group, so after the sync it holds only the
    // present peers.
    m_deviceList->setDevices({{"PANOLA", nlohmann::json::array()}});
    syncDevicePeers();
}

void ServerBoxSim::removeDevicePeers()
{
    // The list is copied and cleared first, so the sync sees no peers and strips their serials
    // through the gone list; Q9 bindings are released before the peers are deleted.
    const QList<DevicePeer *> peers = m_devicePeers;
    m_devicePeers.clear();
    syncDevicePeers(peers);
    for (const DevicePeer *peer : peers) {
        if (peer->settings().type == QLatin1String("Q9"))
            m_serviceDatagrams->unbind(peer->settings().address);
    }
    qDeleteAll(peers);
}

namespace {

// The box's own Q9: a heartbeat of the Q9 kind sent from the box itself.
bool isBoxQ9(const DiscoveryService::Device &device)
{
    return device.kind == HeartbeatProtocol::KindQ9 && device.address.isNull();
}

} // namespace

QString ServerBoxSim::boxServerName() const
{
    // Order: the box's own Q9 peer, then a Q9 heartbeat the discovery sends from the box's
    // address, then the box's serial number.
    if (m_boxQ9)
        return m_boxQ9->serial();
    for (const DiscoveryService::Device &device : m_discovery->devices()) {
        if (isBoxQ9(device))
            return QString::fromUtf8(device.serial);
    }
    return QString::fromStdString(m_setupPages->serialNumber());
}

bool ServerBoxSim::setBoxPortMode(int port, int mode)
{
    if (m_boxQ9) {
        m_boxQ9->setPortMode(port, mode);
        return true;
    }
    // The change is made on a copy and written back only when some Q9 heartbeat of the box
    // matched. Port 1 sets port1Mode, any other port sets port2Mode; e.g. port 3 changes
    // port2Mode.
    QVector<DiscoveryService::Device> devices = m_discovery->devices();
    bool taken = false;
    for (DiscoveryService::Device &device : devices) {
        if (isBoxQ9(device)) {
            (port == 1 ? device.port1Mode : device.port2Mode) = qint8(mode);
            taken = true;
        }
    }
    if (taken)
        m_discovery->setDevices(devices);
    return taken;
}

void ServerBoxSim::syncDevicePeers(const QList<DevicePeer *> &gone)
{
    // The box's own Q9 first: its heartbeat leads, as the box's.
    QList<DevicePeer *> all = m_devicePeers;
    if (m_boxQ9)
        all.prepend(m_boxQ9);
    // Serials of present and gone peers both count: every discovery device and device list entry
    // with one of them is removed, then the present peers are added back, so entries of other
    // devices stay as they were.
    QSet<QString> serials;
    for (const QList<DevicePeer *> &peers : {all, gone}) {
        for (const DevicePeer *peer : peers)
            serials.insert(peer->serial());
    }

    QVector<DiscoveryService::Device> heard;
    for (const DiscoveryService::Device &device : m_discovery->devices()) {
        if (!serials.contains(QString::fromUtf8(device.serial)))
            heard.append(device);
    }
    nlohmann::json listed = m_deviceList->configuredDevices();
    if (!listed.is_object())
        listed = nlohmann::json::object();
    // "Q9" and "TILO" each hold one object, dropped when its "Serial" belongs to a peer.
    for (const char *group : {"Q9", "TILO"}) {
        if (listed.contains(group) && listed[group].is_object()
            && serials.contains(QString::fromStdString(listed[group].value("Serial", std::string()))))
            listed.erase(group);
    }
    // A missing or non-array "PANOLA" becomes an empty array; display entries that are not objects
    // are kept.
    if (!listed.contains("PANOLA") || !listed["PANOLA"].is_array())
        listed["PANOLA"] = nlohmann::json::array();
    nlohmann::json displays = nlohmann::json::array();
    for (const nlohmann::json &display : listed["PANOLA"]) {
        if (!display.is_object() || !serials.contains(QString::fromStdString(display.value("Serial", std::string()))))
            displays.push_back(display);
    }

    for (const DevicePeer *peer : qAsConst(all)) {
        // An absent peer adds nothing, so it drops out of both lists.
        if (!peer->isPresent())
            continue;
        heard.append(peer->heartbeat());
        const std::string group = DevicePeer::listGroup(peer->settings().type);
        // Peers of the "PANOLA" group are appended; any other group's entry is replaced by the
        // peer's.
        if (group == "PANOLA")
            displays.push_back(peer->listEntry());
        else
            listed[group] = peer->listEntry();
    }
    listed["PANOLA"] = displays;
    // A failed discovery update is recorded, and the device list is still set.
    if (!m_discovery->setDevices(heard))
        m_errors << QStringLiteral("discovery: a device peer's address cannot be bound");
    m_deviceList->setDevices(listed);
}

void ServerBoxSim::stop()
{
    m_liveValues->stop();
    m_discovery->stop();
    m_configLink->stop();
    m_http->stop();
    m_bus->stop();
    m_ftp->stop();
    // Only the box's own datagram binding is released; Q9 peers keep theirs until
    // removeDevicePeers.
    m_serviceDatagrams->unbind(m_address);
    if (m_cloud)
        m_cloud->stop();
}

QStringList ServerBoxSim::describe() const
{
    const QString host = m_address.toString();
    // The web server's authority as a URL names it: the port only when not 80.
    const QString web
        = m_options.httpPort == 80 ? host : QStringLiteral("%1:%2").arg(host).arg(m_options.httpPort);
    QStringList lines {
        QStringLiteral("live values      UDP %1:6150 (%2 values)").arg(host).arg(m_boat->ids().size()),
        m_discovery->describe(),
        QStringLiteral("config link      TCP %1:6151").arg(host),
        QStringLiteral("json-rpc         TCP %1:6151 and HTTP POST http://%2/api/ (%3 methods)")
            .arg(host, web)
            .arg(m_rpc->dispatcher()->methods().size()),
        QStringLiteral("message bus      TCP %1:6152 publishes RAW (%2 raw values), TCP %1:6154 takes SIM/DIG")
            .arg(host)
            .arg(m_bus->rawValues().size()),
        m_dashboard->describe(),
        m_eventLog->describe(),
        m_media->describe(web),
        QStringLiteral("chart tiles      HTTP GET http://%1/tiles/<zoom>/<x>/<y>.png").arg(web),
        m_ftp->describe(host),
        m_serviceDatagrams->describe(),
    };
    // The cloud line appears only when the cloud object exists and reports a nonzero port.
    if (m_cloud && m_cloud->port() != 0)
        lines << QStringLiteral("update cloud     HTTPS GET https://%1/services/versions, /firmware/<archive> (%2 archives)")
                     .arg(m_cloud->hostSetting())
                     .arg(m_cloud->archiveNames().size());
    return lines;
}

void ServerBoxSim::setLive(bool live, int tickMs)
{
    if (live) {
        // Reset at each switch to live, so the boat's time restarts from zero every time.
        m_liveStart = QDateTime::currentMSecsSinceEpoch();
        m_liveTimer->start(tickMs);
    } else {
        m_liveTimer->stop();
    }
    // The racing service follows the mode both ways: wall clock when live, off when not.
    m_racing->useWallClock(live);
}

bool ServerBoxSim::isLive() const
{
    return m_liveTimer->isActive();
}
