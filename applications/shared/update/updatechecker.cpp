/*
 * Keeps a list of devices, sorted by serial, that the heartbeat client sees or a server reports,
 * and marks each one whose application version is older than the versions table offers; the
 * overall state follows from that list. Beacon signals and server maps go through insertList(),
 * which replaces or inserts entries by serial and restarts the running timer; once that timer runs
 * out, the state leaves CheckRunning. The same table names the update archives, so missingFiles()
 * can tell which archives a folder lacks and clean out this program's stale archives, part files
 * and their locks. Free helpers compare versions and find the firmware folder and the service
 * URLs.
 */
#include "updatechecker.h"

#include "partfilelock.h"
#include "updatesettings.h"

#include "udphbclient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVersionNumber>

#include <algorithm>
#include <memory>

namespace {

// Missing keys give empty strings and 0; firmware and light are read only for types that report
// them, and an ambientLux of -1 marks a device with no sensor.
UpdateInfo entryFrom(const QVariantMap &map, const QString &type, bool withFirmware, bool withLux)
{
    UpdateInfo info;
    info.host = QHostAddress(map.value(QStringLiteral("Host")).toString());
    info.serial = map.value(QStringLiteral("Serial")).toString();
    info.type = type;
    info.applicationVer = map.value(QStringLiteral("ApplicationVer")).toString();
    info.systemVer = map.value(QStringLiteral("SystemVer")).toString();
    if (withFirmware)
        info.firmwareVer = map.value(QStringLiteral("FirmwareVer")).toString();
    info.supplyVoltage = map.value(QStringLiteral("SupplyVoltage")).toDouble();
    info.ambientLux = withLux ? map.value(QStringLiteral("AmbientLux")).toDouble() : -1.0;
    return info;
}

// The fields every device record of the heartbeat client shares; the light
// sensor is left to the records that have one.
template<typename Device>
UpdateInfo beaconEntry(const Device &device, const QString &type)
{
    UpdateInfo info;
    info.host = device.address;
    info.serial = device.serial;
    info.type = type;
    info.applicationVer = device.applicationVersion;
    info.systemVer = device.systemVersion;
    info.supplyVoltage = device.supplyVoltage;
    info.lastSeen = device.lastSeen;
    return info;
}

// Only the two gzip magic bytes are checked; a file that cannot be opened or holds fewer than two
// bytes fails.
bool hasGzipSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(2);
    return head.size() == 2 && quint8(head[0]) == 0x1f && quint8(head[1]) == 0x8b;
}

} // namespace

UpdateChecker::UpdateChecker(udpHBClient *client, QObject *parent)
    : UpdateChecker(client, Options(), parent)
{
}

UpdateChecker::UpdateChecker(udpHBClient *client, const Options &options, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_runningTimer(new QTimer(this))
{
    qRegisterMetaType<UpdateInfo>();
    qRegisterMetaType<QList<UpdateInfo>>();
    m_runningTimer->setSingleShot(true);
    m_runningTimer->setInterval(options.runningMs);
    connect(m_runningTimer, &QTimer::timeout, this, &UpdateChecker::runningTimeout);
    // Started at once, so the state leaves CheckRunning after runningMs even when no device ever
    // turns up.
    m_runningTimer->start();
    // Without a heartbeat client, only loadServerDevices fills the list.
    if (!m_client)
        return;
    connect(m_client, &udpHBClient::listUpdated, this, &UpdateChecker::updateScreens);
    connect(m_client, &udpHBClient::q9BeaconReceived, this, &UpdateChecker::updateQ9);
    connect(m_client, &udpHBClient::tiloBeaconReceived, this, &UpdateChecker::updateTilo);
    connect(m_client, &udpHBClient::screenRemoved, this, &UpdateChecker::removeFromList);
    connect(m_client, &udpHBClient::screenUpdated, this, &UpdateChecker::updateScreens);
    // Takes in the devices the client already knew before these connections were made.
    updateScreens();
    updateQ9();
    updateTilo();
}

void UpdateChecker::runningTimeout()
{
    // No later list change brings CheckRunning back; the state then tells updates required, no
    // devices or up to date.
    m_running = false;
    updateState();
    emit runningChanged();
}

bool UpdateChecker::isSafeName(const QString &text)
{
    // One or more letters, digits, dots, underscores, pluses or minuses: no path separator can
    // reach a file name built from such a version.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    return safe.match(text).hasMatch();
}

void UpdateChecker::setVersions(const QVariantMap &versions)
{
    m_versions.clear();
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        // Types are upper-cased, so "q9" and "Q9" collide; the first one met in the map's order is
        // kept.
        const QString type = it.key().toUpper();
        const QString version = it.value().toString();
        if (!isSafeName(type) || !isSafeName(version)) {
            qInfo().noquote() << "UpdateChecker: ignoring a version entry that is no plain name:"
                              << QString(type).toHtmlEscaped().left(64) << QString(version).toHtmlEscaped().left(64);
            continue;
        }
        const QVersionNumber number = QVersionNumber::fromString(version);
        // Versions that do not parse, or whose major number is 0, are dropped: "abc" has no
        // segment and "0.9" has major 0.
        if (number.segmentCount() < 1 || number.majorVersion() <= 0)
            continue;
        if (!m_versions.contains(type))
            m_versions.insert(type, version);
    }
    updateState();
}

void UpdateChecker::updateState()
{
    bool required = false;
    // The call comes first so every entry's flag is refreshed; with || first, the first true would
    // skip the rest.
    for (UpdateInfo &info : m_list)
        required = markUpdateNeeded(info) || required;
    UpdateState state = CheckRunning;
    // Example: the timer has run out, no entry needs an update and the list is empty, so the state
    // is NoDevicesFound.
    if (!m_running)
        state = required ? UpdatesRequired : m_list.isEmpty() ? NoDevicesFound : SystemUpToDate;
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

bool UpdateChecker::markUpdateNeeded(UpdateInfo &info) const
{
    const auto it = m_versions.constFind(info.type);
    // A type the table does not know leaves the entry's flag untouched and counts as no update
    // needed.
    if (it == m_versions.cend())
        return false;
    info.updateNeeded = isOlderVersion(info.applicationVer, it.value());
    return info.updateNeeded;
}

void UpdateChecker::insertList(UpdateInfo info)
{
    // The flag is set as the entry is merged: the update page builds its rows,
    // and takes their ticks, on listChanged, before the state is recomputed.
    markUpdateNeeded(info);
    for (UpdateInfo &entry : m_list) {
        // A known serial is replaced where it stands, with no listChanged and no timer restart.
        if (entry.serial == info.serial) {
            entry = info;
            return;
        }
    }
    // Inserts before the first entry whose serial is not smaller, keeping ascending order: with
    // serials "A" and "C", a new "B" goes between them.
    const auto at = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const UpdateInfo &entry) { return !(entry.serial < info.serial); });
    m_list.insert(at, info);
    // Each new device extends the running window.
    m_runningTimer->start();
    emit listChanged();
}

void UpdateChecker::removeFromList(QString serial)
{
    const int before = m_list.size();
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&](const UpdateInfo &entry) { return entry.serial == serial; }),
                 m_list.end());
    if (m_list.size() != before) {
        emit listChanged();
        // The device that went may have been the one that needed an update.
        updateState();
    }
    // listUpdated goes out even when no entry had that serial.
    emit listUpdated();
}

void UpdateChecker::updateScreens()
{
    if (!m_client)
        return;
    const QList<ScreenDevice> screens = m_client->screenList();
    for (const ScreenDevice &screen : screens) {
        // Screens bring their own type from the beacon.
        UpdateInfo info = beaconEntry(screen, screen.type);
        info.firmwareVer = screen.firmwareVersion;
        info.ambientLux = screen.ambientLight;
        insertList(info);
    }
    updateState();
    emit listUpdated();
}

void UpdateChecker::updateQ9()
{
    if (!m_client)
        return;
    const Q9Device &q9 = m_client->q9Device();
    UpdateInfo info = beaconEntry(q9, QStringLiteral("Q9"));
    info.firmwareVer = q9.firmwareVersion;
    mergeBeacon(m_client->hasQ9(), info);
}

void UpdateChecker::updateTilo()
{
    if (!m_client)
        return;
    mergeBeacon(m_client->hasTilo(), beaconEntry(m_client->tiloDevice(), QStringLiteral("TILO")));
}

void UpdateChecker::mergeBeacon(bool present, const UpdateInfo &info)
{
    // A device the client no longer has is removed by the serial of its last record.
    if (!present) {
        removeFromList(info.serial);
        return;
    }
    insertList(info);
    updateState();
    emit listUpdated();
}

void UpdateChecker::loadServerDevices(const QVariantMap &devices)
{
    const QVariantMap q9 = devices.value(QStringLiteral("Q9")).toMap();
    if (!q9.isEmpty())
        insertList(entryFrom(q9, QStringLiteral("Q9"), true, false));
    const QVariantMap tilo = devices.value(QStringLiteral("TILO")).toMap();
    if (!tilo.isEmpty())
        insertList(entryFrom(tilo, QStringLiteral("TILO"), false, false));
    const QVariantList displays = devices.value(QStringLiteral("PANOLA")).toList();
    for (const QVariant &display : displays) {
        const QVariantMap map = display.toMap();
        QString type = map.value(QStringLiteral("Type")).toString();
        // A display map with no Type takes the list's own key as its type.
        if (type.isEmpty())
            type = QStringLiteral("PANOLA");
        insertList(entryFrom(map, type, true, true));
    }
    updateState();
    emit listUpdated();
}

QString UpdateChecker::imageFileName(const QString &type) const
{
    // Empty when the table has no version for the type, so neededFiles skips it.
    const QString version = m_versions.value(type);
    if (version.isEmpty())
        return QString();
    return archivePrefix(type) + version + archiveSuffix();
}

QString UpdateChecker::archivePrefix(const QString &type)
{
    // The type is lower-cased: "Q9" with version "2.1.0" gives a name ending in
    // "-q9-update-2.1.0.tar.gz".
    return QStringLiteral("veltora-") + type.toLower() + QStringLiteral("-update-");
}

QString UpdateChecker::archiveSuffix()
{
    return QStringLiteral(".tar.gz");
}

QStringList UpdateChecker::neededFiles() const
{
    QStringList files;
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it) {
        const QString name = imageFileName(it.key());
        if (!name.isEmpty())
            files << name;
    }
    return files;
}

UpdateChecker::OwnArchiveName UpdateChecker::ownArchiveName(const QString &name) const
{
    // "veltora-<type>-update-<version>.tar.gz" of a type the table knows, at
    // any version, or the partial file of its download.
    static const QString partSuffix = QStringLiteral(".part");
    OwnArchiveName result;
    QString rest = name;
    // The part flag is set before the archive suffix is checked, so it stays set even on a name
    // that turns out to be no archive.
    if (rest.endsWith(partSuffix)) {
        rest.chop(partSuffix.size());
        result.part = true;
    }
    if (!rest.endsWith(archiveSuffix()))
        return result;
    rest.chop(archiveSuffix().size());
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it) {
        const QString prefix = archivePrefix(it.key());
        // The version is whatever follows the prefix; isSafeName turns down an empty one or one
        // with a separator, and type is the table's upper-case key.
        const QString version = rest.mid(prefix.size());
        if (rest.startsWith(prefix) && isSafeName(version)) {
            result.own = true;
            result.type = it.key();
            result.version = version;
            return result;
        }
    }
    return result;
}

bool UpdateChecker::isStrayPartLock(const QFileInfo &entry, const QStringList &inUse) const
{
    static const QString lockSuffix = QStringLiteral(".lock");
    if (!entry.fileName().endsWith(lockSuffix))
        return false;
    // The lock counts as this part's only when lockFileName, applied to the part, gives this very
    // file.
    const QString partName = entry.fileName().chopped(lockSuffix.size());
    const QString part = entry.absolutePath() + QLatin1Char('/') + partName;
    const OwnArchiveName own = ownArchiveName(partName);
    // Still there: the clean of its part file, earlier in this pass, takes
    // the lock with it.
    return own.own && own.part && !inUse.contains(partName)
           && PartFileLock::lockFileName(part) == entry.absoluteFilePath() && !QFileInfo::exists(part)
           && QFileInfo::exists(entry.absoluteFilePath());
}

namespace {

// The lock of the part file, or null and logged that the entry is kept
// (held: another download holds it).
std::unique_ptr<QLockFile> lockOrKeep(const QString &part, const QFileInfo &entry, const char *held)
{
    QLockFile::LockError lockError = QLockFile::NoError;
    QString reason;
    // The reason is filled only for errors other than LockFailedError; for that error, held
    // explains why the file stays.
    std::unique_ptr<QLockFile> lock = PartFileLock::tryLock(part, &lockError, &reason);
    if (!lock) {
        qInfo().noquote() << "UpdateChecker: kept" << entry.fileName()
                          << (lockError == QLockFile::LockFailedError
                                  ? QStringLiteral("- ") + QLatin1String(held)
                                  : QStringLiteral("- its lock cannot be taken: ") + reason);
    }
    return lock;
}

} // namespace

void UpdateChecker::removeStrayPartLock(const QFileInfo &entry)
{
    // Taking the lock takes over a stale one; letting it go removes the file.
    // The lock of a live download stays: it takes its lock before it makes
    // its part file.
    const QString part = entry.absoluteFilePath().chopped(QStringLiteral(".lock").size());
    // The returned lock is a temporary that goes at the end of this condition, taking its file
    // with it; the check below tells whether that worked.
    if (!lockOrKeep(part, entry, "the lock of another download"))
        return;
    if (QFileInfo::exists(entry.absoluteFilePath()))
        qInfo().noquote() << "UpdateChecker: could not remove" << entry.absoluteFilePath();
    else
        qDebug().noquote() << "UpdateChecker: removed the lock file without its part file" << entry.fileName();
}

QStringList UpdateChecker::missingFiles(const QDir &dir, bool clean, const QStringList &inUse) const
{
    // Starts from every archive the table names and strikes each one found whole.
    QStringList missing = neededFiles();
    // A folder that is not there lacks them all, and there is nothing to clean.
    if (!dir.exists())
        return missing;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // Only regular files count; a link is never followed.
        const bool whole = !entry.isSymLink() && entry.isFile() && entry.isReadable()
                           && entry.size() > minimumArchiveSize && hasGzipSignature(entry.absoluteFilePath());
        if (whole && missing.contains(entry.fileName())) {
            missing.removeAll(entry.fileName());
            continue;
        }
        // The folder may be the user's own (the download location): the
        // clean takes only this program's stale or broken archives and their
        // partial files, never anything else.
        if (!clean || inUse.contains(entry.fileName()))
            continue;
        // A lock file is handled here because its name ends in ".lock", and ownArchiveName would
        // not take it as an archive.
        if (isStrayPartLock(entry, inUse)) {
            removeStrayPartLock(entry);
            continue;
        }
        const OwnArchiveName own = ownArchiveName(entry.fileName());
        if (!own.own)
            continue;
        // A whole archive newer than the table's (the table may be the
        // built-in or a remembered one while the cloud is out of reach) is
        // what the devices may want next: it stays.
        if (!own.part && whole && isOlderVersion(m_versions.value(own.type), own.version))
            continue;
        // A part file goes only while its lock is held here: another
        // process's download may be writing it. The lock goes with the file.
        std::unique_ptr<QLockFile> partLock;
        // partLock lives to the end of the loop body, so the part file is removed while its lock
        // is held and the lock file goes after it.
        if (own.part && !(partLock = lockOrKeep(entry.absoluteFilePath(), entry, "another download is writing it")))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            qDebug().noquote() << "UpdateChecker: removed the stale update file" << entry.fileName();
        else
            qInfo().noquote() << "UpdateChecker: could not remove" << entry.absoluteFilePath();
    }
    return missing;
}

QVariantMap UpdateChecker::presentVersions() const
{
    QVariantMap present;
    // Only types found both in the list and in the table; a type that several devices share
    // appears once.
    for (const UpdateInfo &info : m_list) {
        const auto it = m_versions.constFind(info.type);
        if (it != m_versions.cend())
            present.insert(info.type, it.value());
    }
    return present;
}

QByteArray UpdateChecker::systemHash() const
{
    QStringList serials;
    for (const UpdateInfo &info : m_list)
        serials << info.serial;
    // Sorted so one set of serials always gives one hash, whatever the list's order.
    std::sort(serials.begin(), serials.end());
    return QCryptographicHash::hash(serials.join(QLatin1Char(' ')).toUtf8(), QCryptographicHash::Sha1);
}

bool isPreRelease(const QString &version)
{
    // A case-sensitive substring match: "2.0-rc1" is a pre-release, "2.0-RC1" is not.
    static const char *const marks[] = {"alpha", "beta", "rc", "dev", "test"};
    return std::any_of(std::begin(marks), std::end(marks),
                       [&](const char *mark) { return version.contains(QLatin1String(mark)); });
}

bool isOlderVersion(const QString &current, const QString &available)
{
    const QVersionNumber currentNumber = QVersionNumber::fromString(current);
    const QVersionNumber availableNumber = QVersionNumber::fromString(available);
    // QVersionNumber takes only the leading numbers, so "2.0-rc1" and "2.0" compare equal here and
    // the marks decide: current "2.0-rc1" against "2.0" is older.
    const int order = QVersionNumber::compare(currentNumber, availableNumber);
    if (order != 0)
        return order < 0;
    const bool currentPre = isPreRelease(current);
    const bool availablePre = isPreRelease(available);
    if (currentPre && !availablePre)
        return true;
    // Both pre-releases of one number compare as plain strings: "2.0-beta" is older than
    // "2.0-rc1".
    if (currentPre && availablePre)
        return current < available;
    // Equal numbers with both releases, or a release against a pre-release, is not older.
    return false;
}

QDir firmwareFolder()
{
    const QString name = QCoreApplication::applicationName();
    // The application name is swapped for a fixed one only while the location is read, so each
    // program that calls this gets one shared folder; its own name is set back at once.
    QCoreApplication::setApplicationName(QStringLiteral("Marovex"));
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QCoreApplication::setApplicationName(name);
    QDir dir;
    // mkpath also succeeds when the folder already exists.
    if (!appData.isEmpty() && dir.mkpath(appData + QStringLiteral("/firmware")))
        return QDir(appData + QStringLiteral("/firmware"));
    qInfo() << "UpdateChecker: Could not mkpath to app data location";
    const QString download = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!download.isEmpty() && dir.mkpath(download + QStringLiteral("/firmware")))
        return QDir(download + QStringLiteral("/firmware"));
    qInfo() << "UpdateChecker: Could not mkpath to download location";
    // A folder of its own in the temporary location, never that location
    // itself: the firmware download cleans the folder it is given.
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/firmware");
    // The folder is returned even when it could not be made; missingFiles then reports every
    // archive as missing.
    if (!dir.mkpath(temp))
        qInfo() << "UpdateChecker: Could not mkpath to temporary location";
    return QDir(temp);
}

QUrl cloudBaseUrl()
{
    return UpdateSettings::httpsBase(UpdateSettings::cloudHost(), "update cloud");
}

QUrl versionsServiceUrl()
{
    QUrl url = cloudBaseUrl();
    // An invalid base is returned as it is, with no path added.
    if (url.isValid())
        url.setPath(QStringLiteral("/services/versions"));
    return url;
}

QUrl releaseNotesUrl()
{
    QUrl url = UpdateSettings::httpsBase(UpdateSettings::releaseNotesHost(), "release notes");
    if (url.isValid())
        url.setPath(QStringLiteral("/support-articles/software-updates/"));
    return url;
}
