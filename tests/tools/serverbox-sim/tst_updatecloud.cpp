/*
 * Checks that UpdateCloud::start returns false with a specific reason for each unreadable or
 * mismatched certificate or key and for a taken port. For the sound pair it must return true and
 * leave errorString empty. It then checks that a ServerBoxSim still starts and serves HTTP when
 * its cloud cannot listen. The port is taken by binding a QTcpServer to cloudPort first. The ports
 * are fixed, so anything else already listening on them on the test address would disturb these
 * cases.
 */
#include "serverboxsim.h"
#include "testaddresses.h"
#include "updatecloud.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both startFailures and boxRunsWithoutItsCloud bind cloudPort; each frees it when its QTcpServer
// goes out of scope at the end of the function.
constexpr quint16 cloudPort = 18446;
constexpr quint16 httpPort = 18081;

QString certificates()
{
    // The directory comes from the build definition TESTCLOUD_CERT_DIR.
    return QStringLiteral(TESTCLOUD_CERT_DIR);
}

} // namespace

// The simulator's update cloud says why it cannot start (a certificate or
// key that cannot be read, a key of another certificate, a port in use),
// and the box runs on without it.
class tst_UpdateCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startFailures_data();
    void startFailures();
    void boxRunsWithoutItsCloud();

private:
    QTemporaryDir m_dir;
    QString m_notPem;
};

void tst_UpdateCloud::initTestCase()
{
    // The PEM markers are present but the body does not decode, so the file opens yet holds
    // nothing usable. It is used as both a certificate and a key.
    m_notPem = m_dir.filePath("not.pem");
    QFile file(m_notPem);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
}

void tst_UpdateCloud::startFailures_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("reason"); // empty: it starts
    const QString cert = certificates() + "/cloud-cert.pem";
    const QString key = certificates() + "/cloud-key.pem";
    const QString missing = certificates() + "/missing.pem";
    QTest::newRow("sound") << cert << key << false << QString();
    // Reasons for files that cannot be read end at the colon because the system's error text
    // follows; startFailures compares only this prefix.
    QTest::newRow("certificate missing") << missing << key << false
                                         << QString("the certificate %1 cannot be read: ").arg(missing);
    QTest::newRow("certificate no PEM") << m_notPem << key << false
                                        << QString("the certificate %1 holds no PEM certificate").arg(m_notPem);
    QTest::newRow("key missing") << cert << missing << false << QString("the key %1 cannot be read: ").arg(missing);
    QTest::newRow("key no PEM") << cert << m_notPem << false
                                << QString("the key %1 holds no unencrypted PEM RSA private key").arg(m_notPem);
    // A key that parses but does not match cloud-cert.pem.
    const QString rogueKey = certificates() + "/rogue-key.pem";
    QTest::newRow("key of another certificate")
        << cert << rogueKey << false
        << QString("the key %1 does not belong to the certificate %2").arg(rogueKey, cert);
    QTest::newRow("port in use") << cert << key << true
                                 << QString("cannot listen on %1:%2: ").arg(TestAddress::SimCloudStart).arg(cloudPort);
}

void tst_UpdateCloud::startFailures()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(bool, portTaken);
    QFETCH(QString, reason);
    const QHostAddress address = TestAddress::host(TestAddress::SimCloudStart);
    QTcpServer other;
    // With the port already held, start must fail even though the certificate and key are sound.
    if (portTaken)
        QVERIFY(other.listen(address, cloudPort));

    UpdateCloud cloud;
    // start returns true exactly when no reason is expected.
    QCOMPARE(cloud.start(address, cloudPort, certificate, key), reason.isEmpty());
    QVERIFY2(cloud.errorString().startsWith(reason), qPrintable(cloud.errorString()));
    // Together with the prefix check, errorString is empty on success and begins with the reason
    // otherwise.
    QCOMPARE(cloud.errorString().isEmpty(), reason.isEmpty());
}

void tst_UpdateCloud::boxRunsWithoutItsCloud()
{
    const QHostAddress address = TestAddress::host(TestAddress::SimCloudStart);
    QTcpServer other;
    QVERIFY(other.listen(address, cloudPort));

    ServerBoxSim::Options options;
    options.httpPort = httpPort;
    options.cloudPort = cloudPort;
    options.cloudCertificate = certificates() + "/cloud-cert.pem";
    options.cloudKey = certificates() + "/cloud-key.pem";
    ServerBoxSim sim;
    // sim.start still returns true while the cloud's port is taken.
    QVERIFY2(sim.start(address, options), qPrintable(sim.errors().join(", ")));
    // The cloud's failure is reported through cloudError, and describe() leaves the cloud out of
    // the startup summary.
    QVERIFY2(sim.cloudError().contains("already in use"), qPrintable(sim.cloudError()));
    QVERIFY(!sim.describe().join('\n').contains("update cloud"));

    // Its web server answers.
    QTcpSocket web;
    // Connecting is enough to show that the box's web server listens on httpPort.
    web.connectToHost(address, httpPort);
    QVERIFY(web.waitForConnected(5000));
}

QTEST_GUILESS_MAIN(tst_UpdateCloud)
#include "tst_updatecloud.moc"
