/*
 * Checks one row widget of the update page by driving it the way the page does: `setDevice` fills
 * the tick box text and tick, `setImage` then `startUpdate` checks the archive,
 * `updateDataTransferProgress` feeds the bar, and `ftpDone` starts the countdown that ends in
 * `updateComplete`. Each data-driven slot takes its rows from the matching `_data` function.
 * `m_dir` is shared by every `archiveRefused` row. `initTestCase` runs first and turns on
 * standard-path test mode for all slots.
 */
#include "marovextestmain.h"
#include "deviceupdatewidget.h"

#include "testaddresses.h"
#include "updatecloud.h"
#include "updatepagefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace UpdatePageFixture;

namespace {

// Builds a report with a fixed serial and versions, so expected texts can be written out in full;
// only type and host vary.
UpdateInfo device(const QString &type, const QString &host)
{
    UpdateInfo info;
    info.type = type;
    info.serial = QStringLiteral("SN-0042");
    info.applicationVer = QStringLiteral("3.6.0");
    info.systemVer = QStringLiteral("5.2.1");
    info.firmwareVer = QStringLiteral("2.14a");
    // These values are not round on purpose: the rows expect 12.44 shown as "12.4V" and 350.4 as
    // "350Lux", proving how each is rounded.
    info.supplyVoltage = 12.44;
    info.ambientLux = 350.4;
    info.host = QHostAddress(host);
    return info;
}

} // namespace

// One row of the update page: its text, its tick, the archive it refuses to
// send, its bars and its countdown. The uploads themselves are in
// tst_devicelist.
class tst_DeviceUpdateWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceText_data();
    void deviceText();
    void tickAndSerial();
    void archiveRefused_data();
    void archiveRefused();
    void progressRange_data();
    void progressRange();
    void countdown();

private:
    // Lives for the whole test object, so files written by one `archiveRefused` row are still
    // there for the next, and it is removed with the object.
    QTemporaryDir m_dir;
};

void tst_DeviceUpdateWidget::initTestCase()
{
    // Redirects `QStandardPaths` to test locations, so nothing the widget saves lands in the
    // user's real folders.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_DeviceUpdateWidget::deviceText_data()
{
    const QString address = QString::fromLatin1(TestAddress::DeviceUpdatePeerA);
    QTest::addColumn<UpdateInfo>("info");
    QTest::addColumn<QString>("text");
    // Shared middle of every expected text; each row puts the type in front and its own sensor
    // tail after.
    const QString first = QStringLiteral("  SN-0042  3.6.0\n  FW  2.14a    OS  5.2.1\n  IP  ") + address;
    // The tails show which types print which readings: both PANOLA types print voltage and lux, Q9
    // only voltage, MURO and TILO neither.
    QTest::newRow("PANOLA") << device("PANOLA", address) << "PANOLA" + first + "    12.4V    350Lux";
    QTest::newRow("PANOLA2") << device("PANOLA2", address) << "PANOLA2" + first + "    12.4V    350Lux";
    QTest::newRow("MURO") << device("MURO", address) << "MURO" + first + "    ";
    QTest::newRow("Q9") << device("Q9", address) << "Q9" + first + "    12.4V  ";
    QTest::newRow("TILO") << device("TILO", address) << "TILO" + first + "    ";

    // An IPv4-mapped IPv6 host is expected to print as the plain address. An empty firmware
    // version prints "--", and the long system version is cut to its first eight characters,
    // "5.2.1-rc".
    UpdateInfo bare = device("PANOLA2", "::ffff:" + address);
    bare.firmwareVer.clear();
    bare.systemVer = QStringLiteral("5.2.1-rc3-build77");
    QTest::newRow("no firmware, long system, mapped address")
        << bare << "PANOLA2  SN-0042  3.6.0\n  FW  --    OS  5.2.1-rc\n  IP  " + address + "    12.4V    350Lux";
    UpdateInfo wide = device("MURO", address);
    // The system version ends with a multi-byte character at the cut point; the expected text
    // keeps that character whole rather than splitting it.
    wide.systemVer = QStringLiteral("1.2.3.4") + QString::fromUtf8("\xF0\x9F\x9A\xA2") + QStringLiteral("x");
    QTest::newRow("no half character") << wide
                                       << "MURO  SN-0042  3.6.0\n  FW  2.14a    OS  1.2.3.4" + QString::fromUtf8("\xF0\x9F\x9A\xA2")
                                              + "\n  IP  " + address + "    ";
}

void tst_DeviceUpdateWidget::deviceText()
{
    QFETCH(UpdateInfo, info);
    QFETCH(QString, text);
    DeviceUpdateWidget row;
    row.setDevice(info);
    // The whole row text lives on the `QCheckBox` named "checkBox", so comparing that one string
    // covers every field.
    QCOMPARE(row.findChild<QCheckBox *>(QStringLiteral("checkBox"))->text(), text);
}

void tst_DeviceUpdateWidget::tickAndSerial()
{
    DeviceUpdateWidget row;
    // The spy is made before the first `setDevice`, so a tick set by the report itself is counted.
    QSignalSpy toggled(&row, &DeviceUpdateWidget::toggle);
    UpdateInfo info = device("PANOLA2", QString::fromLatin1(TestAddress::DeviceUpdatePeerA));
    info.updateNeeded = true;
    row.setDevice(info);
    QVERIFY(row.isChecked());
    QCOMPARE(toggled.count(), 1);

    // A later report never changes the tick; one of another serial changes nothing.
    info.updateNeeded = false;
    info.applicationVer = QStringLiteral("3.6.1");
    row.setDevice(info);
    QVERIFY(row.isChecked());
    QVERIFY(row.findChild<QCheckBox *>()->text().contains(QStringLiteral("3.6.1")));
    // Same report apart from serial and version: a row stays bound to the serial it first got and
    // ignores others.
    UpdateInfo other = info;
    other.serial = QStringLiteral("SN-9999");
    other.applicationVer = QStringLiteral("9.9.9");
    row.setDevice(other);
    QCOMPARE(row.serial(), QStringLiteral("SN-0042"));
    QVERIFY(!row.findChild<QCheckBox *>()->text().contains(QStringLiteral("SN-9999")));

    // A user click unticks the row and emits `toggle` a second time.
    row.findChild<QCheckBox *>()->click();
    QVERIFY(!row.isChecked());
    QCOMPARE(toggled.count(), 2);
}

void tst_DeviceUpdateWidget::archiveRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("checked"); // read whole: taken part, ended at once
    QByteArray broken = UpdateCloud::makeArchive(1200000);
    // Flips one bit eight bytes from the end. This file is read whole before being refused, unlike
    // the other rows.
    broken[broken.size() - 8] = char(broken[broken.size() - 8] ^ 1);
    QTest::newRow("missing") << "missing.tar.gz" << QByteArray() << false;
    QTest::newRow("short") << "short.tar.gz" << UpdateCloud::makeArchive(1000000) << false;
    QTest::newRow("broken") << "broken.tar.gz" << broken << true;
    QTest::newRow("folder") << QString() << QByteArray() << false;
    QTest::newRow("link") << "link.tar.gz" << QByteArray("link") << false;
}

void tst_DeviceUpdateWidget::archiveRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(bool, checked);
    // An empty name points the path at the folder itself, which is the "folder" case.
    const QString path = name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    // The data text "link" marks the row that makes a symbolic link to a valid archive; it is
    // never written as content.
    if (data == "link") {
        const QString target = m_dir.filePath(QStringLiteral("target.tar.gz"));
        QVERIFY(writeAll(target, UpdateCloud::makeArchive(1200000)));
        // `QFile::link` does not replace an existing file, and `m_dir` outlives the rows.
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
    } else if (!data.isEmpty()) {
        QVERIFY(writeAll(path, data));
    }
    DeviceUpdateWidget row;
    UpdateInfo info = device("PANOLA2", QString::fromLatin1(TestAddress::DeviceUpdatePeerA));
    info.updateNeeded = true;
    row.setDevice(info);
    row.setImage(path);
    QSignalSpy started(&row, &DeviceUpdateWidget::updateStarted);
    QSignalSpy complete(&row, &DeviceUpdateWidget::updateComplete);
    row.startUpdate();
    auto *state = row.findChild<QLabel *>(QStringLiteral("stateLabel"));
    // Waits because the refusal may arrive after `startUpdate` returns; every row, whatever the
    // cause, expects the same "File not found." text.
    QTRY_COMPARE(state->text(), QStringLiteral("File not found."));
    QVERIFY(!row.isBusy());
    QVERIFY(row.findChild<QCheckBox *>()->isEnabled());
    // Only the fully read "broken" archive emits both start and complete, once each; the others
    // are refused before anything starts.
    QCOMPARE(started.count(), checked ? 1 : 0);
    QCOMPARE(complete.count(), checked ? 1 : 0);
    QCOMPARE(row.failure(), QStringLiteral("File not found."));

    // The next start clears it, also when the row is not ticked then.
    row.findChild<QCheckBox *>()->setChecked(false);
    // Starting again on an unticked row must still wipe the old message and failure.
    row.startUpdate();
    QCOMPARE(state->text(), QString());
    QCOMPARE(row.failure(), QString());
}

void tst_DeviceUpdateWidget::progressRange_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("known") << qint64(600000) << qint64(1200000) << 1200000 << 600000;
    // An unknown total of -1 expects maximum 0, the busy bar; the value is then not checked.
    QTest::newRow("unknown") << qint64(600000) << qint64(-1) << 0 << -1;
    const qint64 huge = qint64(std::numeric_limits<int>::max()) * 3;
    // Totals past `int` are scaled down by a right shift of 2: 2147483647 * 3 = 6442450941 gives
    // maximum 1610612735, and half of it, 3221225470, gives value 805306367.
    QTest::newRow("beyond 32 bits") << huge / 2 << huge << int(huge >> 2) << int((huge / 2) >> 2);
}

void tst_DeviceUpdateWidget::progressRange()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    DeviceUpdateWidget row;
    row.updateDataTransferProgress(done, total);
    auto *bar = row.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(bar->maximum() >= 0);
    QCOMPARE(bar->maximum(), maximum);
    if (maximum > 0)
        QCOMPARE(bar->value(), value);
    QVERIFY(bar->isTextVisible());
}

void tst_DeviceUpdateWidget::countdown()
{
    DeviceUpdateWidget row(5, nullptr);
    UpdateInfo info = device("MURO", QString::fromLatin1(TestAddress::DeviceUpdatePeerA));
    row.setDevice(info);
    QSignalSpy complete(&row, &DeviceUpdateWidget::updateComplete);
    auto *bar = row.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVector<int> counts;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { counts << value; });
    // The FTP phase ending switches the row to a 60-step countdown shown on the same bar.
    row.ftpDone();
    QCOMPARE(row.findChild<QLabel *>(QStringLiteral("stateLabel"))->text(), QStringLiteral("Updating..."));
    QCOMPARE(bar->maximum(), 60);
    // Five seconds is the wait limit for all 60 steps and the single `updateComplete`, which
    // carries the serial as its first argument.
    QVERIFY(complete.wait(5000));
    QCOMPARE(complete.constFirst().constFirst().toString(), QStringLiteral("SN-0042"));
    // The last step reaches the maximum of 60, so the bar ends full.
    QCOMPARE(counts.constLast(), 60);
    QCOMPARE(counts.count(), 60); // one step a tick
    QVERIFY(!complete.wait(50)); // once
    // Once the countdown finishes, the tick box is usable again.
    QVERIFY(row.findChild<QCheckBox *>()->isEnabled());
}

MAROVEX_TEST_MAIN(tst_DeviceUpdateWidget)
#include "tst_deviceupdatewidget.moc"
