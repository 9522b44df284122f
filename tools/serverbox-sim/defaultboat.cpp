/*
 * Builds the default simulated boat from one versions document read from a resource.
 * deviceVersions extracts its type-to-version pairs, and those set the box's next version, each
 * display's next version, and the archives and notes page placed in the update cloud. Each helper
 * reads and parses the resource again, so they all work from the same document.
 */
#include "defaultboat.h"

#include "simresource.h"
#include "updatecloud.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace DefaultBoat {

QVector<QHostAddress> displayAddresses()
{
    return {QHostAddress(QStringLiteral("127.0.17.251")), QHostAddress(QStringLiteral("127.0.17.252")),
            QHostAddress(QStringLiteral("127.0.17.253"))};
}

QByteArray versionsDocument()
{
    return readSimResource(QStringLiteral(":/serverbox-sim/update-versions.json"), QByteArray());
}

QMap<QString, QString> deviceVersions()
{
    QMap<QString, QString> versions;
    // A document that is not JSON, or lacks this member, gives an empty object and so an empty
    // map.
    const QJsonObject devices
        = QJsonDocument::fromJson(versionsDocument()).object().value(QLatin1String("veltora")).toObject();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it)
        versions.insert(it.key().toUpper(), it.value().toString());
    return versions;
}

QString archiveName(const QString &type, const QString &version)
{
    // Only the type is lower-cased: type "AB" appears as "ab" in the name, and the version is used
    // as given.
    return QStringLiteral("veltora-%1-update-%2.tar.gz").arg(type.toLower(), version);
}

ServerBoxOptions options(quint16 httpPort, quint16 ftpPort, quint16 cloudPort, const QString &cloudCertificate,
                         const QString &cloudKey)
{
    ServerBoxOptions options;
    options.httpPort = httpPort;
    options.ftp = true;
    options.ftpPort = ftpPort;
    options.q9 = true;
    // Stays empty when the document names no version for the box's type.
    options.q9NextVersion = deviceVersions().value(QStringLiteral("Q9"));
    options.polarFile = true;
    options.cloudPort = cloudPort;
    options.cloudCertificate = cloudCertificate;
    options.cloudKey = cloudKey;
    return options;
}

QVector<DevicePeerSettings> displays(const QVector<QHostAddress> &addresses, quint16 ftpPort)
{
    QVector<DevicePeerSettings> result;
    for (const DevicePeerSettings &display : ServerBoxSim::boatDisplays(addresses, ftpPort))
        result.append(followingCloud(display));
    return result;
}

DevicePeerSettings followingCloud(DevicePeerSettings settings)
{
    const QString version = deviceVersions().value(settings.type.toUpper());
    // An empty lookup means the cloud does not know this type, so the device keeps the next
    // version it already has.
    if (!version.isEmpty())
        settings.nextVersion = version;
    return settings;
}

void fillCloud(UpdateCloud *cloud)
{
    const QByteArray document = versionsDocument();
    cloud->setVersions(UpdateCloud::VersionsAnswer::Document, document);
    const QMap<QString, QString> versions = deviceVersions();
    QByteArray notes = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Software updates</title></head>"
                       "<body><h1>Software updates</h1><p>The simulated update cloud publishes:</p><ul>\n";
    quint32 seed = 1;
    // The seed rises by one per type in the map's key order, so each archive gets different
    // content and the same content on every run.
    for (auto it = versions.constBegin(); it != versions.constEnd(); ++it, ++seed) {
        const QString name = archiveName(it.key(), it.value());
        cloud->setArchive(name, UpdateCloud::makeArchive(archiveSize, seed));
        // Type, version and archive name are HTML-escaped before they go into the page.
        notes += "<li>" + it.key().toHtmlEscaped().toUtf8() + ' ' + it.value().toHtmlEscaped().toUtf8() + ": "
                 + name.toHtmlEscaped().toUtf8() + "</li>\n";
    }
    notes += "</ul></body></html>\n";
    cloud->setPage(QByteArrayLiteral("/support-articles/software-updates/"), notes);
}

} // namespace DefaultBoat
