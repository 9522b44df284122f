/*
 * Starts one ServerBoxSim for the whole test case at the ServiceDatagramBox test address and sends
 * raw UDP datagrams to its ServiceDatagram::Port from m_socket. parse checks
 * ServiceDatagram::parse alone, and the other tests send a datagram, call settle so the box has
 * read it, and then look at the archive file in the simulated FTP tree, the RPC config, the
 * discovery devices or captured log lines. init clears the service's faults and its record of
 * received datagrams, reloads the default config and deletes the archive, so every row starts from
 * the same state. SleepTimeout and StandbyTimeout serve as markers: a reset or a restore shows as
 * their value changing.
 */
#include "discoveryservice.h"
#include "ftpservice.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "serverboxsim.h"
#include "servicedatagramservice.h"
#include "setuppagesservice.h"
#include "systemservice.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>
#include <QtTest>

using nlohmann::json;

// The box's service datagrams (UDP 4021): their forms, and what the box
// does with each on the wire: backups now, late, never and cut short,
// restores of good and bad archives, factory resets by name, the Q9 port
// modes in the heartbeat (and refused without a Q9), and datagrams of no known form dropped.
class tst_ServiceDatagramService : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, so the box and its address are shared by every test; init puts the state back
    // between them.
    void initTestCase();
    void init();
    void parse_data();
    void parse();
    void backup_data();
    void backup();
    void restore_data();
    void restore();
    void factoryReset_data();
    void factoryReset();
    void portModes();
    void unknownDropped();

private:
    // Does not check the result of writeDatagram; a lost datagram shows up as a timeout in settle
    // or a failed check after it.
    void send(const QByteArray &datagram);
    // Once a probe came, everything sent before it has come too.
    void settle();
    // The one file that a backup writes and a restore reads.
    QString archivePath() const { return m_sim.ftp()->path(QLatin1String(ServiceDatagramService::archivePath)); }

    ServerBoxSim m_sim;
    QUdpSocket m_socket;
};

void tst_ServiceDatagramService::initTestCase()
{
    ServerBoxSim::Options options;
    options.httpPort = TestServerBox::HttpPort;
    // A failing QVERIFY here stops the whole test case, since nothing can run without the box.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::ServiceDatagramBox), options));
    // Empties the heartbeat target list.
    m_sim.discovery()->setHeartbeatTargets({});
}

void tst_ServiceDatagramService::init()
{
    m_sim.serviceDatagrams()->clearFaults();
    m_sim.serviceDatagrams()->clearReceived();
    m_sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
    // Backup checks test whether this file exists, and the "none" restore row relies on it being
    // absent.
    QFile::remove(archivePath());
}

void tst_ServiceDatagramService::send(const QByteArray &datagram)
{
    m_socket.writeDatagram(datagram, TestAddress::host(TestAddress::ServiceDatagramBox), ServiceDatagram::Port);
}

void tst_ServiceDatagramService::settle()
{
    // Datagrams on loopback arrive in order: once this one is in, so is
    // everything sent before it.
    static int probes = 0;
    // The counter is static and only grows, so each probe text is unique and the match on back()
    // cannot be an earlier probe.
    const QByteArray probe = "probe " + QByteArray::number(++probes);
    send(probe);
    // QTRY_VERIFY keeps the event loop running while it polls, which lets the simulator read its
    // socket; it fails after the default five seconds.
    QTRY_VERIFY(!m_sim.serviceDatagrams()->received().isEmpty()
                && m_sim.serviceDatagrams()->received().back().data == probe);
}

void tst_ServiceDatagramService::parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    using Kind = ServiceDatagram::Kind;
    // Sixteen zero bytes, used below to pad a reset name.
    const QByteArray zeros16(16, '\0');
    // A backup or restore is exactly one byte; the row after this one shows that any trailing byte
    // makes it Invalid.
    QTest::newRow("backup") << QByteArray(1, 7) << int(Kind::Backup) << QString() << 0;
    QTest::newRow("restore") << QByteArray(1, 8) << int(Kind::Restore) << QString() << 0;
    QTest::newRow("backup with a tail") << QByteArray("\x07x", 2) << int(Kind::Invalid) << QString() << 0;
    // A reset is byte 15 and then the name, zero-padded to 17 bytes in all: 1 + 4 + 12 here, and a
    // 16-character name fills the 17 bytes with no padding.
    QTest::newRow("reset, padded") << QByteArray("\x0fQ9-7") + QByteArray(12, '\0') << int(Kind::FactoryReset) << "Q9-7" << 0;
    QTest::newRow("reset, 16 characters") << QByteArray("\x0fQ9-ABCDEFGHIJKLM") << int(Kind::FactoryReset)
                                          << "Q9-ABCDEFGHIJKLM" << 0;
    // Sixteen zeros alone are still a well-formed reset, with an empty name.
    QTest::newRow("reset, empty name") << QByteArray(1, 15) + zeros16 << int(Kind::FactoryReset) << "" << 0;
    // Name bytes are read as Latin-1, so 0xe9 becomes one character.
    QTest::newRow("reset, Latin-1") << QByteArray("\x0fQ9-\xe9") + QByteArray(12, '\0') << int(Kind::FactoryReset)
                                    << QString::fromLatin1("Q9-\xe9") << 0;
    // Only 16 bytes in all, one short of the 17 that a reset needs.
    QTest::newRow("reset, 16 bytes") << QByteArray(1, 15) + QByteArray(15, '\0') << int(Kind::Invalid) << QString() << 0;
    // A nonzero byte after the zero padding makes the datagram Invalid.
    QTest::newRow("reset, bytes after the zeros") << QByteArray("\x0fQ9\0\0\0\0\0\0\0\0\0\0\0\0\0x", 17)
                                                  << int(Kind::Invalid) << QString() << 0;
    // A 65-byte name is refused.
    QTest::newRow("reset, name too long") << QByteArray(1, 15) + QByteArray(65, 'n') << int(Kind::Invalid) << QString() << 0;
    // A port mode is two bytes, the second being the mode; 0xff gives -1, and a missing mode byte
    // is Invalid.
    QTest::newRow("port 1") << QByteArray("\x30\x06", 2) << int(Kind::Port1Mode) << QString() << 6;
    QTest::newRow("port 2, none") << QByteArray("\x31\xff", 2) << int(Kind::Port2Mode) << QString() << -1;
    QTest::newRow("port without mode") << QByteArray(1, 48) << int(Kind::Invalid) << QString() << 0;
    QTest::newRow("empty") << QByteArray() << int(Kind::Invalid) << QString() << 0;
    QTest::newRow("unknown") << QByteArray(1, 9) << int(Kind::Invalid) << QString() << 0;
}

void tst_ServiceDatagramService::parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(int, mode);
    const ServiceDatagram::Parsed parsed = ServiceDatagram::parse(datagram);
    QCOMPARE(int(parsed.kind), kind);
    QCOMPARE(parsed.name, name);
    QCOMPARE(parsed.mode, mode);
    // An error text is set exactly when the kind is Invalid.
    QCOMPARE(parsed.error.isEmpty(), kind != int(ServiceDatagram::Kind::Invalid));
}

void tst_ServiceDatagramService::backup_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("never");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("wholeAfterMs");
    // A cut of -1 means no cut, and a wholeAfterMs of -1 means the archive is never completed.
    QTest::newRow("at once") << 0 << false << -1 << -1;
    QTest::newRow("after 300 ms") << 300 << false << -1 << -1;
    QTest::newRow("never") << 0 << true << -1 << -1;
    QTest::newRow("cut, whole later") << 0 << false << 50 << 300;
    QTest::newRow("cut for good") << 0 << false << 50 << -1;
}

void tst_ServiceDatagramService::backup()
{
    QFETCH(int, delayMs);
    QFETCH(bool, never);
    QFETCH(int, cut);
    QFETCH(int, wholeAfterMs);
    m_sim.serviceDatagrams()->setBackupDelay(delayMs);
    m_sim.serviceDatagrams()->setBackupNever(never);
    // Set before the datagram goes out, so the backup it starts sees them.
    m_sim.serviceDatagrams()->setBackupCut(cut, wholeAfterMs);
    // The expected bytes, taken from the same config that the backup will archive.
    const QByteArray whole = m_sim.system()->archive();
    QElapsedTimer since;
    since.start();
    send(QByteArray(1, 7));
    // settle shows only that the datagram arrived; a delayed archive may still be missing, hence
    // the polling checks that follow.
    settle();
    if (never) {
        QVERIFY(!QFile::exists(archivePath()));
        return;
    }
    QTRY_VERIFY(QFile::exists(archivePath()));
    // The timer started before sending, so this proves the file did not appear before the delay.
    QVERIFY(since.elapsed() >= delayMs);
    if (cut >= 0) {
        // Checked as soon as the file exists: only the first cut bytes are there.
        QCOMPARE(fileBytes(archivePath()), whole.left(cut));
        if (wholeAfterMs < 0)
            return;
    }
    // Polls until the file holds the whole archive; rows without a cut pass on the first check.
    QTRY_COMPARE(fileBytes(archivePath()), whole);
}

void tst_ServiceDatagramService::restore_data()
{
    QTest::addColumn<QString>("archive"); // "ours", "cut", "text", "none"
    QTest::addColumn<bool>("applied");
    QTest::newRow("an archive of the box") << "ours" << true;
    QTest::newRow("cut short") << "cut" << false;
    QTest::newRow("not gzip") << "text" << false;
    QTest::newRow("no archive") << "none" << false;
}

void tst_ServiceDatagramService::restore()
{
    QFETCH(QString, archive);
    QFETCH(bool, applied);
    // The archive is taken while StandbyTimeout is 7 and the config is then set to 9, so a restore
    // that is applied shows as 7 again.
    m_sim.rpc()->config()["services"]["StandbyTimeout"] = 7;
    QByteArray data = m_sim.system()->archive();
    m_sim.rpc()->config()["services"]["StandbyTimeout"] = 9;
    if (archive == QLatin1String("cut"))
        data = data.left(data.size() / 2);
    else if (archive == QLatin1String("text"))
        data = "settings";
    // The "none" row writes nothing, and init has already removed any file.
    if (archive != QLatin1String("none"))
        QVERIFY(QFile::exists(writeFile(archivePath(), data)));
    // restores() is a running count, so only its growth is compared.
    const int before = m_sim.serviceDatagrams()->restores();
    // Made before sending, so it catches the one log line that a refused restore writes.
    LogCapture log;
    send(QByteArray(1, 8));
    settle();
    QCOMPARE(m_sim.serviceDatagrams()->restores(), before + (applied ? 1 : 0));
    QCOMPARE(m_sim.rpc()->config()["services"]["StandbyTimeout"], json(applied ? 7 : 9));
    QCOMPARE(log.startingWith(QStringLiteral("serverbox-sim: restore on")).size(), applied ? 0 : 1);
}

void tst_ServiceDatagramService::factoryReset_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reset");
    // A null name stands for the box's own serial; the empty name "" is a different row, told
    // apart by isNull.
    QTest::newRow("the box's serial") << QString() << true;
    QTest::newRow("another name") << "Q9-0000" << false;
    QTest::newRow("no name") << "" << false;
}

void tst_ServiceDatagramService::factoryReset()
{
    QFETCH(QString, name);
    QFETCH(bool, reset);
    const QString serial = name.isNull() ? QString::fromStdString(m_sim.setupPages()->serialNumber()) : name;
    m_sim.rpc()->config()["services"]["SleepTimeout"] = 5;
    // Built like the reset rows in parse; qMax keeps the padding count at zero or above for names
    // longer than 16 bytes.
    QByteArray datagram = QByteArray(1, 15) + serial.toLatin1();
    datagram.append(QByteArray(qMax(0, 17 - datagram.size()), '\0'));
    send(datagram);
    settle();
    // An applied reset sets SleepTimeout from 5 to 1800; an empty name is well formed but resets
    // nothing.
    QCOMPARE(m_sim.rpc()->config()["services"]["SleepTimeout"], json(reset ? 1800 : 5));
}

void tst_ServiceDatagramService::portModes()
{
    // The box's own Q9 device: its name is the reset's, its modes are set.
    m_sim.discovery()->setDevices({DiscoveryService::q9(3, 0, 0)});
    // Both datagrams are sent before one settle, which covers them both because they arrive in
    // order.
    send(QByteArray("\x30\x06", 2));
    send(QByteArray("\x31\x02", 2));
    settle();
    QCOMPARE(int(m_sim.discovery()->devices().first().port1Mode), 6);
    QCOMPARE(int(m_sim.discovery()->devices().first().port2Mode), 2);
    m_sim.rpc()->config()["services"]["SleepTimeout"] = 5;
    // A 17-byte reset: a 7-byte name and 9 zero bytes.
    send(QByteArray("\x0fQ9-2231") + QByteArray(9, '\0'));
    settle();
    QCOMPARE(m_sim.rpc()->config()["services"]["SleepTimeout"], json(1800));

    // Without a Q9 of its own the box takes no mode, and says so.
    m_sim.discovery()->setDevices({});
    // Made before sending, so it records the refusal of the datagram that follows.
    LogCapture log;
    send(QByteArray("\x30\x06", 2));
    settle();
    QCOMPARE(log.startingWith(QStringLiteral("serverbox-sim: port mode datagram to")).size(), 1);
    // The refused datagram adds no device.
    QVERIFY(m_sim.discovery()->devices().isEmpty());
}

void tst_ServiceDatagramService::unknownDropped()
{
    LogCapture log;
    // 5000 bytes is longer than the record keeps, and a single byte 99 is no known form.
    send(QByteArray(5000, 'x'));
    send(QByteArray(1, 99));
    settle();
    const QVector<ServiceDatagramService::Received> received = m_sim.serviceDatagrams()->received();
    // The two datagrams sent here and the probe from settle.
    QCOMPARE(received.size(), 3);
    QCOMPARE(received.first().data.size(), 4096); // recorded cut
    // Each record keeps the address it was sent to.
    QCOMPARE(received.first().to, TestAddress::host(TestAddress::ServiceDatagramBox));
    QCOMPARE(log.startingWith(QStringLiteral("serverbox-sim: service datagram to")).size(), 3); // with the probe
}

QTEST_GUILESS_MAIN(tst_ServiceDatagramService)
#include "tst_servicedatagramservice.moc"
