/*
 * Simulates one device beside the box from its Settings: heartbeat() and listEntry() render its
 * current state for the discovery surface and the device list, and an FTP service reports finished
 * uploads back to it. A stored "update/image" is read, checked to decode as gzip and kept in
 * m_images; an installed one takes the device away for restartMs, after which restarted() brings
 * it back with nextVersion. Listeners follow presenceChanged, heartbeatChanged and imageStored to
 * keep both surfaces in step.
 */
#include "devicepeer.h"

#include "ftpservice.h"

#include <QFile>
#include <QTimer>

#include <zlib.h>

namespace {

const QString imageRemotePath = QStringLiteral("/update/image");

// Types other than the four named fall through to the last kind, so a misspelt type is heard as
// that kind.
quint8 heartbeatKind(const QString &type)
{
    if (type == QLatin1String("PANOLA"))
        return 0x00;
    if (type == QLatin1String("MURO"))
        return 0x50;
    if (type == QLatin1String("Q9"))
        return 0xE4;
    if (type == QLatin1String("TILO"))
        return 0x72;
    return 0x20; // "PANOLA2"
}

// What the device's installer asks of an image: it decodes as gzip to its
// end. (The programs' own check is stricter; this is the device's.)
bool decodes(const QString &path, QString *reason)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        *reason = QStringLiteral("cannot open the image");
        return false;
    }
    // gzdirect is nonzero when zlib found no gzip header and would read the file as plain bytes,
    // so a plain file is refused here without reading on.
    bool good = !gzdirect(file);
    if (!good)
        *reason = QStringLiteral("no gzip data");
    // The decoded bytes are thrown away; reading to the end is what tests the stream, and gzread
    // returns 0 at a clean end or a negative value on a corrupt or cut stream.
    char buffer[64 * 1024];
    int got = 0;
    while (good && (got = gzread(file, buffer, sizeof buffer)) > 0) {
    }
    // got is only negative when the loop stopped on an error; gzerror then supplies zlib's own
    // message as the reason.
    if (good && got < 0) {
        int code = 0;
        *reason = QString::fromLatin1(gzerror(file, &code));
        good = false;
    }
    gzclose(file);
    return good;
}

} // namespace

DevicePeer::DevicePeer(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_restart(new QTimer(this))
{
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &DevicePeer::restarted);
    // An owned service is created as a child and marked owned, so start() binds it on the device's
    // address and ftpPort.
    if (m_settings.ftp) {
        auto *ftp = new FtpService(this);
        ftp->setPassword(m_settings.ftpPassword);
        m_ownFtp = true;
        follow(ftp);
    }
}

DevicePeer::DevicePeer(const Settings &settings, FtpService *ftp, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_restart(new QTimer(this))
{
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &DevicePeer::restarted);
    // A null ftp leaves the device without an upload path: imagePath() is empty and no image is
    // ever stored.
    if (ftp)
        follow(ftp);
}

DevicePeer::~DevicePeer() = default;

DevicePeer::Settings DevicePeer::typical(const QString &type, const QString &serial,
                                         const QHostAddress &address, quint16 ftpPort)
{
    Settings settings;
    settings.type = type;
    settings.serial = serial;
    settings.applicationVer = QStringLiteral("3.5.0");
    settings.nextVersion = QStringLiteral("3.6.0");
    settings.systemVer = QStringLiteral("5.2.1");
    // Only the "TILO" type has no firmware version, and listEntry leaves the key out for it too.
    settings.firmwareVer = type == QLatin1String("TILO") ? QString() : QStringLiteral("2.14a");
    // Types other than these two keep the default supply voltage of 12.4.
    if (type == QLatin1String("MURO"))
        settings.supplyVoltage = 3.3;
    else if (type == QLatin1String("Q9"))
        settings.supplyVoltage = 13.8;
    settings.address = address;
    settings.ftpPort = ftpPort;
    return settings;
}

void DevicePeer::follow(FtpService *ftp)
{
    m_ftp = ftp;
    // Queued: the report may come while the service answers a command.
    connect(m_ftp, &FtpService::fileStored, this, &DevicePeer::fileStored, Qt::QueuedConnection);
    // Only cut or aborted uploads of the image path are counted; other files are ignored.
    connect(
        m_ftp, &FtpService::fileIncomplete, this,
        [this](const QString &remotePath) {
            if (remotePath == imageRemotePath)
                ++m_incomplete;
        },
        Qt::QueuedConnection);
}

bool DevicePeer::start()
{
    m_error.clear();
    // With a borrowed service, or settings.ftp off, there is nothing to start, so this succeeds.
    if (!m_ownFtp)
        return true;
    if (m_ftp->start(m_settings.address, m_settings.ftpPort))
        return true;
    m_error = m_ftp->errorString();
    return false;
}

QString DevicePeer::imagePath() const
{
    return m_ftp ? m_ftp->path(imageRemotePath) : QString();
}

void DevicePeer::fileStored(const QString &remotePath, qint64 size)
{
    Q_UNUSED(size)
    if (remotePath != imageRemotePath)
        return;
    // A failed open leaves data empty while decodes() still judges the file itself, so a record
    // may hold no bytes.
    Image image;
    QFile file(imagePath());
    if (file.open(QIODevice::ReadOnly))
        image.data = file.readAll();
    image.installed = decodes(imagePath(), &image.reason);
    // Refused images are recorded too, in arrival order.
    m_images.append(image);
    emit imageStored(m_settings.serial, image.installed);
    // An image stored while already installing is recorded but does not restart the timer, so the
    // device still returns after the first restartMs.
    if (!image.installed || !m_present)
        return;
    m_present = false;
    emit presenceChanged();
    m_restart->start(m_settings.restartMs);
}

void DevicePeer::restarted()
{
    // The version is set, not stepped: a second install with the same nextVersion reports the same
    // version again.
    if (!m_settings.nextVersion.isEmpty())
        m_settings.applicationVer = m_settings.nextVersion;
    m_present = true;
    emit presenceChanged();
}

void DevicePeer::setPortMode(int port, int mode)
{
    // Any port other than 1 selects port 2; an unchanged mode emits nothing, so listeners see only
    // real changes.
    int &field = port == 1 ? m_settings.port1Mode : m_settings.port2Mode;
    if (field == mode)
        return;
    field = mode;
    emit heartbeatChanged();
}

DiscoveryService::Device DevicePeer::heartbeat() const
{
    DiscoveryService::Device device;
    device.kind = heartbeatKind(m_settings.type);
    device.serial = m_settings.serial.toUtf8();
    device.firmwareVersion = m_settings.firmwareVer.toUtf8();
    device.ambientLight = m_settings.ambientLux;
    device.supplyVoltage = float(m_settings.supplyVoltage);
    device.server = m_settings.server;
    device.landscape = m_settings.landscape;
    // The qint8 casts keep the low byte: a modelCode of 200 is sent as -56.
    device.modelCode = qint8(m_settings.modelCode);
    device.port1Mode = qint8(m_settings.port1Mode);
    device.port2Mode = qint8(m_settings.port2Mode);
    device.systemVersion = m_settings.systemVer.toUtf8();
    device.applicationVersion = m_settings.applicationVer.toUtf8();
    // A non-null address here makes the discovery service answer and send this heartbeat from a
    // socket bound to the device's own address.
    device.address = m_settings.address;
    return device;
}

std::string DevicePeer::listGroup(const QString &type)
{
    // Every other type, unknown ones included, is listed among the displays.
    if (type == QLatin1String("Q9") || type == QLatin1String("TILO"))
        return type.toStdString();
    return "PANOLA";
}

nlohmann::json DevicePeer::listEntry() const
{
    nlohmann::json entry = {{"Host", m_settings.address.toString().toStdString()},
                            {"Serial", m_settings.serial.toStdString()},
                            {"ApplicationVer", m_settings.applicationVer.toStdString()},
                            {"SystemVer", m_settings.systemVer.toStdString()},
                            {"SupplyVoltage", m_settings.supplyVoltage}};
    if (m_settings.type != QLatin1String("TILO"))
        entry["FirmwareVer"] = m_settings.firmwareVer.toStdString();
    // Only display-group entries carry Type, since that group mixes several types, and AmbientLux.
    if (listGroup(m_settings.type) == "PANOLA") {
        entry["Type"] = m_settings.type.toStdString();
        entry["AmbientLux"] = m_settings.ambientLux;
    }
    return entry;
}
