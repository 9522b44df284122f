#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>

class FtpService;
class QTimer;
class QUdpSocket;
class ServerBoxSim;

// The service datagrams of the server box and the Q9 device (UDP 4021), as
// the service tool sends them: no reply is ever sent.
namespace ServiceDatagram {

constexpr quint16 Port = 4021;
// A factory reset is byte 15 and the name, padded with zero bytes to at
// least 17 bytes; a name longer than this is no name of a device.
constexpr int MaxNameBytes = 64;

enum class Kind {
    Invalid,
    Backup, // [7]: pack the settings into the archive
    Restore, // [8]: apply the archive that was uploaded
    FactoryReset, // [15, name, 0...]: delete every setting of the server so named
    Port1Mode, // [48, mode]
    Port2Mode, // [49, mode]
};

struct Parsed
{
    Kind kind = Kind::Invalid;
    QString name; // FactoryReset: up to the first zero byte, Latin-1
    int mode = 0; // Port1Mode, Port2Mode: a signed byte
    QString error; // Invalid: why
};

Parsed parse(const QByteArray &datagram);

} // namespace ServiceDatagram

// The box's service surface on UDP 4021 of the box's address and of every
// Q9 device peer's: [7] packs SystemService::archive() into
// "/media/veltora-server-settings.tar.gz" of that address's FTP folder (after
// the backup delay, never, or cut short), [8] applies that file to the
// box's settings (a bad archive is refused and the settings stay), [15 + name]
// resets the box's settings when the name is the server's of that address,
// [48 or 49, mode] sets that port's mode in the Q9 device's heartbeats.
// Every datagram is recorded; one of no known form is logged and dropped.
class ServiceDatagramService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *archivePath = "media/veltora-server-settings.tar.gz";

    // What one address serves.
    struct Target
    {
        FtpService *ftp = nullptr; // the folder of the archive
        std::function<QString()> name; // the name a factory reset must carry
        // False when no Q9 took the mode.
        std::function<bool(int port, int mode)> setPortMode;
    };

    struct Received
    {
        QHostAddress to;
        QByteArray data;
    };

    explicit ServiceDatagramService(ServerBoxSim *sim);
    ~ServiceDatagramService() override;

    // Binds UDP 4021 of the address; false when it cannot.
    bool bind(const QHostAddress &address, const Target &target);
    void unbind(const QHostAddress &address);
    void unbindAll();

    // Scripted backups: the archive appears this long after [7] (default 0).
    void setBackupDelay(int ms) { m_backupDelayMs = ms; }
    // [7] packs nothing.
    void setBackupNever(bool never) { m_backupNever = never; }
    // Only the first bytes of the archive are written; the whole of it
    // follows wholeAfterMs later (-1: never). bytes < 0: off.
    void setBackupCut(qint64 bytes, int wholeAfterMs = -1);
    void clearFaults();

    // Datagrams received (the latest 1000, each cut to 4 KiB).
    QVector<Received> received() const;
    void clearReceived() { m_received.clear(); }
    // Archives applied by [8] and factory resets done, since the start.
    int restores() const { return m_restores; }
    int factoryResets() const { return m_factoryResets; }

    QString describe() const;

private:
    void readPending(QUdpSocket *socket);
    void handle(const QHostAddress &to, const QByteArray &datagram);
    void writeArchive(const QString &path, const QByteArray &data);

    ServerBoxSim *m_sim;
    QHash<QString, QUdpSocket *> m_sockets;
    QHash<QString, Target> m_targets;
    std::deque<Received> m_received;
    int m_backupDelayMs = 0;
    bool m_backupNever = false;
    qint64 m_backupCut = -1;
    int m_wholeAfterMs = -1;
    int m_restores = 0;
    int m_factoryResets = 0;
};
