#pragma once

#include "devicelistservice.h"
#include "devicepeer.h"
#include "serverboxsim.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"
#include "updatechecker.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

// What the suites of the update page share: the firmware folder of the test
// run, archives in it, and the box's device list as the checker takes it.
namespace UpdatePageFixture {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The versions table of the tests: the two display kinds of the peers.
inline QVariantMap versions()
{
    return {{QStringLiteral("PANOLA2"), QStringLiteral("3.6.0")}, {QStringLiteral("MURO"), QStringLiteral("3.5.5")}};
}

// Writes an archive into the firmware folder; returns its bytes.
inline QByteArray putArchive(const QString &name, const QByteArray &data)
{
    return writeAll(firmwareFolder().absoluteFilePath(name), data) ? data : QByteArray();
}

// The box's answer to "getVeltoraDevices", as the shell hands it to the checker.
inline QVariantMap listedDevices(SimThread &sim)
{
    const std::string text = sim.get<std::string>([](ServerBoxSim &box) { return box.deviceList()->devices().dump(); });
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).toVariant().toMap();
}

// A display beside the box that runs an older version than the table's.
inline DevicePeerSettings display(const QString &type, const QString &serial, const char *address,
                                  const QString &version, const QString &next)
{
    DevicePeerSettings settings;
    settings.type = type;
    settings.serial = serial;
    settings.applicationVer = version;
    settings.nextVersion = next;
    settings.systemVer = QStringLiteral("5.2.1");
    settings.firmwareVer = QStringLiteral("2.14a");
    settings.address = TestAddress::host(address);
    settings.ftpPort = TestServerBox::FtpPort;
    settings.restartMs = 300;
    return settings;
}

} // namespace UpdatePageFixture

