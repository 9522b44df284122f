#include "boatpolar.h"
#include "devicelistservice.h"
#include "devicepeer.h"
#include "discoveryservice.h"
#include "ftpclient.h"
#include "ftpservice.h"
#include "heartbeatprotocol.h"
#include "jsonrpcservice.h"
#include "polarfile.h"
#include "rpccall.h"
#include "serverboxsim.h"
#include "servicedatagramservice.h"
#include "setuppagesservice.h"
#include "sqlippointreader.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"
#include "updatecloud.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using nlohmann::json;

// The boat that the executable serves by default, a boat with one box: the
// box is its Q9 device (heartbeat, device list entry, update image, service
// datagrams), its displays stand beside it with no server flag, and its FTP
// folder keeps the boat's polar file, whose sets are those of
// "getPolarTables".
class tst_OneBoxBoat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void announcesOneServer();
    void listsWhatIsThere();
    void takesTheQ9Image_data();
    void takesTheQ9Image();
    void serviceDatagrams();
    void polarFile();
    void polarFileOfTables_data();
    void polarFileOfTables();

private:
    json call(const std::string &method, const json &params = json::object())
    {
        return rpcCall(*m_sim.rpc()->dispatcher(), method, params).value("result", json());
    }
    QString polarPath() const { return m_sim.ftp()->path(QStringLiteral("settings/polars.pol")); }
    QString serial() const { return QString::fromStdString(m_sim.setupPages()->serialNumber()); }
    // The heartbeat the box sends as its own.
    DiscoveryService::Device boxHeartbeat() const
    {
        for (const DiscoveryService::Device &device : m_sim.discovery()->devices()) {
            if (device.address == m_box)
                return device;
        }
        return {};
    }

    ServerBoxSim m_sim;
    QTemporaryDir m_local;
    const QHostAddress m_box = TestAddress::host(TestAddress::OneBoxBoat);
    const QVector<QHostAddress> m_displays {TestAddress::host(TestAddress::OneBoxBoatPanola),
                                            TestAddress::host(TestAddress::OneBoxBoatPanola2),
                                            TestAddress::host(TestAddress::OneBoxBoatMuro)};
};

void tst_OneBoxBoat::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_oneboxboat"));
    TestServerBox::useTestPorts();
    ServerBoxSim::Options options = TestServerBox::options();
    options.ftp = true;
    options.ftpPort = TestServerBox::FtpPort;
    options.q9 = true;
    options.polarFile = true;
    QVERIFY(m_sim.start(m_box, options));
    m_sim.discovery()->setHeartbeatTargets({});
    for (DevicePeerSettings display : ServerBoxSim::boatDisplays(m_displays, TestServerBox::FtpPort)) {
        display.ftp = false; // their uploads are other suites' matter
        QVERIFY2(m_sim.addDevicePeer(display), qPrintable(m_sim.errors().join(", ")));
    }
}

// The box's own heartbeat is a Q9's, with the box's serial number; the
// displays have addresses of their own and none is flagged as the server:
// one server candidate.
void tst_OneBoxBoat::announcesOneServer()
{
    const QVector<DiscoveryService::Device> devices = m_sim.discovery()->devices();
    QCOMPARE(devices.size(), 4);
    int candidates = 0;
    QStringList displays;
    for (const DiscoveryService::Device &device : devices) {
        if (device.kind == HeartbeatProtocol::KindQ9 || device.server)
            ++candidates;
        if (device.kind != HeartbeatProtocol::KindQ9)
            displays << QStringLiteral("%1 %2 %3")
                            .arg(device.kind)
                            .arg(QString::fromUtf8(device.serial), device.address.toString());
    }
    QCOMPARE(candidates, 1);
    const DiscoveryService::Device box = boxHeartbeat();
    QCOMPARE(box.kind, quint8(HeartbeatProtocol::KindQ9));
    QCOMPARE(QString::fromUtf8(box.serial), serial());
    QCOMPARE(box.modelCode, qint8(1));
    QVERIFY(!box.systemVersion.isEmpty() && !box.applicationVersion.isEmpty());
    QCOMPARE(displays,
             (QStringList {QStringLiteral("0 VEK-10231 %1").arg(m_displays[0].toString()),
                           QStringLiteral("32 VEK-10472 %1").arg(m_displays[1].toString()),
                           QStringLiteral("80 VEK-30118 %1").arg(m_displays[2].toString())}));
    QCOMPARE(m_sim.boxQ9()->settings().address, m_box);
}

// "getVeltoraDevices" lists the box as the Q9 and the displays with their
// own hosts, nothing that is not there; the displays are the registered ones.
void tst_OneBoxBoat::listsWhatIsThere()
{
    const json devices = call("getVeltoraDevices");
    QVERIFY2(devices.is_object(), devices.dump().c_str());
    QCOMPARE(devices.size(), size_t(2));
    QCOMPARE(devices["Q9"].value("Serial", ""), serial().toStdString());
    QCOMPARE(devices["Q9"].value("Host", ""), m_box.toString().toStdString());
    const json registered = call("getInstrumentData");
    QStringList listed;
    for (const json &display : devices["PANOLA"]) {
        const std::string serial = display.value("Serial", "");
        listed << QString::fromStdString(display.value("Type", "") + " " + serial + " "
                                         + display.value("Host", ""));
        QVERIFY2(registered.contains(serial), serial.c_str());
        QCOMPARE(registered[serial].value("Type", ""), display.value("Type", ""));
    }
    QCOMPARE(listed,
             (QStringList {QStringLiteral("PANOLA VEK-10231 %1").arg(m_displays[0].toString()),
                           QStringLiteral("PANOLA2 VEK-10472 %1").arg(m_displays[1].toString()),
                           QStringLiteral("MURO VEK-30118 %1").arg(m_displays[2].toString())}));
}

void tst_OneBoxBoat::takesTheQ9Image_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("installed");
    QTest::newRow("not an archive") << patternBytes(300000) << false;
    QTest::newRow("a whole archive") << UpdateCloud::makeArchive(300000, 9) << true;
}

// An image stored as "update/image" on the box's FTP service is the Q9's:
// a whole one is installed (the Q9 falls silent and returns with the next
// version, in the heartbeat and the device list), another is refused.
void tst_OneBoxBoat::takesTheQ9Image()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, installed);
    DevicePeer *q9 = m_sim.boxQ9();
    const int before = q9->images().size();
    const QString version = q9->applicationVersion();
    const QString local = writeFile(m_local.filePath(QStringLiteral("image")), image);

    FtpClient ftp;
    QSignalSpy ok(&ftp, &FtpClient::uploadOk);
    QSignalSpy failed(&ftp, &FtpClient::uploadFail);
    ftp.setHost(m_box.toString());
    ftp.uploadFile(local, QStringLiteral("update/image"));
    QTRY_COMPARE_WITH_TIMEOUT(ok.size() + failed.size(), 1, 20000);
    QCOMPARE(ok.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(q9->images().size(), before + 1, 10000);
    QCOMPARE(q9->images().constLast().data, image);
    QCOMPARE(q9->images().constLast().installed, installed);
    if (installed) {
        // Silent while it installs.
        QVERIFY(!q9->isPresent());
        QVERIFY(boxHeartbeat().address.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(q9->isPresent(), 10000);
        QCOMPARE(q9->applicationVersion(), q9->settings().nextVersion);
        QVERIFY(version != q9->settings().nextVersion);
    } else {
        QVERIFY(!q9->images().constLast().reason.isEmpty());
        QVERIFY(q9->isPresent());
        QCOMPARE(q9->applicationVersion(), version);
    }
    QCOMPARE(QString::fromUtf8(boxHeartbeat().applicationVersion), q9->applicationVersion());
    QCOMPARE(call("getVeltoraDevices")["Q9"].value("ApplicationVer", ""),
             q9->applicationVersion().toStdString());
}

// The service datagrams on the box's address are the Q9's: port modes go
// into its heartbeat, a factory reset carries its serial.
void tst_OneBoxBoat::serviceDatagrams()
{
    QUdpSocket socket;
    const auto send
        = [&](const QByteArray &datagram) { socket.writeDatagram(datagram, m_box, ServiceDatagram::Port); };
    send(QByteArray::fromHex("3002")); // [48, 2]
    send(QByteArray::fromHex("31ff")); // [49, -1]
    QTRY_COMPARE(boxHeartbeat().port1Mode, qint8(2));
    QTRY_COMPARE(boxHeartbeat().port2Mode, qint8(-1));
    QCOMPARE(m_sim.boxQ9()->settings().port2Mode, -1);

    const int resets = m_sim.serviceDatagrams()->factoryResets();
    QByteArray reset = char(15) + serial().toLatin1();
    reset.append(QByteArray(17 - reset.size(), '\0'));
    // The name of a display resets nothing; it comes first, so once the
    // Q9's reset is done, it has been read too.
    send(char(15) + QByteArray("VEK-10231").leftJustified(16, '\0'));
    send(reset);
    QTRY_COMPARE(m_sim.serviceDatagrams()->factoryResets(), resets + 1);
}

// The boat's polar file: a valid polar file whose sets are the polar tables
// the box lists, the active one read back point by point.
void tst_OneBoxBoat::polarFile()
{
    QString reason;
    QVERIFY2(checkPolarFile(polarPath(), &reason), qPrintable(reason));

    json sets = json::object();
    QVector<BoatPolar::Point> expected;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_oneboxboat"));
        db.setDatabaseName(polarPath());
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("SELECT sailId, name, active FROM Sail ORDER BY sailId;"), db);
        while (query.next()) {
            sets[query.value(1).toString().toStdString()]
                = {{"sailId", query.value(0).toInt()}, {"active", query.value(2).toInt()}};
            if (query.value(2).toInt() == 1)
                expected = BoatPolar::points(query.value(1).toString());
        }
        SQLIpPointReader reader(&db);
        QCOMPARE(reader.reload(), 0);
        const PointMap points = reader.points();
        QCOMPARE(points.size(), expected.size());
        double minTws = 100, maxTws = 0, minTwa = 360, maxTwa = 0;
        for (const BoatPolar::Point &point : qAsConst(expected)) {
            QVERIFY(points.contains(point.tws, point.twa));
            QCOMPARE(points.value(point.tws, point.twa), point.boatSpeed);
            // A 40-foot cruiser-racer: never still, never planing.
            QVERIFY2(point.boatSpeed > 1.5 && point.boatSpeed < 11.0,
                     qPrintable(QStringLiteral("%1 kn at %2 kn, %3 degrees")
                                    .arg(point.boatSpeed)
                                    .arg(point.tws)
                                    .arg(point.twa)));
            minTws = std::min(minTws, point.tws);
            maxTws = std::max(maxTws, point.tws);
            minTwa = std::min(minTwa, point.twa);
            maxTwa = std::max(maxTwa, point.twa);
        }
        QCOMPARE(minTws, 4.0);
        QCOMPARE(maxTws, 25.0);
        QCOMPARE(minTwa, 30.0);
        QCOMPARE(maxTwa, 180.0);
        // Faster on a beam reach than close-hauled, faster in more wind.
        QVERIFY(points.value(10, 90) > points.value(10, 45));
        QVERIFY(points.value(12, 90) > points.value(6, 90));
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_oneboxboat"));

    json listed = json::object();
    for (const json &table : call("getPolarTables"))
        listed[table.value("name", "")]
            = {{"sailId", table.value("sailId", 0)}, {"active", table.value("active", 0)}};
    QCOMPARE(QByteArray::fromStdString(sets.dump()), QByteArray::fromStdString(listed.dump()));
    QCOMPARE(sets.size(), size_t(3));
}

void tst_OneBoxBoat::polarFileOfTables_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("none") << QByteArray("{}") << QStringList();
    QTest::newRow("no object") << QByteArray("[1, 2]") << QStringList();
    QTest::newRow("records without id or name left out")
        << QByteArray(R"({"1": {"sailId": 1, "name": "Main and jib"}, "2": {"name": "No id"},
                          "3": {"sailId": 3}, "4": {"sailId": 0, "name": "Zero"}, "5": 17,
                          "6": {"sailId": 6.5, "name": "Half"}, "7": {"sailId": 7, "name": ""},
                          "8": {"sailId": 8, "name": "Gennaker", "active": true}})")
        << QStringList {"1 Main and jib 0", "8 Gennaker 1"};
    QTest::newRow("a repeated id or name left out")
        << QByteArray(R"({"1": {"sailId": 2, "name": "A", "active": 1}, "2": {"sailId": 2, "name": "B"},
                          "3": {"sailId": 4, "name": "A"}, "4": {"sailId": 5, "name": "C"}})")
        << QStringList {"2 A 1", "5 C 0"};
}

// Whatever the scenario's tables hold, the file is a polar file with the
// sets that can be one; the rest is logged and left out.
void tst_OneBoxBoat::polarFileOfTables()
{
    QFETCH(QByteArray, tables);
    QFETCH(QStringList, names);
    const QString path = m_local.filePath(QStringLiteral("polars.pol"));
    writeAll(path, "not a polar file");
    QString error;
    QVERIFY2(BoatPolar::write(path, json::parse(tables.toStdString()), &error), qPrintable(error));
    QString reason;
    QVERIFY2(checkPolarFile(path, &reason), qPrintable(reason));
    QStringList sets;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_oneboxboat"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("SELECT sailId, name, active, (SELECT count(*) FROM PolarData p "
                                       "WHERE p.sailId = Sail.sailId) FROM Sail ORDER BY sailId;"),
                        db);
        while (query.next()) {
            sets << QStringLiteral("%1 %2 %3")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString())
                        .arg(query.value(2).toInt());
            QCOMPARE(query.value(3).toInt(), BoatPolar::points(query.value(1).toString()).size());
        }
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_oneboxboat"));
    QCOMPARE(sets, names);
}

QTEST_GUILESS_MAIN(tst_OneBoxBoat)
#include "tst_oneboxboat.moc"
