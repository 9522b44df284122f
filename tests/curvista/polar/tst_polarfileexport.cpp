/*
 * Tests for writing a PolarInterpolator out as Seatrack and Expedition text polars, and for the
 * export dialog around those writers. The helper polar builds a smooth, synthetic grid of points;
 * the tests compare line counts, lines rebuilt from getValue and optimalVmg, refusals that leave
 * an earlier file untouched, and a Seatrack file read back by readTextPolarFile. Dialog tests
 * queue answers in a ModalScript, which answers the file dialog and message boxes in turn and
 * records each box shown, so exportPolarFile runs without a user.
 */
#include "exportpolardialog.h"
#include "modalscript.h"
#include "polarexport.h"
#include "polarinterpolator.h"
#include "polartestfile.h"
#include "textpolarimport.h"

#include <QSettings>
#include <QtTest>

#include <cmath>
#include <memory>

// Each private slot is a test; the _data slots give rows for their namesakes.
class tst_PolarFileExport : public QObject
{
    Q_OBJECT
private slots:
    void grids_data();
    void grids();
    void seatrackLines();
    void expeditionLines();
    void expeditionRowOrder();
    void refusedKeepTheFile_data();
    void refusedKeepTheFile();
    void seatrackImportedAgain();
    void dialogNames_data();
    void dialogNames();
    void dialogAsksBeforeReplacingTheExtendedName_data();
    void dialogAsksBeforeReplacingTheExtendedName();
    void dialogRefusesAtOnce();
};

namespace {

const double pi = 3.141592653589793;

// A smooth polar with points at 2, 4, ... kn up to maxTws (and at maxTws)
// and every 10 degrees from 20 to 180; maxTws 0 gives no points.
std::unique_ptr<PolarInterpolator> polar(double maxTws, bool fit = true)
{
    auto interpolator = std::make_unique<PolarInterpolator>();
    PointMap points;
    QVector<double> speeds;
    for (double tws = 2; tws <= maxTws; tws += 2)
        speeds << tws;
    // maxTws is added when the steps of 2 miss it: 1.8 gives just 1.8, and 21.9 / 1.1 (about
    // 19.91) gives 2 to 18 plus 19.91.
    if (maxTws > 0 && (speeds.isEmpty() || speeds.last() != maxTws))
        speeds << maxTws;
    for (double tws : speeds) {
        for (int twa = 20; twa <= 180; twa += 10)
            points.insert(tws, twa, (1.0 - std::exp(-tws / 6.0)) * (4.0 + 4.0 * std::sin(twa * pi / 180.0)));
    }
    interpolator->setPoints(points);
    if (fit)
        interpolator->interpolate();
    return interpolator;
}

QList<QByteArray> linesOf(const QByteArray &text)
{
    // A final newline leaves an empty last piece, which is dropped; lines keep their '\r'.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray number(double value)
{
    // Two decimals, the precision the exported values are compared at.
    return QByteArray::number(value, 'f', 2);
}

} // namespace

void tst_PolarFileExport::grids_data()
{
    QTest::addColumn<double>("maxTws");
    // N, the number of wind speeds in the exported grid: even knots from 2 up to maxX, so 22 gives
    // 2 to 22 (11), 21.9 gives 2 to 20 (10), and 2.2 gives only 2.
    QTest::addColumn<int>("speeds"); // N
    QTest::newRow("20 kn: maxX 22") << 20.0 << 11;
    QTest::newRow("maxX 21.9") << 21.9 / 1.1 << 10;
    QTest::newRow("maxX 2.2") << 2.0 << 1;
}

void tst_PolarFileExport::grids()
{
    QFETCH(double, maxTws);
    QFETCH(int, speeds);
    const auto interpolator = polar(maxTws);
    QCOMPARE(interpolator->status(), 0);
    QTemporaryDir dir;
    QString error;
    // Both writers return the number of points written, 17 angles (20 to 180 by 10) times N
    // speeds.
    QCOMPARE(writeSeatrackPolar(interpolator.get(), dir.filePath("s.Pol"), &error), 17 * speeds);
    QCOMPARE(writeExpeditionPolar(interpolator.get(), dir.filePath("e.txt"), &error), 17 * speeds);
    const QList<QByteArray> seatrack = linesOf(fileBytes(dir.filePath("s.Pol")));
    // Two count lines, N speeds, 17 angles, 17N speed values and 6N VMG values; for N = 11 that is
    // 2 + 11 + 17 + 187 + 66 = 283.
    QCOMPARE(seatrack.size(), 2 + speeds + 17 + 17 * speeds + 6 * speeds);
    QCOMPARE(seatrack.at(1), QByteArray::number(speeds) + '\r');
    QCOMPARE(seatrack.at(1 + speeds), QByteArray::number(2 * speeds) + '\r');
    // One header line plus one row per wind speed.
    QCOMPARE(linesOf(fileBytes(dir.filePath("e.txt"))).size(), 1 + speeds);
}

void tst_PolarFileExport::seatrackLines()
{
    const auto interpolator = polar(20);
    QTemporaryDir dir;
    QVERIFY(writeSeatrackPolar(interpolator.get(), dir.filePath("s.Pol")) > 0);
    const QByteArray text = fileBytes(dir.filePath("s.Pol"));
    // The same count of "\r\n" and '\n' means every line ends in CRLF; 283 matches the formula in
    // grids.
    QCOMPARE(text.count("\r\n"), 283);
    QCOMPARE(text.count('\n'), 283);
    QList<QByteArray> lines = linesOf(text);
    for (QByteArray &line : lines)
        line.chop(1);
    // The angle count comes first, then the speed count.
    QCOMPARE(lines.mid(0, 2), (QList<QByteArray> {"17", "11"}));
    QList<QByteArray> expected;
    for (int tws = 2; tws <= 22; tws += 2)
        expected << QByteArray::number(tws);
    for (int twa = 20; twa <= 180; twa += 10)
        expected << QByteArray::number(twa);
    // Speed values run angle by angle, each with all eleven wind speeds.
    for (int twa = 20; twa <= 180; twa += 10) {
        for (int tws = 2; tws <= 22; tws += 2)
            expected << number(interpolator->getValue(tws, twa));
    }
    // Upwind, then downwind; each gives three blocks of eleven: boat speed, angle in radians, and
    // VMG.
    for (bool upwind : {true, false}) {
        for (int block = 0; block < 3; ++block) {
            for (int tws = 2; tws <= 22; tws += 2) {
                const VmgPoint best = interpolator->optimalVmg(upwind, tws);
                expected << number(block == 0 ? best.boatSpeed : block == 1 ? best.angle / 180.0 * pi : best.vmg);
            }
        }
    }
    QCOMPARE(lines.mid(2), expected);
}

void tst_PolarFileExport::expeditionLines()
{
    const auto interpolator = polar(20);
    QTemporaryDir dir;
    // 187 = 17 angles times 11 speeds; the file has a header and 11 rows, hence 12 CRLFs.
    QCOMPARE(writeExpeditionPolar(interpolator.get(), dir.filePath("e.txt")), 187);
    const QByteArray text = fileBytes(dir.filePath("e.txt"));
    QCOMPARE(text.count("\r\n"), 12);
    QCOMPARE(text.count('\n'), 12);
    const QList<QByteArray> lines = linesOf(text);
    QCOMPARE(lines.first(), QByteArray("!    Twa0    Bsp0    Twa1    Bsp1    Twa2    Bsp2    Twa3    Bsp3    Twa4    "
                                       "Bsp4    Twa5    Bsp5    Twa6    Bsp6    Twa7    Bsp7    Twa8    Bsp8    Twa9    "
                                       "Bsp9\r"));
    for (int row = 1; row < lines.size(); ++row) {
        // Row r holds the wind speed 2r kn.
        const int tws = 2 * row;
        const VmgPoint up = interpolator->optimalVmg(true, tws);
        const VmgPoint down = interpolator->optimalVmg(false, tws);
        // Each row adds the upwind and downwind optimum to the 17 grid angles.
        std::vector<std::pair<double, double>> pairs {{up.angle, up.boatSpeed}, {down.angle, down.boatSpeed}};
        for (int twa = 20; twa <= 180; twa += 10)
            pairs.emplace_back(twa, interpolator->getValue(tws, twa));
        // Pairs sort by angle, then by speed, so an optimum falls between the grid angles around
        // it.
        std::sort(pairs.begin(), pairs.end());
        QByteArray expected = QByteArray::number(tws);
        for (const auto &pair : pairs)
            expected += "    " + number(pair.first) + "    " + number(pair.second);
        QCOMPARE(lines.at(row), expected + '\r');
    }
}

void tst_PolarFileExport::expeditionRowOrder()
{
    // An upwind optimum at exactly 40 degrees gives two pairs at 40, the
    // lower speed first.
    QCOMPARE(expeditionRow(6, {{50, 5.5}, {40, 5.2}, {145.5, 5.0}, {40, 5.1}, {20, 1.0}}),
             QByteArray("6    20.00    1.00    40.00    5.10    40.00    5.20    50.00    5.50    145.50    5.00"));
}

void tst_PolarFileExport::refusedKeepTheFile_data()
{
    QTest::addColumn<double>("maxTws");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("inMissingFolder");
    QTest::addColumn<QString>("error");
    // An empty error means any message is accepted, as the missing-folder row gives.
    QTest::newRow("no points") << 0.0 << true << false
                               << "The polar is not ready: it has no points or could not be fitted.";
    QTest::newRow("not fitted") << 20.0 << false << false
                                << "The polar is not ready: it has no points or could not be fitted.";
    // maxTws 1.8 leaves the single wind speed 1.8 kn, below the 2 kn that the export needs.
    QTest::newRow("maxX below 2") << 1.8 << true << false << "The polar does not reach a wind speed of 2 kn.";
    QTest::newRow("folder missing") << 20.0 << true << true << "";
}

void tst_PolarFileExport::refusedKeepTheFile()
{
    QFETCH(double, maxTws);
    QFETCH(bool, fit);
    QFETCH(bool, inMissingFolder);
    QFETCH(QString, error);
    const auto interpolator = polar(maxTws, fit);
    QTemporaryDir dir;
    const QString path = dir.filePath(inMissingFolder ? "missing/polar.Pol" : "polar.Pol");
    // An earlier export sits at the path only when its folder exists, so a refusal must keep it.
    if (!inMissingFolder)
        writeFile(path, "an earlier export\r\n");
    QString actual;
    QCOMPARE(writeSeatrackPolar(interpolator.get(), path, &actual), 0);
    if (!error.isEmpty())
        QCOMPARE(actual, error);
    else
        QVERIFY(!actual.isEmpty());
    // The Expedition writer refuses the same polars and also returns 0.
    QCOMPARE(writeExpeditionPolar(interpolator.get(), path), 0);
    QCOMPARE(fileBytes(path), inMissingFolder ? QByteArray() : QByteArray("an earlier export\r\n"));
    // Hidden files and folders are listed too, so no temporary or extra file may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             inMissingFolder ? QStringList() : QStringList {"polar.Pol"});
}

void tst_PolarFileExport::seatrackImportedAgain()
{
    const auto interpolator = polar(20);
    QTemporaryDir dir;
    QVERIFY(writeSeatrackPolar(interpolator.get(), dir.filePath("s.Pol")) > 0);
    // The exported file must be recognised by its layout and give back all 17 * 11 grid points.
    const TextPolarReading reading = readTextPolarFile(dir.filePath("s.Pol"));
    QCOMPARE(reading.layout, QString("Seatrack polar"));
    QCOMPARE(reading.points.size(), 17 * 11);
    for (const PolarPoint &point : reading.points) {
        QVERIFY(int(point.tws) % 2 == 0 && point.tws >= 2 && point.tws <= 22);
        QVERIFY(int(point.twa) % 10 == 0 && point.twa >= 20 && point.twa <= 180);
        // The file holds two decimals, so speeds are compared at that precision.
        QCOMPARE(number(point.boatspeed), number(interpolator->getValue(point.tws, point.twa)));
    }
}

void tst_PolarFileExport::dialogNames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The rows show ".Pol" added to a bare name and to polar.POL, while x.Pol.bak is kept; for
    // Expedition, ".txt" is added only when missing.
    QTest::newRow("Seatrack, no extension") << 0 << "polar" << "polar.Pol";
    QTest::newRow("Seatrack, other case") << 0 << "polar.POL" << "polar.POL.Pol";
    QTest::newRow("Seatrack, extension inside") << 0 << "x.Pol.bak" << "x.Pol.bak";
    QTest::newRow("Expedition, no extension") << 1 << "polar" << "polar.txt";
    QTest::newRow("Expedition, with extension") << 1 << "polar.txt" << "polar.txt";
}

void tst_PolarFileExport::dialogNames()
{
    QFETCH(int, format);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    const auto interpolator = polar(20);
    QTemporaryDir dir;
    const QString title = format == 0 ? "Seatrack Polar" : "Expedition Polar";
    ModalScript script;
    // The script answers the file dialog with the chosen name, then presses Ok on the completion
    // box.
    script.then(ModalScript::file(dir.filePath(chosen))).then(ModalScript::button(QMessageBox::Ok));
    exportPolarFile(interpolator.get(), format, title, format == 0 ? "*.Pol" : "*.txt", nullptr);
    // Every queued answer was used and nothing unscripted appeared.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    // Exactly the expected name is written, and nothing else.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {written});
    // The file dialog does not count as a box; only the completion message does.
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first().title, title + " Export");
    QCOMPARE(script.boxes.first().icon, QMessageBox::Information);
    QCOMPARE(script.boxes.first().text, QString("Export completed.\n187 polar points have been written."));
    // The export remembers the chosen folder under this settings key.
    QVERIFY(QSettings().contains("Dialogs/export"));
}

void tst_PolarFileExport::dialogAsksBeforeReplacingTheExtendedName_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_PolarFileExport::dialogAsksBeforeReplacingTheExtendedName()
{
    QFETCH(bool, replace);
    const auto interpolator = polar(20);
    QTemporaryDir dir;
    writeFile(dir.filePath("polar.Pol"), "kept");
    ModalScript script;
    // Choosing "polar" extends it to polar.Pol, which exists, so a Yes/No box asks before
    // replacing it.
    script.then(ModalScript::file(dir.filePath("polar")))
        .then(ModalScript::button(replace ? QMessageBox::Yes : QMessageBox::No));
    // Replacing it writes the file and then shows the completion box, which needs its own Ok.
    if (replace)
        script.then(ModalScript::button(QMessageBox::Ok));
    exportPolarFile(interpolator.get(), 0, "Seatrack Polar", "*.Pol", nullptr);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.unexpected, QStringList());
    QCOMPARE(script.boxes.first().text, QString("polar.Pol already exists.\nDo you want to replace it?"));
    // No is the default button, so the file is kept unless the user agrees.
    QCOMPARE(script.boxes.first().defaultButton, QMessageBox::No);
    QCOMPARE(fileBytes(dir.filePath("polar.Pol")) == "kept", !replace);
    QCOMPARE(script.boxes.size(), replace ? 2 : 1);
}

void tst_PolarFileExport::dialogRefusesAtOnce()
{
    // A polar with no points, so the export refuses before it ever opens a file dialog.
    const auto interpolator = polar(0);
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    exportPolarFile(interpolator.get(), 1, "Expedition Polar", "*.txt", nullptr);
    QCOMPARE(script.unexpected, QStringList());
    // The only box is the failure warning, which ends with the writer's own error text.
    QCOMPARE(script.boxes.size(), 1); // no file dialog
    QCOMPARE(script.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(script.boxes.first().title, QString("Expedition Polar Export"));
    QCOMPARE(script.boxes.first().text, QString("Export failed.\nNo polar points have been written.\n"
                                                "The polar is not ready: it has no points or could not be fitted."));
}

QTEST_MAIN(tst_PolarFileExport)
#include "tst_polarfileexport.moc"
