#pragma once

#include "discoveryservice.h"

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QObject>
#include <QString>

class FtpService;
class QTimer;

// One device peer: what it reports and where it serves.
struct DevicePeerSettings
{
    QString type = QStringLiteral("PANOLA2"); // "PANOLA", "PANOLA2", "MURO", "Q9", "TILO"
    QString serial;
    QString applicationVer;
    QString systemVer;
    QString firmwareVer; // none for "TILO"
    double supplyVoltage = 12.4;
    double ambientLux = 350.0; // displays only
    QHostAddress address;
    quint16 ftpPort = 21;
    QString ftpPassword = QStringLiteral("jxq");
    bool ftp = true; // an FTP service of its own runs (a child process)
    QString nextVersion; // after an installed update; empty: the version stays
    int restartMs = 3000; // silent this long while installing
    bool server = false; // a display that is the server candidate
    bool landscape = true; // displays: mounted in landscape orientation
    int modelCode = 1; // Q9: "Q9 White"
    int port1Mode = 0; // Q9: the protocols of its two ports
    int port2Mode = 0;
};

// One of the maker's devices beside the server box (a display, an e-paper
// display, the Q9 device, the Tilo box) on an address of its own: its
// heartbeat on the box's discovery surface, its entry in the box's device
// list ("getVeltoraDevices", "Host" its address) and its FTP service (user
// "ftp", its own "update/" folder, its own scripted faults: ftp()).
// The box of a single-box boat is its Q9 device: that one is a device on the
// box's own address that takes its image on the box's FTP service.
//
// Updating: a whole archive stored as "update/image" (one that decodes as a
// gzip stream) is installed: the device falls silent (no heartbeat, off the
// device list) for restartMs, then returns with nextVersion. An image that
// does not decode is refused and the device stays as it was. ServerBoxSim
// keeps the box's discovery surface and device list in step with its peers.
class DevicePeer : public QObject
{
    Q_OBJECT
public:
    using Settings = DevicePeerSettings;

    struct Image
    {
        QByteArray data;
        bool installed = false;
        QString reason; // why a refused image was refused
    };

    explicit DevicePeer(const Settings &settings, QObject *parent = nullptr);
    // The device takes its image on ftp, a service it does not own (the
    // box's, which the box starts and stops); settings.ftp is not read.
    DevicePeer(const Settings &settings, FtpService *ftp, QObject *parent = nullptr);
    ~DevicePeer() override;

    // A device of the type as the simulator's boats have one: versions one
    // step behind the current ones (an update is offered and installed),
    // its FTP service on ftpPort of its address.
    static Settings typical(const QString &type, const QString &serial, const QHostAddress &address,
                            quint16 ftpPort);

    // Starts its own FTP service (when set); false with errorString() otherwise.
    bool start();
    QString errorString() const { return m_error; }

    Settings settings() const { return m_settings; }
    QString serial() const { return m_settings.serial; }
    QString applicationVersion() const { return m_settings.applicationVer; }
    // Heard and listed; false while installing.
    bool isPresent() const { return m_present; }
    FtpService *ftp() const { return m_ftp; }
    // The path of "update/image" on this device.
    QString imagePath() const;
    // Every image stored whole, in order.
    QVector<Image> images() const { return m_images; }
    // Uploads of "update/image" that were cut or aborted.
    int incompleteUploads() const { return m_incomplete; }

    // A Q9 device's port (1 or 2) takes a mode (a signed byte): its
    // heartbeat reports it from now on.
    void setPortMode(int port, int mode);

    // The heartbeat and the device list entry of the device as it is now.
    DiscoveryService::Device heartbeat() const;
    nlohmann::json listEntry() const;
    // The device list group of a type: "Q9", "TILO" or "PANOLA" (the displays).
    static std::string listGroup(const QString &type);

signals:
    void presenceChanged();
    void heartbeatChanged();
    void imageStored(const QString &serial, bool installed);

private:
    void follow(FtpService *ftp);
    void fileStored(const QString &remotePath, qint64 size);
    void restarted();

    Settings m_settings;
    FtpService *m_ftp = nullptr;
    bool m_ownFtp = false;
    QTimer *m_restart;
    bool m_present = true;
    QVector<Image> m_images;
    int m_incomplete = 0;
    QString m_error;
};
