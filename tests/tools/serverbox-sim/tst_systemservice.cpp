/*
 * Drives the simulated box's system and media calls through the dispatcher of one ServerBoxSim,
 * which is shared by every test function and data row. Because that state carries over, each test
 * first writes the files and settings it then checks. Files are placed in the simulator's FTP tree
 * with writeMedia, and requests go through call(). errorCode() turns each reply into 0 or its
 * JSON-RPC error code. The cases cover removal limited to plain file paths under /media, a backup
 * archive that restores settings, data types and runtime data, the refusal of archives that do not
 * unpack, and a factory reset that requires the box's serial.
 */
#include "ftpservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "mediaservice.h"
#include "rpccall.h"
#include "rpcdispatcher.h"
#include "serverboxsim.h"
#include "setuppagesservice.h"
#include "systemservice.h"
#include "valueeditservice.h"

#include <QFile>
#include <QTest>

using nlohmann::json;

// The box's settings archive and media removal, through its dispatcher
// (no network needed): what they change and which requests they refuse.
class tst_SystemService : public QObject
{
    Q_OBJECT
private slots:
    void removeMediaFile_data();
    void removeMediaFile();
    void backupRestoresTheState();
    void restoreRefusesForeignArchives_data();
    void restoreRefusesForeignArchives();
    void factoryResetNeedsTheSerial();

private:
    json call(const std::string &method, const json &params)
    {
        return rpcCall(*m_sim.rpc()->dispatcher(), method, params);
    }
    // Yields 0 both for a reply without an error object and for an error without a code, so 0
    // means success in the comparisons below.
    static int errorCode(const json &reply) { return reply.value("error", json::object()).value("code", 0); }
    bool writeMedia(const QString &name, const QByteArray &data)
    {
        // Writes under the FTP root's media folder, the same path the tests later check with
        // QFile::exists.
        QFile file(m_sim.ftp()->path(QStringLiteral("media/") + name));
        // Succeeds only if the file opens and every byte is written; a short write counts as
        // failure.
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

    // One simulator for the whole test object: whatever one test or row changes is still there in
    // the next.
    ServerBoxSim m_sim;
};

void tst_SystemService::removeMediaFile_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("removed");
    // Only an absolute path straight under /media that names a file counts. Every other row must
    // leave both the file and the media list alone and get -32602, JSON-RPC's invalid-params code.
    QTest::newRow("media file") << QByteArray(R"({"filename":"/media/standby.png"})") << true;
    QTest::newRow("outside media") << QByteArray(R"({"filename":"/settings/standby.png"})") << false;
    // This path resolves to the same file yet is still refused, so a path containing .. is
    // rejected even when it stays inside media.
    QTest::newRow("up the tree") << QByteArray(R"({"filename":"/media/../media/standby.png"})") << false;
    QTest::newRow("relative") << QByteArray(R"({"filename":"media/standby.png"})") << false;
    QTest::newRow("the folder") << QByteArray(R"({"filename":"/media/"})") << false;
    QTest::newRow("not a text") << QByteArray(R"({"filename":7})") << false;
    // JSON null as the whole params, not an object with a bad member.
    QTest::newRow("null") << QByteArray("null") << false;
}

void tst_SystemService::removeMediaFile()
{
    QFETCH(QByteArray, params);
    QFETCH(bool, removed);
    // The file on disk and the media service's list are both seeded on every row, because an
    // earlier row may have removed them.
    QVERIFY(writeMedia(QStringLiteral("standby.png"), "picture"));
    m_sim.media()->setFile(QStringLiteral("standby.png"), "picture");
    const json reply = call("removeMediaFile", json::parse(params.toStdString()));
    // The file and its list entry must go together or stay together.
    QCOMPARE(QFile::exists(m_sim.ftp()->path(QStringLiteral("media/standby.png"))), !removed);
    QCOMPARE(m_sim.media()->files().contains(QStringLiteral("standby.png")), !removed);
    QCOMPARE(errorCode(reply), removed ? 0 : -32602);
}

void tst_SystemService::backupRestoresTheState()
{
    // systemBackup answers with SystemService::backupPath and leaves the archive in the FTP media
    // folder, where it is read below.
    const json backup = call("systemBackup", nullptr);
    QCOMPARE(backup.value("result", json()), json(SystemService::backupPath));
    QFile archive(m_sim.ftp()->path(QStringLiteral("media/veltora-server-backup.tar.gz")));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    const QByteArray data = archive.readAll();
    // The gzip magic bytes.
    QVERIFY(data.startsWith("\x1f\x8b"));
    json unpacked;
    QString error;
    // Unpacking must give back exactly the system service's current settings document.
    QVERIFY2(SystemService::unpack(data, &unpacked, &error), qPrintable(error));
    QCOMPARE(unpacked, m_sim.system()->settings());

    // Three kinds of state are changed (RPC configuration, a data type's unit, a runtime value),
    // so the restore can be seen to reset each one.
    m_sim.rpc()->config()["services"]["StandbyTimeout"] = 7;
    m_sim.valueEdit()->dataTypes()["2"]["Unit"] = 44;
    call("writeRuntimeData", {{"name", "ScreenMode"}, {"value", "sleep"}});
    // Nothing to restore from yet.
    QCOMPARE(errorCode(call("systemRestore", nullptr)), -32000);
    // Restore reads a different file name from the one backup writes, so the backup bytes are
    // copied there by hand.
    QVERIFY(writeMedia(QStringLiteral("veltora-server-settings.tar.gz"), data));
    QVERIFY(!call("systemRestore", nullptr).contains("error"));
    // The values from the moment of backup come back.
    QCOMPARE(m_sim.rpc()->config()["services"]["StandbyTimeout"], json(600));
    QCOMPARE(m_sim.valueEdit()->dataTypes()["2"]["Unit"], json(22));
    QCOMPARE(m_sim.setupPages()->runtimeData("ScreenMode"), json("active"));
}

void tst_SystemService::restoreRefusesForeignArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    // A real archive, cut in half below so that it starts correctly but ends early.
    const QByteArray ours = m_sim.system()->archive();
    QTest::newRow("not gzip") << QByteArray("just text");
    QTest::newRow("cut") << ours.left(ours.size() / 2);
    QTest::newRow("gzip of something else")
        << QByteArray::fromHex("1f8b0800000000000203cb48cdc9c9070086a6103605000000");
    QTest::newRow("empty") << QByteArray();
}

void tst_SystemService::restoreRefusesForeignArchives()
{
    QFETCH(QByteArray, archive);
    // Set on every row, so an accepted restore would show as this value changing.
    m_sim.rpc()->config()["services"]["StandbyTimeout"] = 7;
    QVERIFY(writeMedia(QStringLiteral("veltora-server-settings.tar.gz"), archive));
    QCOMPARE(errorCode(call("systemRestore", nullptr)), -32000);
    // A refused archive must leave the settings exactly as they were.
    QCOMPARE(m_sim.rpc()->config()["services"]["StandbyTimeout"], json(7));
}

void tst_SystemService::factoryResetNeedsTheSerial()
{
    m_sim.rpc()->config()["services"]["SleepTimeout"] = 5;
    // A wrong serial and a missing one are both invalid params, and neither resets anything.
    QCOMPARE(errorCode(call("systemFactoryReset", {{"serial", "wrong"}})), -32602);
    QCOMPARE(errorCode(call("systemFactoryReset", nullptr)), -32602);
    QCOMPARE(m_sim.rpc()->config()["services"]["SleepTimeout"], json(5));
    // The serial is read from the box itself, so the test does not depend on its value.
    const json serial = call("getSerialNumber", json::object())["result"];
    QVERIFY(serial.is_string() && !serial.get<std::string>().empty());
    QVERIFY(!call("systemFactoryReset", {{"serial", serial}}).contains("error"));
    // After the reset, the setting is back at its factory value.
    QCOMPARE(m_sim.rpc()->config()["services"]["SleepTimeout"], json(1800));
}

QTEST_MAIN(tst_SystemService)
#include "tst_systemservice.moc"
