/*
 * Tests the update archive check three ways: bytes in memory, the same bytes as a file on disk,
 * and a GzipStreamCheck fed in random pieces. Every row must get the same verdict and the same
 * reason from each of the three. The rows come from UpdateCloud::makeArchive, a real zlib deflate,
 * and copies that have one byte flipped, are cut short or have bytes added at the end. Other slots
 * check that links, folders and missing paths are refused, and that a cancel flag already set
 * stops the file check. Files go in a temporary folder that lasts for the whole run.
 */
#include "firmwarearchive.h"
#include "updatecloud.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

// A gzip member of data compressed for real (deflate, level 6).
QByteArray gzipped(const QByteArray &data)
{
    z_stream stream {};
    // 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of its own zlib wrapper.
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the largest output this input can give, so a single Z_FINISH call finishes
    // the stream and out never needs to grow.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Text of sixteen letters: it packs to about half.
QByteArray letters(int size)
{
    QByteArray text(size, Qt::Uninitialized);
    // The fixed seed 7 makes the text, and so the compressed row, the same on every run.
    QRandomGenerator generator(7);
    for (char &c : text)
        c = char('a' + generator.bounded(16));
    return text;
}

QByteArray flipped(QByteArray data, int at)
{
    // A negative index counts from the end: -8 on n bytes gives n - 8. In a gzip trailer the last
    // eight bytes are CRC-32 and then length, so -8 hits the CRC and -2 hits the length.
    if (at < 0)
        at += data.size();
    // XOR with 0x5a changes four bits, so the byte always differs from what it was.
    data[at] = char(data[at] ^ 0x5a);
    return data;
}

} // namespace

// The whole-stream check of update archives: every member decoded, CRC-32 and
// length compared, nothing after the last member, more than 1,000,000 bytes.
class tst_FirmwareArchive : public QObject
{
    Q_OBJECT
private slots:
    void archives_data();
    void archives();
    void notRegularFiles();
    void cancelled();

private:
    // Holds the files written by all slots and is removed with its contents when the test object
    // goes.
    QTemporaryDir m_dir;
};

void tst_FirmwareArchive::archives_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("reason");
    const QByteArray archive = UpdateCloud::makeArchive(1200000);
    const QByteArray half = UpdateCloud::makeArchive(600000, 2);
    QTest::newRow("stored blocks") << archive << true << QString();
    QTest::newRow("compressed") << gzipped(letters(2600000)) << true << QString();
    QTest::newRow("two members") << half + UpdateCloud::makeArchive(600000, 3) << true << QString();
    QTest::newRow("1000001 bytes") << UpdateCloud::makeArchive(1000001) << true << QString();
    // The size must be more than 1000000: the 1000001-byte row passes and this one fails.
    QTest::newRow("1000000 bytes") << UpdateCloud::makeArchive(1000000) << false
                                   << "1000000 bytes, too small for an update archive";
    QTest::newRow("bad CRC") << flipped(archive, -8) << false << "incorrect data check";
    QTest::newRow("data changed") << flipped(archive, 500000) << false << "incorrect data check";
    QTest::newRow("bad length") << flipped(archive, -2) << false << "incorrect length check";
    QTest::newRow("truncated") << archive.left(archive.size() - 100) << false << "ends inside member 1";
    QTest::newRow("second member truncated") << half + UpdateCloud::makeArchive(600000, 3).left(590000) << false
                                             << "ends inside member 2";
    QTest::newRow("trailing bytes") << archive + "junk" << false << "no gzip member follow member 1";
    QTest::newRow("trailing zeros") << archive + QByteArray(512, '\0') << false << "no gzip member follow member 1";
    QTest::newRow("HTML") << QByteArray("<html><body>Maintenance</body></html>").leftJustified(1200000, ' ') << false
                          << "member 1 at byte 0 is broken";
    // qCompress puts a 4-byte length before a zlib stream, so no gzip header is found at byte 0.
    QTest::newRow("zlib stream") << qCompress(letters(2600000)) << false << "member 1 at byte 0 is broken";
}

void tst_FirmwareArchive::archives()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, good);
    QFETCH(QString, reason);

    QString inMemory;
    // Good rows expect an empty reason, which any text contains, so here they check only the
    // verdict. The equality checks that follow still need the texts to match.
    QCOMPARE(verifyFirmwareArchive(data, &inMemory), good);
    QVERIFY2(inMemory.contains(reason), qPrintable(inMemory));

    const QString path = m_dir.filePath(QStringLiteral("archive.tar.gz"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
    file.close();
    QString onDisk;
    QCOMPARE(verifyFirmwareArchive(path, &onDisk), good);
    QCOMPARE(onDisk, inMemory);
    // The plain gzip check at the same least size names no update archive.
    QString plain;
    // The plain check gives the same text without the archive wording.
    QCOMPARE(verifyGzipFile(path, minimumFirmwareArchiveSize, &plain), good);
    QCOMPARE(plain, QString(inMemory).remove(QStringLiteral(" for an update archive")));

    // Pieces of any size come to the same verdict (the file is read in 1 MB).
    if (data.size() > minimumFirmwareArchiveSize) {
        QRandomGenerator generator(11);
        GzipStreamCheck check;
        for (int at = 0; at < data.size();) {
            // Pieces are 1 to 70000 bytes from seed 11, and qMin cuts the last piece to the bytes
            // that are left.
            const int piece = qMin(data.size() - at, 1 + int(generator.bounded(70000)));
            check.feed(data.constData() + at, piece);
            at += piece;
        }
        QCOMPARE(check.finish(), good);
        QCOMPARE(check.error(), inMemory);
    }
}

void tst_FirmwareArchive::notRegularFiles()
{
    const QString archive = m_dir.filePath(QStringLiteral("good.tar.gz"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(UpdateCloud::makeArchive(1200000));
    file.close();
    QVERIFY(verifyFirmwareArchive(archive));

    const QString link = m_dir.filePath(QStringLiteral("link.tar.gz"));
    // The link points to a good archive and is still refused, so the check does not follow links.
    QVERIFY(QFile::link(archive, link));
    QString reason;
    QVERIFY(!verifyFirmwareArchive(link, &reason));
    QCOMPARE(reason, QStringLiteral("not a regular file"));
    QVERIFY(!verifyFirmwareArchive(m_dir.path(), &reason));
    QCOMPARE(reason, QStringLiteral("not a regular file"));
    QVERIFY(!verifyFirmwareArchive(m_dir.filePath(QStringLiteral("missing.tar.gz")), &reason));
    QCOMPARE(reason, QStringLiteral("not a regular file"));
}

void tst_FirmwareArchive::cancelled()
{
    const QString archive = m_dir.filePath(QStringLiteral("cancelled.tar.gz"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(UpdateCloud::makeArchive(3000000));
    file.close();
    // The flag is set before the call, so the check gives up on this 3,000,000-byte file with the
    // cancel reason and does not judge it.
    const std::atomic_bool cancel {true};
    QString reason;
    QVERIFY(!verifyFirmwareArchive(archive, &reason, &cancel));
    QCOMPARE(reason, QStringLiteral("check cancelled"));
}

// Runs the slots under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(tst_FirmwareArchive)
#include "tst_firmwarearchive.moc"
