#include "marovextestmain.h"
#include "commitwidget.h"
#include "racinggeometry.h"
#include "racingfixture.h"
#include "racingpages.h"
#include "startinstrument.h"
#include "startline.h"

#include "value.h"

#include <QPushButton>
#include <QQuickItem>
#include <QtMath>
#include <QtTest>

#include <cmath>
#include <memory>

using nlohmann::json;

namespace {

// The point east and north metres of the origin, on the plane the box
// measures the start area on.
RacingGeometry::Position moved(const RacingGeometry::Position &origin, double east, double north)
{
    const double latitude = origin.latitude + qRadiansToDegrees(north / RacingGeometry::EarthRadius);
    const double longitude = origin.longitude
        + qRadiansToDegrees(east
                            / (RacingGeometry::EarthRadius * std::cos(qDegreesToRadians(origin.latitude))));
    return {latitude, longitude};
}

} // namespace

// The racing page against the simulated box with the boat sailing: the
// user pings the two marks at two places of the boat's track, and the page
// shows the line the box computes from them.
class tst_RacingEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pingedLineShown();
    void zeroLengthLine();

private:
    bool pollFor(int ms);
    void ping(int markType);
    QString shown(int dataId) const { return m_page->cell(dataId)->item()->property("valueStr").toString(); }
    double boatValue(int id)
    {
        return m_box.sim().get<double>(
            [id](ServerBoxSim &box) { return box.boat()->value(id).value.toDouble(); });
    }

    RacingFixture m_box;
    std::unique_ptr<ManualCalibrationClock> m_clock;
    std::unique_ptr<QWidget> m_parent;
    StartInstrument *m_page = nullptr;
};

void tst_RacingEndToEnd::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::RacingEndToEnd));
    registerRacingPages();
}

void tst_RacingEndToEnd::init()
{
    m_box.reset();
    m_box.setStartLineGroup({{"DistanceBowGps", 10.0}});
    m_box.sim().run([](ServerBoxSim &box) {
        box.boat()->setValue(115, 330.0); // the wind from 330
        box.boat()->sail(0.0, QDateTime::currentDateTime());
    });
    m_clock = std::make_unique<ManualCalibrationClock>();
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(1024, 768);
    m_page = new StartInstrument(m_parent.get());
    m_parent->show();
}

void tst_RacingEndToEnd::cleanup()
{
    m_box.closeWindows();
    m_parent.reset();
    m_clock.reset();
}

// Polls for that long, a reply every 200 ms.
bool tst_RacingEndToEnd::pollFor(int ms)
{
    for (int t = 0; t < ms; t += 200) {
        if (!RacingFixture::poll(*m_clock, m_page->client()))
            return false;
    }
    return true;
}

void tst_RacingEndToEnd::ping(int markType)
{
    Startline *header = m_page->header();
    QTest::mouseClick(markType == 1 ? header->portMarkButton() : header->starboardMarkButton(),
                      Qt::LeftButton);
    CommitWidget *window = RacingFixture::window<CommitWidget>();
    QVERIFY(window);
    QTest::mouseClick(window->pingButton(), Qt::LeftButton);
    m_box.settle();
}

void tst_RacingEndToEnd::pingedLineShown()
{
    QVERIFY(pollFor(200));
    ping(1);
    // 100 s on at 3.5 m/s over ground along 45 degrees.
    m_box.sim().run([](ServerBoxSim &box) { box.boat()->sail(100.0, QDateTime::currentDateTime()); });
    QVERIFY(pollFor(200));
    ping(2);
    m_clock->advance(2000); // the marks are read again
    QVERIFY(m_page->header()->portMarkSet() && m_page->header()->starboardMarkSet());

    const json group = m_box.startLineGroup();
    const RacingGeometry::Position port {group["PortMark_lat"].get<double>(),
                                         group["PortMark_lon"].get<double>()};
    const RacingGeometry::Position starboard {group["StarboardMark_lat"].get<double>(),
                                              group["StarboardMark_lon"].get<double>()};
    const RacingGeometry::Offset line = RacingGeometry::offset(port, starboard);
    QVERIFY(std::abs(std::hypot(line.east, line.north) - 350.0) < 0.5);

    // The boat 100 m behind the line's middle, heading for it at 5 m/s: its
    // bow 90 m from the line, 18 s away.
    const double back = qDegreesToRadians(135.0);
    const RacingGeometry::Position boat
        = moved(port, line.east / 2 + 100.0 * std::sin(back), line.north / 2 + 100.0 * std::cos(back));
    m_box.setBoatValue(119, boat.latitude);
    m_box.setBoatValue(120, boat.longitude);
    m_box.setBoatValue(101, 315.0);
    m_box.setBoatValue(105, 315.0);
    m_box.setBoatValue(104, 5.0);
    QVERIFY(pollFor(400));

    Startline *header = m_page->header();
    QCOMPARE(header->endIndicator(), 1);
    QCOMPARE(header->drawnEnd(), 1);
    QVERIFY(std::abs(header->lineBias() - boatValue(191)) < 1e-9);
    QVERIFY(std::abs(header->lineBias() - 15.0) < 0.2);
    QVERIFY(std::abs(header->referenceDirection() - 315.0) < 0.2);
    QVERIFY(std::abs(header->lineAdvantage() - 350.0 * std::sin(qDegreesToRadians(15.0))) < 1.0);
    QCOMPARE(
        header->drawnTilt(),
        std::optional<int>(int(std::tan(qDegreesToRadians(std::abs(header->lineBias()))) * (1022 - 232))));
    QCOMPARE(shown(168), QStringLiteral("90"));
    QCOMPARE(shown(169), QStringLiteral("18"));
    QCOMPARE(shown(191), QString::number(boatValue(191), 'f', 1));

    // Stopped: no time to the line.
    m_box.setBoatValue(104, 0.0);
    QVERIFY(pollFor(200));
    QCOMPARE(shown(169), QStringLiteral(" no data  "));
    QCOMPARE(shown(168), QStringLiteral("90"));
}

void tst_RacingEndToEnd::zeroLengthLine()
{
    QVERIFY(pollFor(200));
    ping(1);
    ping(2);
    QVERIFY(pollFor(200));
    QCOMPARE(m_box.startLineGroup()["PortMark_lat"], m_box.startLineGroup()["StarboardMark_lat"]);
    QCOMPARE(m_page->header()->endIndicator(), 2);
    // Nor any bias, advantage or distance, also after a while.
    QVERIFY(pollFor(3200));
    QCOMPARE(m_page->header()->drawnTilt(), std::nullopt);
    QCOMPARE(m_page->header()->drawnEnd(), 2);
    QCOMPARE(shown(191), QStringLiteral(" no data  "));
    QCOMPARE(shown(192), QStringLiteral(" no data  "));
    QCOMPARE(shown(168), QStringLiteral(" no data  "));
}

MAROVEX_TEST_MAIN(tst_RacingEndToEnd)
#include "tst_racingendtoend.moc"
