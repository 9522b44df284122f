/*
 * Exercises the update checker and its free functions: version ordering and pre-release detection,
 * the version table the checker keeps, its running phase and state, the merging of heartbeat and
 * server device lists, the archive names and the check and clean of the firmware folder, the
 * system hash and the cloud addresses. Most cases build a Settled checker, wait for its running
 * phase to end, feed devices through insertList by name, set a table, then read the state, the
 * sorted list and the signals. main points HOME and TMPDIR at a throwaway folder before any case
 * runs, so the folder fallbacks and the settings touch nothing of the user's.
 */
#include "updatechecker.h"

#include "devicelistservice.h"
#include "discoveryservice.h"
#include "logcapture.h"
#include "rpcdispatcher.h"
#include "testaddresses.h"
#include "udphbclient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Binds the discovery client to the test address with a null multicast group; the heartbeats reach
// it through direct processHeartbeat calls.
udpHBClient::Settings listenOnly()
{
    udpHBClient::Settings settings;
    settings.bindAddress = TestAddress::host(TestAddress::UpdateCheckerClient);
    settings.multicastGroup = QHostAddress();
    return settings;
}

// Fills only serial, type and application version; every other field keeps its default, so host,
// lastSeen and the flag start empty.
UpdateInfo device(const QString &serial, const QString &type, const QString &version)
{
    UpdateInfo info;
    info.serial = serial;
    info.type = type;
    info.applicationVer = version;
    return info;
}

// insertList is reached by name through the meta-object system, so invokeMethod fails, and QVERIFY
// returns from this helper only, when the name or the UpdateInfo argument type is not registered.
void insert(UpdateChecker &checker, const UpdateInfo &info)
{
    QVERIFY(QMetaObject::invokeMethod(&checker, "insertList", Q_ARG(UpdateInfo, info)));
}

// Opening WriteOnly truncates an existing file; a short write fails the comparison.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// The first two bytes get the gzip signature, so size must be at least 2 when gzip is set; the
// rest is filler 'x'.
QByteArray archive(qint64 size, bool gzip = true)
{
    QByteArray data(int(size), 'x');
    if (gzip) {
        data[0] = char(0x1f);
        data[1] = char(0x8b);
    }
    return data;
}

// Serials in the checker's own order; the expected lists below are sorted, as the checker keeps
// its entries by serial.
QStringList serials(const UpdateChecker &checker)
{
    QStringList result;
    for (const UpdateInfo &info : checker.updateInfo())
        result << info.serial;
    return result;
}

// The checker with its running phase over.
struct Settled
{
    // An interval of zero ends the running phase soon after construction; QTRY_VERIFY spins the
    // event loop until it has.
    Settled()
        : checker(nullptr, UpdateChecker::Options {0})
    {
        QTRY_VERIFY(!checker.running());
    }
    // No discovery client: devices come only from insertList and loadServerDevices.
    UpdateChecker checker;
};

} // namespace

// The update checker: versions, its state, the merging of the device sources,
// the archives of the firmware folder and the folder itself. The heartbeats
// are fed to a listening discovery client; the server's device list comes from
// the simulator's JSON-RPC dispatcher.
class tst_UpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void olderVersion_data();
    void olderVersion();
    void preRelease_data();
    void preRelease();
    void versionsTable_data();
    void versionsTable();
    void runningPhase();
    void stateTable();
    void flagOnArrival();
    void heartbeatsAndServerList();
    void removal();
    void removalDecidesState_data();
    void removalDecidesState();
    void archiveNames();
    void missingFiles_data();
    void missingFiles();
    void cleanKeepsOtherFiles();
    void cleanKeepsNewerArchives_data();
    void cleanKeepsNewerArchives();
    void firmwareFolderFallbacks();
    void systemHash();
    void cloudAddresses_data();
    void cloudAddresses();
};

// The rows fix the ordering: a pre-release is older than its release, beta numbers compare as text
// so "beta10" sorts below "beta7", "3.6" is older than "3.6.0", an empty current version is older
// than any, and a capitalised "Beta" is no pre-release, so "3.6.0-Beta1" is not older than
// "3.6.0".
void tst_UpdateChecker::olderVersion_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("older");
    QTest::newRow("beta1 < beta2") << "3.5.6-beta1" << "3.5.6-beta2" << true;
    QTest::newRow("release vs. beta") << "3.5.6" << "3.5.6-beta2" << false;
    QTest::newRow("beta vs. release") << "3.5.6-beta2" << "3.5.6" << true;
    QTest::newRow("beta10 vs. beta7 as text") << "3.6.0-beta10" << "3.6.0-beta7" << true;
    QTest::newRow("3.6 < 3.6.0") << "3.6" << "3.6.0" << true;
    QTest::newRow("equal") << "3.6.0" << "3.6.0" << false;
    QTest::newRow("empty current") << "" << "1.0" << true;
    QTest::newRow("newer current") << "3.7.0" << "3.6.1" << false;
    QTest::newRow("capital Beta is a release") << "3.6.0-Beta1" << "3.6.0" << false;
}

// older means that current is older than available, not the other way round.
void tst_UpdateChecker::olderVersion()
{
    QFETCH(QString, current);
    QFETCH(QString, available);
    QFETCH(bool, older);
    QCOMPARE(isOlderVersion(current, available), older);
}

// The lower-case markers beta, rc, dev, test and alpha count with or without a hyphen; the check
// is case-sensitive, so "Beta" is a release.
void tst_UpdateChecker::preRelease_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("pre");
    QTest::newRow("beta") << "3.6.0-beta1" << true;
    QTest::newRow("rc") << "3.6.0rc2" << true;
    QTest::newRow("Beta") << "3.6.0-Beta1" << false;
    QTest::newRow("dev") << "1.0-dev" << true;
    QTest::newRow("test") << "1.0test" << true;
    QTest::newRow("alpha") << "2alpha" << true;
    QTest::newRow("plain") << "3.6.1" << false;
}

void tst_UpdateChecker::preRelease()
{
    QFETCH(QString, version);
    QFETCH(bool, pre);
    QCOMPARE(isPreRelease(version), pre);
}

// Types are folded to upper case; versions beginning 0. or with a letter are dropped without a log
// line; a path-like version or a type holding a blank or slash is refused with one line each; a
// "+" build suffix is kept and a number becomes its text. Of "Q9" and "q9" the first in
// QVariantMap order wins, and "Q9" sorts first since upper-case letters come before lower-case
// ones.
void tst_UpdateChecker::versionsTable_data()
{
    QTest::addColumn<QVariantMap>("versions");
    QTest::addColumn<QVariantMap>("table");
    QTest::addColumn<int>("refused"); // log lines about names that are no plain names

    QTest::newRow("case folding, 0.x dropped")
        << QVariantMap {{"q9", "3.6.1"}, {"Tilo", "0.9.0"}} << QVariantMap {{"Q9", "3.6.1"}} << 0;
    QTest::newRow("leading letter dropped")
        << QVariantMap {{"MURO", "v3.5"}, {"KYP", "1.5.4"}} << QVariantMap {{"KYP", "1.5.4"}} << 0;
    QTest::newRow("first key in order stays")
        << QVariantMap {{"Q9", "3.6.1"}, {"q9", "3.7.0"}} << QVariantMap {{"Q9", "3.6.1"}} << 0;
    QTest::newRow("path in a version")
        << QVariantMap {{"Q9", "1.0/../../x"}, {"TILO", "1.1.0"}} << QVariantMap {{"TILO", "1.1.0"}} << 1;
    QTest::newRow("blank and slash in a type")
        << QVariantMap {{"Q 9", "3.6.1"}, {"../PANOLA", "3.6.0"}, {"MURO", "3.5.5+b1"}}
        << QVariantMap {{"MURO", "3.5.5+b1"}} << 2;
    QTest::newRow("number as value") << QVariantMap {{"KYP", 2}} << QVariantMap {{"KYP", "2"}} << 0;
}

// The held versions are copied into a QVariantMap so that one QCOMPARE checks keys and values;
// only lines starting with the refusal text are counted.
void tst_UpdateChecker::versionsTable()
{
    QFETCH(QVariantMap, versions);
    QFETCH(QVariantMap, table);
    QFETCH(int, refused);
    LogCapture log;
    Settled settled;
    settled.checker.setVersions(versions);
    QVariantMap result;
    const auto held = settled.checker.versions();
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        result.insert(it.key(), it.value());
    QCOMPARE(result, table);
    QCOMPARE(log.startingWith(QStringLiteral("UpdateChecker: ignoring a version entry")).size(), refused);
}

// With a 300 ms interval the checker starts in CheckRunning; a device restarts the interval, so
// the phase ends no sooner than about 300 ms after the device, with 20 ms allowed for timer slack.
void tst_UpdateChecker::runningPhase()
{
    constexpr int intervalMs = 300;
    QElapsedTimer sinceDevice;
    UpdateChecker checker(nullptr, UpdateChecker::Options {intervalMs});
    QSignalSpy running(&checker, &UpdateChecker::runningChanged);
    QCOMPARE(checker.state(), UpdateChecker::CheckRunning);
    QVERIFY(checker.running());

    // A device before the end restarts the phase: it ends the interval after that device.
    insert(checker, device("A1", "Q9", "3.6.1"));
    sinceDevice.start();
    QCOMPARE(checker.state(), UpdateChecker::CheckRunning);
    // Waits up to 5 s for the runningChanged that ends the phase.
    QVERIFY(running.wait(5000));
    QVERIFY(sinceDevice.elapsed() >= intervalMs - 20);
    QVERIFY(!checker.running());
    QCOMPARE(checker.state(), UpdateChecker::SystemUpToDate);

    // A later new device reruns the state, running stays false.
    insert(checker, device("B2", "Q9", "3.6.1"));
    QVERIFY(running.wait(5000));
    QVERIFY(!checker.running());
}

// A Tilo with no table entry counts as current, so the first table gives SystemUpToDate rather
// than UpdatesRequired.
void tst_UpdateChecker::stateTable()
{
    Settled settled;
    UpdateChecker &checker = settled.checker;
    QSignalSpy changed(&checker, &UpdateChecker::stateChanged);
    QCOMPARE(checker.state(), UpdateChecker::NoDevicesFound);

    insert(checker, device("TL1", "TILO", "1.0.0"));
    checker.setVersions({{"Q9", "3.6.1"}});
    QCOMPARE(checker.state(), UpdateChecker::SystemUpToDate); // no table entry for the Tilo

    // Sorted by serial, "Q1" comes before "TL1": index 0 is the outdated Q9 with its flag set,
    // index 1 the Tilo without it, and presentVersions holds only the table types among the
    // devices.
    insert(checker, device("Q1", "Q9", "3.6.0"));
    checker.setVersions({{"Q9", "3.6.1"}});
    QCOMPARE(checker.state(), UpdateChecker::UpdatesRequired);
    QVERIFY(checker.updateInfo().at(0).updateNeeded);
    QVERIFY(!checker.updateInfo().at(1).updateNeeded);
    QCOMPARE(checker.presentVersions(), (QVariantMap {{"Q9", "3.6.1"}}));

    // Setting an equal table must leave the state as it is and emit no stateChanged; a table at
    // the device's own 3.6.0 makes the system current.
    const int changes = changed.count();
    checker.setVersions({{"Q9", "3.6.1"}});
    QCOMPARE(changed.count(), changes); // no change, no signal
    checker.setVersions({{"Q9", "3.6.0"}});
    QCOMPARE(checker.state(), UpdateChecker::SystemUpToDate);
}

// The update page builds its rows on listChanged and ticks each from its
// entry's flag: a device that needs an update has it set by then, whichever
// entries were merged before it in the same source.
void tst_UpdateChecker::flagOnArrival()
{
    // The lambda snapshots every entry's flag each time listChanged fires.
    Settled settled;
    UpdateChecker &checker = settled.checker;
    checker.setVersions({{"PANOLA2", "3.6.0-beta7"}});
    QList<QList<bool>> flagsAtChange;
    connect(&checker, &UpdateChecker::listChanged, this, [&] {
        QList<bool> flags;
        for (const UpdateInfo &info : checker.updateInfo())
            flags << info.updateNeeded;
        flagsAtChange << flags;
    });

    // The repeated heartbeat fires no listChanged; "PN2-000117" sorts before "PN2-R0098" since '0'
    // comes before 'R', so the new current device lands at index 0 with false and the outdated one
    // moves to index 1 still true, giving the snapshots {true} then {false, true}.
    insert(checker, device("PN2-R0098", "PANOLA2", "3.6.0-beta6"));
    // The heartbeat again (every source delivers the flag false), then a new device.
    insert(checker, device("PN2-R0098", "PANOLA2", "3.6.0-beta6"));
    insert(checker, device("PN2-000117", "PANOLA2", "3.6.0-beta7"));
    QCOMPARE(flagsAtChange, (QList<QList<bool>> {{true}, {false, true}}));
    QVERIFY(checker.updateInfo().at(1).updateNeeded);
}

// Both heartbeats come from one address; the Q9 entry keeps a valid lastSeen, -1 for its ambient
// light and the heartbeat's version.
void tst_UpdateChecker::heartbeatsAndServerList()
{
    udpHBClient client(udpHBClient::ListenOnly, listenOnly());
    UpdateChecker checker(&client, UpdateChecker::Options {0});
    QSignalSpy listChanged(&checker, &UpdateChecker::listChanged);
    const QHostAddress deviceAddress = TestAddress::host(TestAddress::UpdateCheckerDevice);

    DiscoveryService::Device q9 = DiscoveryService::q9();
    q9.applicationVersion = "3.6.0";
    client.processHeartbeat(DiscoveryService::encode(q9), deviceAddress);
    DiscoveryService::Device display = DiscoveryService::serverDisplay();
    display.applicationVersion = "3.6.0-beta7";
    client.processHeartbeat(DiscoveryService::encode(display), deviceAddress);
    QCOMPARE(serials(checker), (QStringList {"PN2-000117", "Q9-2231"}));
    QVERIFY(checker.updateInfo().at(1).lastSeen.isValid());
    QCOMPARE(checker.updateInfo().at(1).ambientLux, -1.0);
    QCOMPARE(checker.updateInfo().at(1).applicationVer, QStringLiteral("3.6.0"));

    // The server's list through the simulator's method: its Q9 shares the serial.
    RpcDispatcher dispatcher;
    DeviceListService devices;
    devices.setHost(deviceAddress);
    devices.registerMethods(&dispatcher);
    // The JSON-RPC request is answered in-process and its result object becomes the map that
    // loadServerDevices takes.
    const QByteArray reply = dispatcher.handle(R"({"jsonrpc":"2.0","id":1,"method":"getVeltoraDevices"})");
    const QVariantMap result = QJsonDocument::fromJson(reply).object().value("result").toObject().toVariantMap();
    QVERIFY(!result.isEmpty());
    // Merged by serial: the server's Q9 lands on the heartbeat's entry Q9-2231 at index 2 and
    // overwrites it, so lastSeen is cleared and firmwareVer and host come from the server; the
    // four new serials join in sorted order.
    checker.loadServerDevices(result);
    QCOMPARE(serials(checker),
             (QStringList {"MU-004711", "PN2-000117", "Q9-2231", "TL-0815", "VEK-10231", "VEK-30118"}));
    const UpdateInfo q9Entry = checker.updateInfo().at(2);
    QVERIFY(!q9Entry.lastSeen.isValid()); // the server reported it last
    QCOMPARE(q9Entry.firmwareVer, QStringLiteral("3.1"));
    QCOMPARE(q9Entry.host, deviceAddress);
    QCOMPARE(checker.updateInfo().at(0).type, QStringLiteral("MURO"));
    QCOMPARE(checker.updateInfo().at(0).ambientLux, 8.0);
    QCOMPARE(checker.updateInfo().at(3).firmwareVer, QString());

    // The heartbeat again: one entry, its fields win.
    client.processHeartbeat(DiscoveryService::encode(q9), deviceAddress);
    QCOMPARE(checker.updateInfo().size(), 6);
    QVERIFY(checker.updateInfo().at(2).lastSeen.isValid());
    QCOMPARE(listChanged.count(), 6);

    // Odd members: an element that is no object, no type, no host.
    checker.loadServerDevices({{"PANOLA", QVariantList {QVariant(5), QVariantMap {{"Serial", "X1"}}}}});
    QCOMPARE(checker.updateInfo().at(0).serial, QString()); // the empty serial sorts first
    const auto x1 = std::find_if(checker.updateInfo().cbegin(), checker.updateInfo().cend(),
                                 [](const UpdateInfo &info) { return info.serial == "X1"; });
    QVERIFY(x1 != checker.updateInfo().cend());
    QCOMPARE(x1->type, QStringLiteral("PANOLA"));
    QVERIFY(x1->host.isNull());
}

// Removing an unknown serial still emits listUpdated but no listChanged; a known serial emits both
// and leaves the list empty.
void tst_UpdateChecker::removal()
{
    Settled settled;
    UpdateChecker &checker = settled.checker;
    insert(checker, device("A1", "Q9", "3.6.1"));
    QSignalSpy changed(&checker, &UpdateChecker::listChanged);
    QSignalSpy updated(&checker, &UpdateChecker::listUpdated);
    QVERIFY(QMetaObject::invokeMethod(&checker, "removeFromList", Q_ARG(QString, "nobody")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(updated.count(), 1);
    QVERIFY(QMetaObject::invokeMethod(&checker, "removeFromList", Q_ARG(QString, "A1")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(updated.count(), 2);
    QVERIFY(checker.updateInfo().isEmpty());
}

void tst_UpdateChecker::removalDecidesState_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<int>("state");
    QTest::newRow("the outdated device, a current one stays") << "A1" << int(UpdateChecker::SystemUpToDate);
    QTest::newRow("the current device, the outdated one stays") << "B2" << int(UpdateChecker::UpdatesRequired);
}

// A device's beacon times out: the state follows the list at once, so that
// no update is offered for a device that has gone.
void tst_UpdateChecker::removalDecidesState()
{
    // With Q9 at 3.6.1 in the table, A1 at 3.6.0 is outdated and B2 current; removing A1 makes the
    // system current with one stateChanged, removing B2 keeps UpdatesRequired and emits nothing,
    // and removing the last device gives NoDevicesFound.
    QFETCH(QString, gone);
    QFETCH(int, state);
    Settled settled;
    UpdateChecker &checker = settled.checker;
    insert(checker, device("A1", "Q9", "3.6.0"));
    insert(checker, device("B2", "Q9", "3.6.1"));
    checker.setVersions({{"Q9", "3.6.1"}});
    QCOMPARE(checker.state(), UpdateChecker::UpdatesRequired);
    QSignalSpy stateChanged(&checker, &UpdateChecker::stateChanged);
    QVERIFY(QMetaObject::invokeMethod(&checker, "removeFromList", Q_ARG(QString, gone)));
    QCOMPARE(int(checker.state()), state);
    QCOMPARE(stateChanged.count(), state == UpdateChecker::UpdatesRequired ? 0 : 1);

    // The last device goes as well.
    const QString other = gone == QLatin1String("A1") ? QStringLiteral("B2") : QStringLiteral("A1");
    QVERIFY(QMetaObject::invokeMethod(&checker, "removeFromList", Q_ARG(QString, other)));
    QCOMPARE(checker.state(), UpdateChecker::NoDevicesFound);
}

// Names are "veltora-", the lower-cased type, "-update-", the version and ".tar.gz"; the lookup
// matches the table's upper-case keys exactly, so "q9" and an unlisted type both give an empty
// name.
void tst_UpdateChecker::archiveNames()
{
    Settled settled;
    settled.checker.setVersions({{"Q9", "3.6.1"}, {"KYP", "1.5.4"}, {"TILO", "1.1.0"}});
    QCOMPARE(settled.checker.imageFileName("Q9"), QStringLiteral("veltora-q9-update-3.6.1.tar.gz"));
    QCOMPARE(settled.checker.imageFileName("q9"), QString());
    QCOMPARE(settled.checker.imageFileName("MURO"), QString());
    QCOMPARE(settled.checker.neededFiles(),
             (QStringList {"veltora-kyp-update-1.5.4.tar.gz", "veltora-q9-update-3.6.1.tar.gz",
                           "veltora-tilo-update-1.1.0.tar.gz"}));
}

void tst_UpdateChecker::missingFiles_data()
{
    QTest::addColumn<bool>("clean");
    QTest::newRow("keep") << false;
    QTest::newRow("clean") << true;
}

// An archive counts as present only when it is a regular file larger than 1,000,000 bytes that
// starts with the gzip signature; the missing names come back sorted, whether clean is set or not.
void tst_UpdateChecker::missingFiles()
{
    QFETCH(bool, clean);
    Settled settled;
    settled.checker.setVersions({{"Q9", "3.6.1"}, {"KYP", "1.5.4"}, {"TILO", "1.1.0"}, {"MURO", "3.5.5"}});
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString q9 = folder.filePath("veltora-q9-update-3.6.1.tar.gz");
    const QString kyp = folder.filePath("veltora-kyp-update-1.5.4.tar.gz");
    const QString tilo = folder.filePath("veltora-tilo-update-1.1.0.tar.gz");
    const QString muro = folder.filePath("veltora-muro-update-3.5.5.tar.gz");
    const QString stray = folder.filePath("notes.txt");
    const QString target = outside.filePath("real.tar.gz");
    writeFile(q9, archive(1000001)); // present
    writeFile(kyp, archive(1000000)); // exactly 1,000,000 bytes: missing
    writeFile(tilo, archive(2000000, false)); // no gzip signature: missing
    writeFile(stray, "stray");
    writeFile(target, archive(2000000));
    // The link is set up so that the clean must remove the link itself and leave its target
    // outside the folder.
    QVERIFY(QFile::link(target, muro)); // a link, even to a good archive, is no archive
    QVERIFY(QDir(folder.path()).mkpath("sub"));
    writeFile(folder.filePath("sub/inner.txt"), "inner");

    const QStringList missing = settled.checker.missingFiles(QDir(folder.path()), clean);
    QCOMPARE(missing, (QStringList {"veltora-kyp-update-1.5.4.tar.gz", "veltora-muro-update-3.5.5.tar.gz",
                                    "veltora-tilo-update-1.1.0.tar.gz"}));
    QVERIFY(QFile::exists(q9));
    QCOMPARE(QFile::exists(kyp), !clean);
    QCOMPARE(QFile::exists(tilo), !clean);
    QVERIFY(QFile::exists(stray)); // not the program's: never cleaned
    // After a clean the link path no longer exists, so isSymLink reports false.
    QCOMPARE(QFileInfo(muro).isSymLink(), !clean);
    QVERIFY(QFile::exists(target)); // never the target of a link
    QVERIFY(QFile::exists(folder.filePath("sub/inner.txt")));
}

// The folder may be the user's (Downloads/firmware when the program's own
// folder cannot be made): the clean takes this program's stale archives and
// their partial files, and nothing else.
void tst_UpdateChecker::cleanKeepsOtherFiles()
{
    // Every file is a whole archive of 1,000,001 bytes, so each stale name goes for its name
    // alone: an older version or a .part file of a type the table lists. Names that differ in
    // case, prefix, suffix or extension, or that lack a version, stay.
    Settled settled;
    settled.checker.setVersions({{"Q9", "3.6.1"}, {"PANOLA2", "3.6.0-beta7"}});
    QTemporaryDir folder;
    const QStringList stale {"veltora-q9-update-3.6.0.tar.gz", "veltora-q9-update-3.6.1.tar.gz.part",
                             "veltora-panola2-update-3.5.9.tar.gz",
                             "veltora-panola2-update-3.5.9.tar.gz.part"};
    const QStringList kept {"notes.txt",
                            "other-device-fw.bin",
                            ".hidden",
                            "veltora-q9-update-3.6.1.tar.gz", // current and whole
                            "veltora-kyp-update-1.5.4.tar.gz", // a type the table does not list
                            "veltora-q9-update-3.6.0.tar.gz.bak",
                            "my-veltora-q9-update-3.6.0.tar.gz",
                            "VELTORA-Q9-UPDATE-3.6.0.TAR.GZ",
                            "veltora-q9-update-.tar.gz",
                            "veltora-q9-update-3.6.0.zip",
                            "firmware.part"};
    for (const QString &name : stale + kept)
        writeFile(folder.filePath(name), archive(1000001));

    // Only the PANOLA2 archive is missing, since the current Q9 archive is whole.
    QCOMPARE(settled.checker.missingFiles(QDir(folder.path()), true),
             QStringList {"veltora-panola2-update-3.6.0-beta7.tar.gz"});
    // The folder must then hold exactly the kept names, compared in sorted order.
    QDir dir(folder.path());
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void tst_UpdateChecker::cleanKeepsNewerArchives_data()
{
    // Each row gives the table's Q9 version, a file in the folder, its size and signature, whether
    // it is the running download's part file, and whether the clean must keep it.
    QTest::addColumn<QString>("table"); // the table's version of Q9
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("inUse"); // the part file of the running download
    QTest::addColumn<bool>("kept");
    const qint64 whole = 1000001;
    // Fetched at home while the cloud listed 3.7.0; at sea the table is the
    // built-in 3.6.1.
    QTest::newRow("newer") << "3.6.1" << "veltora-q9-update-3.7.0.tar.gz" << whole << true << false << true;
    QTest::newRow("older") << "3.6.1" << "veltora-q9-update-3.6.0.tar.gz" << whole << true << false << false;
    // Versions compare by number: 10 is above 9, so 3.10.0 is newer than 3.9.1 and stays, though
    // as text "3.1" would sort below "3.9".
    QTest::newRow("newer by number: 3.10.0 against 3.9.1")
        << "3.9.1" << "veltora-q9-update-3.10.0.tar.gz" << whole << true << false << true;
    QTest::newRow("older by number: 3.9.1 against 3.10.0")
        << "3.10.0" << "veltora-q9-update-3.9.1.tar.gz" << whole << true << false << false;
    QTest::newRow("the release of the table's pre-release")
        << "3.6.0-beta7" << "veltora-q9-update-3.6.0.tar.gz" << whole << true << false << true;
    QTest::newRow("a pre-release of the table's release")
        << "3.6.0" << "veltora-q9-update-3.6.0-beta7.tar.gz" << whole << true << false << false;
    QTest::newRow("a version that is no number")
        << "3.6.1" << "veltora-q9-update-next.tar.gz" << whole << true << false << false;
    QTest::newRow("newer, cut short") << "3.6.1" << "veltora-q9-update-3.7.0.tar.gz" << qint64(1000000) << true
                                      << false << false;
    QTest::newRow("newer, no gzip") << "3.6.1" << "veltora-q9-update-3.7.0.tar.gz" << whole << false << false
                                    << false;
    QTest::newRow("the table's, cut short")
        << "3.6.1" << "veltora-q9-update-3.6.1.tar.gz" << qint64(500) << true << false << false;
    QTest::newRow("part file of the table's")
        << "3.6.1" << "veltora-q9-update-3.6.1.tar.gz.part" << whole << true << false << false;
    QTest::newRow("part file of a newer one")
        << "3.6.1" << "veltora-q9-update-3.7.0.tar.gz.part" << whole << true << false << false;
    QTest::newRow("part file of the running download")
        << "3.6.1" << "veltora-q9-update-3.6.1.tar.gz.part" << qint64(20) << true << true << true;
}

// The clean takes this program's stale archives: older versions than the
// table's, broken ones and partial files. A whole archive newer than the
// table's stays: the table may be an older one than the archives' while the
// cloud is out of reach.
void tst_UpdateChecker::cleanKeepsNewerArchives()
{
    // The table never has a whole archive of its own version in the folder, so both calls report
    // that name as missing.
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, gzip);
    QFETCH(bool, inUse);
    QFETCH(bool, kept);
    Settled settled;
    settled.checker.setVersions({{"Q9", table}});
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    writeFile(path, archive(size, gzip));
    // Listing the part file as in use spares it from the clean, whatever its size.
    const QStringList running = inUse ? QStringList {name} : QStringList();
    // Without clean nothing goes.
    settled.checker.missingFiles(QDir(folder.path()), false, running);
    QVERIFY(QFile::exists(path));
    QCOMPARE(settled.checker.missingFiles(QDir(folder.path()), true, running),
             QStringList {"veltora-q9-update-" + table + ".tar.gz"});
    QCOMPARE(QFile::exists(path), kept);
}

// firmwareFolder tries the app data folder, then Downloads, then the temporary location, each with
// a "firmware" subfolder, and logs each failed mkpath; a plain file where a folder belongs blocks
// each step.
void tst_UpdateChecker::firmwareFolderFallbacks()
{
    // main() points HOME and TMPDIR into a folder of this test.
    const QString appData = QDir::homePath() + "/.local/share/Veltora/Marovex";
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QVERIFY(appData.startsWith(QDir::homePath()));
    QVERIFY(downloads.startsWith(QDir::homePath()));

    QCOMPARE(firmwareFolder().absolutePath(), appData + "/firmware");
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tst_updatechecker"));

    LogCapture log;
    QVERIFY(QDir(appData).removeRecursively());
    // Recreates the parent so that a plain file can take the app data folder's place.
    QVERIFY(QDir().mkpath(QFileInfo(appData).path()));
    writeFile(appData, "blocks the folder");
    QCOMPARE(firmwareFolder().absolutePath(), downloads + "/firmware");
    QVERIFY(log.contains("UpdateChecker: Could not mkpath to app data location"));

    QVERIFY(QDir(downloads).removeRecursively());
    writeFile(downloads, "blocks the folder");
    // keep.txt must outlive the clean, as the temporary location itself is never cleaned.
    writeFile(temp + "/keep.txt", "the temporary location is never cleaned");
    const QDir fallback = firmwareFolder();
    QCOMPARE(fallback.absolutePath(), temp + "/firmware");
    QVERIFY(log.contains("UpdateChecker: Could not mkpath to download location"));

    // No folder at all: nothing is cleaned.
    QVERIFY(QDir(temp + "/firmware").removeRecursively());
    writeFile(temp + "/firmware", "blocks the folder");
    // With all three blocked the returned folder does not exist; a clean on it removes nothing and
    // the table's archive is reported missing.
    const QDir none = firmwareFolder();
    QVERIFY(!none.exists());
    Settled settled;
    settled.checker.setVersions({{"Q9", "3.6.1"}});
    QCOMPARE(settled.checker.missingFiles(none, true), QStringList {"veltora-q9-update-3.6.1.tar.gz"});
    QVERIFY(QFile::exists(temp + "/keep.txt"));
    QVERIFY(QFile::exists(temp + "/firmware"));
}

// The hash is SHA-1 over the serials sorted and joined by one space: B2 then A1 inserted gives "A1
// B2", and SHA-1 yields 20 bytes.
void tst_UpdateChecker::systemHash()
{
    Settled settled;
    insert(settled.checker, device("B2", "Q9", "1.0"));
    insert(settled.checker, device("A1", "TILO", "1.0"));
    QCOMPARE(settled.checker.systemHash(), QCryptographicHash::hash("A1 B2", QCryptographicHash::Sha1));
    QCOMPARE(settled.checker.systemHash().size(), 20);
}

// A bare host with port gets the https scheme and the "/services/versions" path; a trailing slash
// after an https host is accepted; http, user information or a path make the URL empty, as does no
// host.
void tst_UpdateChecker::cloudAddresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("versions");
    QTest::newRow("none set") << "" << "";
    QTest::newRow("host and port") << "cloud.invalid:8443" << "https://cloud.invalid:8443/services/versions";
    QTest::newRow("https given") << "https://cloud.invalid/" << "https://cloud.invalid/services/versions";
    QTest::newRow("http refused") << "http://cloud.invalid" << "";
    QTest::newRow("user information refused") << "me:pw@cloud.invalid" << "";
    QTest::newRow("path refused") << "cloud.invalid/x" << "";
}

// Both hosts are set to the same value, so a refused cloud host also leaves the release-notes URL
// invalid.
void tst_UpdateChecker::cloudAddresses()
{
    QFETCH(QString, host);
    QFETCH(QString, versions);
    QSettings settings;
    settings.setValue("Update/cloudHost", host);
    settings.setValue("Update/releaseNotesHost", host);
    QCOMPARE(versionsServiceUrl().toString(), versions);
    if (!versions.isEmpty()) {
        QCOMPARE(cloudBaseUrl().scheme(), QStringLiteral("https"));
        QCOMPARE(releaseNotesUrl().path(), QStringLiteral("/support-articles/software-updates/"));
    } else {
        QVERIFY(!releaseNotesUrl().isValid());
    }
    // Removes the whole Update group so the next row and case start with no hosts set.
    settings.remove("Update");
}

// Environment changes come first, before the application object is made and before any case asks
// for a standard path.
int main(int argc, char *argv[])
{
    // The per-user folders of this run live in a folder of its own.
    QTemporaryDir home(QDir::tempPath() + "/tst_updatechecker-XXXXXX");
    qputenv("HOME", home.path().toLocal8Bit());
    QDir().mkpath(home.path() + "/tmp");
    qputenv("TMPDIR", (home.path() + "/tmp").toLocal8Bit());
    // With the XDG variables unset, the data, config, cache and download locations fall under the
    // redirected HOME.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"})
        qunsetenv(name);
    QCoreApplication app(argc, argv);
    // Only the organization is set; the application name defaults to the executable's, which the
    // folder case checks.
    QCoreApplication::setOrganizationName("Veltora");
    tst_UpdateChecker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatechecker.moc"
