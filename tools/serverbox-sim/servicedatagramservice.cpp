/*
 * Decodes the UDP service datagrams and acts on them for each bound address. parse turns a
 * datagram into a Kind plus its name or mode, or an error text. readPending records every datagram
 * and passes it to handle. handle dispatches by Kind to the Target bound for the receiving
 * address: its FTP folder for the archive, its name for factory resets, or its port-mode callback.
 * Sockets and targets live in two hashes keyed by the address text, which bind, unbind and
 * unbindAll keep in step.
 */
#include "servicedatagramservice.h"

#include "boundedrecord.h"
#include "ftpservice.h"
#include "serverboxsim.h"
#include "systemservice.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QTimer>
#include <QUdpSocket>

namespace ServiceDatagram {

Parsed parse(const QByteArray &datagram)
{
    Parsed parsed;
    if (datagram.isEmpty()) {
        parsed.error = QStringLiteral("an empty datagram");
        return parsed;
    }
    const quint8 command = quint8(datagram[0]);
    // Sets the error from the datagram's size and returns the result as it stands, so each case
    // bails out in one line.
    const auto wrongSize = [&](const char *what) {
        parsed.error = QStringLiteral("%1 of %2 bytes").arg(QLatin1String(what)).arg(datagram.size());
        return parsed;
    };
    switch (command) {
    case 7:
        if (datagram.size() != 1)
            return wrongSize("a backup command");
        parsed.kind = Kind::Backup;
        return parsed;
    case 8:
        if (datagram.size() != 1)
            return wrongSize("a restore command");
        parsed.kind = Kind::Restore;
        return parsed;
    case 15: {
        // Example: [15, 'A', 'B'] and 14 zero bytes make 17 bytes. rest is 16 bytes with its first
        // zero at 2, and all 14 bytes from there are zero, so the name is "AB". A name of 16 or
        // more bytes needs no zero. A non-zero byte after a zero refuses the datagram.
        if (datagram.size() < 17)
            return wrongSize("a factory reset");
        const QByteArray rest = datagram.mid(1);
        const int zero = rest.indexOf('\0');
        const QByteArray name = zero < 0 ? rest : rest.left(zero);
        if (name.size() > MaxNameBytes || (zero >= 0 && rest.mid(zero).count('\0') != rest.size() - zero))
            return wrongSize("a factory reset whose name is no device name,");
        parsed.kind = Kind::FactoryReset;
        parsed.name = QString::fromLatin1(name);
        return parsed;
    }
    case 48:
    case 49:
        if (datagram.size() != 2)
            return wrongSize("a port mode command");
        parsed.kind = command == 48 ? Kind::Port1Mode : Kind::Port2Mode;
        // The mode byte is read as signed, so 0xFF gives -1.
        parsed.mode = qint8(datagram[1]);
        return parsed;
    default:
        parsed.error = QStringLiteral("unknown command %1 (%2 bytes)").arg(command).arg(datagram.size());
        return parsed;
    }
}

} // namespace ServiceDatagram

ServiceDatagramService::ServiceDatagramService(ServerBoxSim *sim)
    : QObject(sim)
    , m_sim(sim)
{
}

ServiceDatagramService::~ServiceDatagramService()
{
    unbindAll();
}

bool ServiceDatagramService::bind(const QHostAddress &address, const Target &target)
{
    // Rebinding an address replaces its socket and target instead of adding a second pair.
    unbind(address);
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, ServiceDatagram::Port)) {
        qWarning().noquote() << "serverbox-sim: cannot bind the service datagrams to" << address.toString()
                             << ServiceDatagram::Port << socket->errorString();
        delete socket;
        return false;
    }
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
    m_sockets.insert(address.toString(), socket);
    m_targets.insert(address.toString(), target);
    return true;
}

void ServiceDatagramService::unbind(const QHostAddress &address)
{
    // take yields null for an unknown address, and deleting null does nothing.
    delete m_sockets.take(address.toString());
    m_targets.remove(address.toString());
}

void ServiceDatagramService::unbindAll()
{
    qDeleteAll(m_sockets);
    m_sockets.clear();
    m_targets.clear();
}

void ServiceDatagramService::setBackupCut(qint64 bytes, int wholeAfterMs)
{
    m_backupCut = bytes;
    m_wholeAfterMs = wholeAfterMs;
}

void ServiceDatagramService::clearFaults()
{
    m_backupDelayMs = 0;
    m_backupNever = false;
    m_backupCut = -1;
    m_wholeAfterMs = -1;
}

QVector<ServiceDatagramService::Received> ServiceDatagramService::received() const
{
    return QVector<Received>(m_received.begin(), m_received.end());
}

void ServiceDatagramService::readPending(QUdpSocket *socket)
{
    const QHostAddress to = socket->localAddress();
    while (socket->hasPendingDatagrams()) {
        // The record keeps at most MaxEntryBytes of each datagram, while handle sees up to one
        // byte more.
        const QNetworkDatagram datagram = socket->receiveDatagram(BoundedRecord::MaxEntryBytes + 1);
        BoundedRecord::append(m_received, Received {to, datagram.data().left(BoundedRecord::MaxEntryBytes)});
        handle(to, datagram.data());
        // unbind deletes the socket, so once its address has left m_sockets the loop must not
        // touch it again.
        if (!m_sockets.contains(to.toString()))
            return; // unbound meanwhile
    }
}

void ServiceDatagramService::handle(const QHostAddress &to, const QByteArray &datagram)
{
    const ServiceDatagram::Parsed parsed = ServiceDatagram::parse(datagram);
    const Target target = m_targets.value(to.toString());
    const QString where = to.toString();
    switch (parsed.kind) {
    case ServiceDatagram::Kind::Invalid:
        qDebug().noquote() << "serverbox-sim: service datagram to" << where << "dropped:" << parsed.error;
        return;
    case ServiceDatagram::Kind::Backup: {
        // With backups switched off or no FTP folder, [7] is ignored without a log line.
        if (m_backupNever || !target.ftp)
            return;
        const QString path = target.ftp->path(QLatin1String(archivePath));
        // The archive, the cut and the delay are taken when [7] arrives. Later changes to the
        // settings or the faults leave a pending backup as it was.
        const QByteArray data = m_sim->system()->archive();
        const qint64 cut = m_backupCut;
        const int wholeAfter = m_wholeAfterMs;
        // Even with delay 0 the write runs from the event loop, after handle has returned.
        QTimer::singleShot(m_backupDelayMs, this, [this, path, data, cut, wholeAfter] {
            if (cut < 0) {
                writeArchive(path, data);
                return;
            }
            // Example: a 1000-byte archive with cut 200 and wholeAfter 500 is first written as its
            // first 200 bytes, then in full 500 ms later. A cut beyond the size writes it whole.
            writeArchive(path, data.left(int(qMin<qint64>(cut, data.size()))));
            if (wholeAfter >= 0)
                QTimer::singleShot(wholeAfter, this, [this, path, data] { writeArchive(path, data); });
        });
        return;
    }
    case ServiceDatagram::Kind::Restore: {
        if (!target.ftp)
            return;
        QString error;
        // Only an applied archive counts. An error text, when set, is logged either way.
        if (m_sim->system()->applyFile(target.ftp->path(QLatin1String(archivePath)), &error))
            ++m_restores;
        if (!error.isEmpty())
            qDebug().noquote() << "serverbox-sim: restore on" << where << "refused:" << error;
        return;
    }
    case ServiceDatagram::Kind::FactoryReset: {
        // Without a name callback, or when it returns an empty name, every reset is refused.
        // Otherwise the names must match exactly.
        const QString name = target.name ? target.name() : QString();
        if (name.isEmpty() || parsed.name != name) {
            qDebug().noquote() << "serverbox-sim: factory reset on" << where << "refused: the name" << parsed.name
                               << "is not the server's";
            return;
        }
        m_sim->system()->resetToFactory();
        ++m_factoryResets;
        return;
    }
    case ServiceDatagram::Kind::Port1Mode:
    case ServiceDatagram::Kind::Port2Mode:
        // Command 48 asks for port 1 and 49 for port 2. A missing callback or a false answer drops
        // the datagram with a log line.
        if (!target.setPortMode || !target.setPortMode(parsed.kind == ServiceDatagram::Kind::Port1Mode ? 1 : 2, parsed.mode))
            qDebug().noquote() << "serverbox-sim: port mode datagram to" << where << "dropped: no Q9 there";
        return;
    }
}

void ServiceDatagramService::writeArchive(const QString &path, const QByteArray &data)
{
    // QSaveFile replaces the file only on commit, so readers see the previous content or the new
    // one. A cut archive is partial only in its data.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        qWarning().noquote() << "serverbox-sim: cannot write the settings archive" << path;
}

QString ServiceDatagramService::describe() const
{
    // Sorted so the description does not depend on hash order.
    QStringList addresses = m_sockets.keys();
    addresses.sort();
    return QStringLiteral("service          UDP %1 port %2 (backup, restore, factory reset, Q9 port modes)")
        .arg(addresses.join(QLatin1String(", ")))
        .arg(ServiceDatagram::Port);
}
