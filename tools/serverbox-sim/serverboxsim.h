#pragma once

#include <QHostAddress>
#include <QObject>
#include <QList>
#include <QStringList>
#include <QVector>

class BacklightService;
class ButtonService;
class BoatState;
class DiscoveryService;
class ConfigLinkService;
class DashboardService;
class EventLogService;
class DeviceListService;
class DevicePeer;
struct DevicePeerSettings;
class ElementSettingsService;
class FtpService;
class HttpService;
class JsonRpcService;
class BusService;
class LiveValueService;
class TileService;
class UpdateCloud;
class MediaService;
class QTimer;
class RacingService;
class RunPlayer;
class ServiceDatagramService;
class SetupPagesService;
class SystemService;
class ValueCatalogueService;
class ValueEditService;

// Where the simulator's surfaces whose ports are settings of the programs
// serve. The defaults are the box's own; tests and an ordinary user's run
// move them to unprivileged ports.
struct ServerBoxOptions
{
    quint16 httpPort = 80;
    // The FTP service runs a child process: only for the runs that use it.
    bool ftp = false;
    quint16 ftpPort = 21; // 0: a free one
    // The box is the boat's Q9 device, as on a boat with one box (boxQ9()):
    // its discovery surface sends the Q9's heartbeat from the box's address
    // in place of a server display's, "getVeltoraDevices" lists it as "Q9"
    // beside the device peers (and nothing else), its service datagrams are
    // the Q9's and an update image stored on its FTP service is the Q9's.
    // Off: the box announces a server display (DiscoveryService), as the
    // suites expect.
    bool q9 = false;
    // With ftp: "settings/polars.pol" of the FTP folder holds the boat's
    // polar (boatpolar.h), one set per table that "getPolarTables" lists.
    bool polarFile = false;
    // The version the box's Q9 device (q9) runs after an installed update;
    // empty: DevicePeer::typical's.
    QString q9NextVersion;
    // The update cloud (cloud()) on the box's address: HTTPS on cloudPort
    // with the PEM certificate and key, filled by DefaultBoat::fillCloud
    // (the versions document, an archive of every device type in it, the
    // release notes). 0: no cloud.
    quint16 cloudPort = 0;
    QString cloudCertificate;
    QString cloudKey;
};

// The simulated server box: the boat state and every network surface the
// programs talk to, bound to one address. Each surface lives in a service
// class of its own; this class owns them and starts them together.
class ServerBoxSim : public QObject
{
    Q_OBJECT
public:
    using Options = ServerBoxOptions;

    explicit ServerBoxSim(QObject *parent = nullptr);
    ~ServerBoxSim() override;

    // Binds every surface to the address. Returns false (and says why in
    // errors()) when a surface could not be started.
    bool start(const QHostAddress &address, const Options &options = {});
    void stop();
    QHostAddress address() const { return m_address; }
    Options options() const { return m_options; }
    QStringList errors() const { return m_errors; }
    // One line per surface: what is served where.
    QStringList describe() const;

    // Live mode moves the values like a boat sailing; off, they only change
    // when set (deterministic, for tests).
    void setLive(bool live, int tickMs = 100);
    bool isLive() const;

    BoatState *boat() const { return m_boat; }
    LiveValueService *liveValues() const { return m_liveValues; }
    DiscoveryService *discovery() const { return m_discovery; }
    ConfigLinkService *configLink() const { return m_configLink; }
    JsonRpcService *rpc() const { return m_rpc; }
    HttpService *http() const { return m_http; }
    BusService *bus() const { return m_bus; }
    BacklightService *backlight() const { return m_backlight; }
    MediaService *media() const { return m_media; }
    ButtonService *buttons() const { return m_buttons; }
    DashboardService *dashboard() const { return m_dashboard; }
    DeviceListService *deviceList() const { return m_deviceList; }
    FtpService *ftp() const { return m_ftp; }
    ValueCatalogueService *valueCatalogue() const { return m_valueCatalogue; }
    SetupPagesService *setupPages() const { return m_setupPages; }
    ValueEditService *valueEdit() const { return m_valueEdit; }
    SystemService *system() const { return m_system; }
    // UDP 4021 of the box and of every Q9 device peer.
    ServiceDatagramService *serviceDatagrams() const { return m_serviceDatagrams; }
    EventLogService *eventLog() const { return m_eventLog; }
    ElementSettingsService *elementSettings() const { return m_elementSettings; }
    TileService *tiles() const { return m_tiles; }
    // Null unless Options::cloudPort is set; serving unless cloudError() says why not.
    UpdateCloud *cloud() const { return m_cloud; }
    // Why the update cloud of Options::cloudPort did not start (the box
    // runs without it); empty when it runs or none was asked for.
    QString cloudError() const { return m_cloudError; }

    // A device beside the box on an address of its own (devicepeer.h), heard
    // on the box's discovery surface and listed by "getVeltoraDevices" while
    // it is present; started at once (its FTP service). Null, with the reason
    // in errors(), when it cannot start. The box owns it.
    DevicePeer *addDevicePeer(const DevicePeerSettings &settings);
    QList<DevicePeer *> devicePeers() const { return m_devicePeers; }
    // The displays of the built-in boat, its registered PANOLA, PANOLA2 and
    // MURO (serials as "getInstrumentData" has them), on the addresses in
    // that order (at most three), each with its FTP service on ftpPort.
    static QVector<DevicePeerSettings> boatDisplays(const QVector<QHostAddress> &addresses, quint16 ftpPort);
    // The box's own Q9 device (Options::q9), on the box's address with the
    // box's serial number; null when the box is none.
    DevicePeer *boxQ9() const { return m_boxQ9; }
    // Removes every peer from the box's surfaces and deletes it.
    void removeDevicePeers();
    // The start timer, start line marks and start line values.
    RacingService *racing() const { return m_racing; }
    // Plays a boat under sail from a run file (runplayer.h).
    RunPlayer *runPlayer() const { return m_runPlayer; }

private:
    // The discovery devices and the device list: the peers' entries as they
    // are now, every other entry left as it was.
    void syncDevicePeers(const QList<DevicePeer *> &gone = {});
    // Makes the box its Q9 device or a box without one.
    void setBoxQ9(bool on);
    // The name a factory reset on the box's own address must carry: the Q9
    // device's that the box's discovery announces there, else the box's
    // serial number; and the port modes of that Q9 device.
    QString boxServerName() const;
    // False when the box sends no heartbeat of a Q9 of its own.
    bool setBoxPortMode(int port, int mode);

    QHostAddress m_address;
    Options m_options;
    QStringList m_errors;
    BoatState *m_boat;
    LiveValueService *m_liveValues;
    DiscoveryService *m_discovery;
    ConfigLinkService *m_configLink;
    JsonRpcService *m_rpc;
    HttpService *m_http;
    BusService *m_bus;
    BacklightService *m_backlight;
    MediaService *m_media;
    ButtonService *m_buttons;
    DashboardService *m_dashboard;
    DeviceListService *m_deviceList;
    FtpService *m_ftp;
    ValueCatalogueService *m_valueCatalogue;
    SetupPagesService *m_setupPages;
    ValueEditService *m_valueEdit;
    ElementSettingsService *m_elementSettings;
    EventLogService *m_eventLog;
    TileService *m_tiles;
    UpdateCloud *m_cloud = nullptr;
    QString m_cloudError;
    RunPlayer *m_runPlayer;
    QList<DevicePeer *> m_devicePeers;
    DevicePeer *m_boxQ9 = nullptr;
    RacingService *m_racing;
    SystemService *m_system;
    ServiceDatagramService *m_serviceDatagrams;
    QTimer *m_liveTimer;
    qint64 m_liveStart = 0;
};
