#pragma once

#include "devicepeer.h"
#include "discoveryservice.h"
#include "ftpservice.h"
#include "heartbeatprotocol.h"
#include "serverboxsim.h"
#include "servicedatagramservice.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"
#include "udphbclient.h"
#include "updatechecker.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <functional>

// What Servaro's suites share: a box whose heartbeats (and its device
// peers') go to the suite's discovery client every 100 ms, that client's
// settings, device peers, the firmware folder and a non-modal file dialog
// answered as a user would.
namespace ServaroFixture {

// The discovery client of a suite: on its own address, no multicast, times
// a few times shorter than the network's.
inline udpHBClient::Settings discovery(const char *client)
{
    udpHBClient::Settings settings;
    settings.bindAddress = TestAddress::host(client);
    settings.multicastGroup = QHostAddress();
    settings.tickMs = 100;
    settings.requestIntervalMs = 400;
    settings.pollAfterMs = 500;
    settings.removeAfterMs = 900;
    settings.renewAfterMs = 2000;
    settings.multipleServersMs = 300;
    return settings;
}

// The box on its address with no device of its own, heartbeats to the client.
inline bool startBox(SimThread &sim, const char *box, const char *client)
{
    if (!sim.start(TestAddress::host(box), TestServerBox::options()))
        return false;
    const QHostAddress target = TestAddress::host(client);
    sim.run([target](ServerBoxSim &sim) {
        sim.discovery()->setHeartbeatTargets({{target, HeartbeatProtocol::HeartbeatPort}});
        sim.discovery()->setMulticastGroup(QHostAddress());
        sim.discovery()->setInterval(100);
        sim.discovery()->setDevices({});
    });
    return true;
}

inline DevicePeerSettings peer(const QString &type, const QString &serial, const char *address)
{
    DevicePeerSettings settings
        = DevicePeer::typical(type, serial, TestAddress::host(address), TestServerBox::FtpPort);
    settings.systemVer = QStringLiteral("5.2.1-rc3");
    settings.firmwareVer = QStringLiteral("2.14a");
    settings.supplyVoltage = 12.44;
    settings.ambientLux = 350.04;
    settings.restartMs = 300;
    return settings;
}

// Replaces the box's peers; false (with the reason logged) when one cannot start.
inline bool setPeers(SimThread &sim, const QVector<DevicePeerSettings> &peers)
{
    const QString errors = sim.get<QString>([&](ServerBoxSim &box) {
        box.removeDevicePeers();
        for (const DevicePeerSettings &settings : peers) {
            if (!box.addDevicePeer(settings))
                return box.errors().join(QLatin1String(", "));
        }
        return QString();
    });
    if (!errors.isEmpty())
        qWarning().noquote() << "setPeers:" << errors;
    return errors.isEmpty();
}

// Runs work on the peer of that serial, on the simulator's thread.
inline void onPeer(SimThread &sim, const QString &serial, const std::function<void(DevicePeer &)> &work)
{
    sim.run([&](ServerBoxSim &box) {
        for (DevicePeer *peer : box.devicePeers()) {
            if (peer->serial() == serial)
                work(*peer);
        }
    });
}

inline QVector<DevicePeer::Image> images(SimThread &sim, const QString &serial)
{
    QVector<DevicePeer::Image> result;
    onPeer(sim, serial, [&](DevicePeer &peer) { result = peer.images(); });
    return result;
}

inline bool imageExists(SimThread &sim, const QString &serial)
{
    bool exists = false;
    onPeer(sim, serial, [&](DevicePeer &peer) { exists = QFile::exists(peer.imagePath()); });
    return exists;
}

inline QVector<ServiceDatagramService::Received> datagrams(SimThread &sim)
{
    return sim.get<QVector<ServiceDatagramService::Received>>(
        [](ServerBoxSim &box) { return box.serviceDatagrams()->received(); });
}

// The service datagrams the box's peer at that address received.
inline QList<QByteArray> datagramsTo(SimThread &sim, const char *address)
{
    QList<QByteArray> result;
    for (const ServiceDatagramService::Received &received : datagrams(sim)) {
        if (received.to == TestAddress::host(address))
            result << received.data;
    }
    return result;
}

// Chooses a file in the non-modal file dialog a page opened (its child
// "fileDialog"); false when there is none.
inline bool chooseFile(QWidget *page, const QString &path)
{
    auto *dialog = page->findChild<QFileDialog *>(QStringLiteral("fileDialog"));
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
    return true;
}

inline QPushButton *button(const QWidget *widget, const char *name)
{
    return widget->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace ServaroFixture
