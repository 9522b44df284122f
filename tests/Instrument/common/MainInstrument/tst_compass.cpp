/*
 * Tests the Compass element against a live simulator and through its QML face: a test feeds
 * replies to the compass's own request, or lets the simulator answer, then reads the face's
 * properties and child items. Each test builds one compass through makeCompass, which places it on
 * the suite's host at 300 by 300, and the compass talks through a fresh smallDataClient per test;
 * cleanup drops both. The heading unwrap state is static and the element uses it too, so init
 * resets it before each test. The static helpers for the compass point name and the heading number
 * text are checked directly without an element. The last test grabs a rendered image and counts
 * needle-coloured pixels along bearings from the centre.
 */
#include "background.h"
#include "boatstate.h"
#include "compass.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

namespace {

// The needle colour of the modern day style: orange, well apart from the
// card's white, its dark marks and its red north.
bool isModernNeedle(const QColor &c)
{
    return c.red() > 170 && c.green() > 45 && c.green() < 130 && c.blue() < 80;
}

} // namespace

// LiveElementSuite gets this suite's own test host address; m_client, m_host, m_sim,
// startServerAndRoot and poll used below are not declared here and come from it.
class tst_Compass : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_Compass()
        : LiveElementSuite(TestAddress::host(TestAddress::Compass))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configure_data();
    void configure();
    void compassPointNames_data();
    void compassPointNames();
    void numberText_data();
    void numberText();
    void unwrap_data();
    void unwrap();
    void centreText_data();
    void centreText();
    void liveHeading();
    void ignoresOtherRepliesAndHiddenItem();
    void turnBar_data();
    void turnBar();
    void narrowTurnBar();
    void needleDirection_data();
    void needleDirection();

private:
    // Placing can fail, and the null return then makes the caller's QVERIFY fail the test;
    // m_compass keeps ownership either way, and the mode defaults to Night.
    Compass *makeCompass(const QVariantMap &config, int mode = Night);
    void feed(const QVariant &value, int status = 1);
    // Every property check below reads this QQuickItem.
    QQuickItem *face() const { return m_compass->item(); }

    std::unique_ptr<Compass> m_compass;
};

void tst_Compass::initTestCase()
{
    startServerAndRoot();
}

void tst_Compass::init()
{
    // Without this reset the continuous heading left by the previous test would shift the "hdg"
    // values that unwrap and the other tests expect.
    Compass::resetHeadingUnwrap();
    // A new client per test means valueRequests starts empty, which configure relies on.
    m_client = std::make_unique<smallDataClient>();
}

void tst_Compass::cleanup()
{
    // The compass goes first because it was built with a raw pointer to the client.
    m_compass.reset();
    m_client.reset();
}

Compass *tst_Compass::makeCompass(const QVariantMap &config, int mode)
{
    m_compass = std::make_unique<Compass>(m_client.get());
    return m_host->place(*m_compass, config, QSize(300, 300), mode) ? m_compass.get() : nullptr;
}

// One reply for the compass's own request, as the channel hands it on.
void tst_Compass::feed(const QVariant &value, int status)
{
    // The Response carries the compass's own request, so data id, unit and flag all match;
    // ignoresOtherRepliesAndHiddenItem shows that a mismatch in any of them is dropped.
    emit m_client->ServerValue(Response {m_compass->request(), status, value});
}

void tst_Compass::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("dataId");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("needleStatic");
    QTest::addColumn<QString>("resolution");

    // With no settings the compass asks for data id 101 in unit 3, with flag 1.
    QTest::newRow("defaults") << QVariantMap() << true << 101 << 3 << "" << false << "";
    // ValueID takes effect only when overwrite_hdg is true, and the request then uses unit 0
    // instead of 3.
    QTest::newRow("other value") << settings({{"overwrite_hdg", true}, {"ValueID", 236}}) << true << 236 << 0
                                 << "" << false << "";
    QTest::newRow("negative id keeps the heading")
        << settings({{"overwrite_hdg", true}, {"ValueID", -1}}) << true << 101 << 3 << "" << false << "";
    QTest::newRow("id only counts with the switch")
        << settings({{"ValueID", 236}}) << true << 101 << 3 << "" << false << "";
    // An id of 40000 is refused with a warning and no request is sent, yet the mode from the same
    // settings still reaches the face.
    QTest::newRow("id above range") << settings(
        {{"overwrite_hdg", true}, {"ValueID", 40000}, {"Mode", "pirates"}})
                                    << false << 0 << 0 << "pirates" << false << "";
    QTest::newRow("styles") << settings({{"Mode", "pirates"}, {"Needle", "static"}, {"turnBarRes", "FULL"}})
                            << true << 101 << 3 << "pirates" << true << "FULL";
    QTest::newRow("dynamic needle") << settings({{"Mode", "modern"}, {"Needle", "dynamic"}}) << true << 101
                                    << 3 << "modern" << false << "";
}

void tst_Compass::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(bool, requested);
    QFETCH(int, dataId);
    QFETCH(int, unit);
    QFETCH(QString, mode);
    QFETCH(bool, needleStatic);
    QFETCH(QString, resolution);

    // Only the row with the refused id expects the DataID warning.
    if (!requested)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    QVERIFY(makeCompass(config));
    // hasRequest and the client's recorded requests must agree: exactly one request when asked
    // for, none otherwise.
    QCOMPARE(m_compass->hasRequest(), requested);
    if (requested)
        QCOMPARE(m_client->valueRequests(), QVector<ValueRequest> {ValueRequest(dataId, unit, 1)});
    else
        QVERIFY(m_client->valueRequests().isEmpty());
    // The face properties are set before the id is checked.
    QCOMPARE(face()->property("mode").toString(), mode);
    QCOMPARE(face()->property("needle_Static").toBool(), needleStatic);
    QCOMPARE(face()->property("turnBarRes").toString(), resolution);
    // No row sets Text_HDG or turnBarOn, so both stay false throughout.
    QCOMPARE(face()->property("text_HDG").toBool(), false);
    QCOMPARE(face()->property("turnBarOn").toBool(), false);
}

void tst_Compass::compassPointNames_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<QString>("name");

    // Names cover (0, 360] in 16 points of 22.5 degrees; a heading on a sector edge such as 11.25
    // or 33.75 still belongs to the point below it, while 0, negatives and anything above 360 get
    // no name.
    QTest::newRow("0 has no name") << 0.0 << "";
    QTest::newRow("just above 0") << 0.01 << "N";
    QTest::newRow("11.25") << 11.25 << "N";
    QTest::newRow("11.26") << 11.26 << "NNE";
    QTest::newRow("23") << 23.0 << "NNE";
    QTest::newRow("33.75") << 33.75 << "NNE";
    QTest::newRow("90") << 90.0 << "E";
    QTest::newRow("180") << 180.0 << "S";
    QTest::newRow("191.25") << 191.25 << "S";
    QTest::newRow("191.26") << 191.26 << "SSW";
    QTest::newRow("270") << 270.0 << "W";
    QTest::newRow("348.75") << 348.75 << "NNW";
    // 348.76 is past the NNW sector and wraps to N, as 360 itself does.
    QTest::newRow("348.76") << 348.76 << "N";
    QTest::newRow("360") << 360.0 << "N";
    QTest::newRow("above 360") << 360.5 << "";
    QTest::newRow("negative") << -5.0 << "";
}

void tst_Compass::compassPointNames()
{
    QFETCH(double, heading);
    QFETCH(QString, name);
    QCOMPARE(Compass::compassPointName(heading), name);
}

void tst_Compass::numberText_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<QString>("text");

    // The heading is rounded to a whole number and padded to three digits; 359.6 gives 360, not
    // 000, since no folding happens here.
    QTest::newRow("7.4") << 7.4 << "007";
    QTest::newRow("45") << 45.0 << "045";
    QTest::newRow("0") << 0.0 << "000";
    QTest::newRow("359.6 rounds up") << 359.6 << "360";
    QTest::newRow("longer stays") << 1234.0 << "1234";
    // The padding goes after the sign; a rounded negative zero is zero.
    QTest::newRow("-5") << -5.0 << "-005";
    QTest::newRow("-18") << -18.0 << "-018";
    QTest::newRow("-0.4") << -0.4 << "000";
}

void tst_Compass::numberText()
{
    QFETCH(double, heading);
    QFETCH(QString, text);
    QCOMPARE(Compass::headingNumberText(heading), text);
}

void tst_Compass::unwrap_data()
{
    QTest::addColumn<QVector<double>>("headings");
    QTest::addColumn<QVector<double>>("continuous");

    // 350 then 10 gives 370, and going back to 345 drops the offset again.
    QTest::newRow("across north and back")
        << QVector<double> {200, 350, 10, 345} << QVector<double> {200, 350, 370, 345};
    // From the start state a first heading of 355 is stored as -5, not 355.
    QTest::newRow("first heading 355 from the start state") << QVector<double> {355} << QVector<double> {-5};
    // Two crossings of north add 360 each: 10 is stored as 370 and the final 5 as 725.
    QTest::newRow("twice round to starboard")
        << QVector<double> {300, 350, 10, 180, 350, 5} << QVector<double> {300, 350, 370, 540, 710, 725};
    QTest::newRow("to port") << QVector<double> {30, 10, 350, 300} << QVector<double> {30, 10, -10, -60};
    // A 200-degree jump from 100 to 300 is kept as 300, whereas AngleUnwrapper in the chart helper
    // rows turns any step over 180 into a turn.
    QTest::newRow("a jump not near north") << QVector<double> {100, 300} << QVector<double> {100, 300};
}

void tst_Compass::unwrap()
{
    QFETCH(QVector<double>, headings);
    QFETCH(QVector<double>, continuous);

    // Through the element, so that "hdg" shows what the card and the turn bar get.
    QVERIFY(makeCompass(QVariantMap()));
    QVector<double> seen;
    for (double heading : headings) {
        feed(heading);
        // "hdg" is read after each feed, so the list records every continuous value, not only the
        // last.
        seen << face()->property("hdg").toDouble();
    }
    QCOMPARE(seen, continuous);

    // The state is shared by every compass: a second one carries on.
    QCOMPARE(Compass::unwrapHeading(headings.last()), continuous.last());
    Compass::resetHeadingUnwrap();
    // After the reset 355 again gives -5, as from the start state.
    QCOMPARE(Compass::unwrapHeading(355), -5.0);
}

void tst_Compass::centreText_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QVariant>("heading");
    QTest::addColumn<QString>("text");

    // The text is the point name, a space, then the three-digit number; the number shows when
    // Text_HDG is set or when neither switch is set, and only the name switch alone drops it.
    QTest::newRow("name alone") << true << false << QVariant(23.0) << "NNE";
    QTest::newRow("name and number") << true << true << QVariant(23.0) << "NNE 023";
    QTest::newRow("number without the name switch") << false << true << QVariant(23.0) << "023";
    QTest::newRow("no switch shows the number") << false << false << QVariant(23.0) << "023";
    // At 0 there is no name, yet the space stays, giving " 000".
    QTest::newRow("0 has no name") << true << true << QVariant(0.0) << " 000";
    QTest::newRow("integer") << true << true << QVariant(qint64(270)) << "W 270";
    // Text that is no number is read as 0; numeric text is parsed, so "91.2" gives E and 091.
    QTest::newRow("text that is no number") << true << true << QVariant(QStringLiteral("abc")) << " 000";
    QTest::newRow("numeric text") << true << true << QVariant(QStringLiteral("91.2")) << "E 091";
}

void tst_Compass::centreText()
{
    QFETCH(bool, name);
    QFETCH(bool, number);
    QFETCH(QVariant, heading);
    QFETCH(QString, text);

    QVERIFY(makeCompass(settings({{"Text_String", name}, {"Text_HDG", number}})));
    QCOMPARE(face()->property("text_String").toBool(), name);
    QCOMPARE(face()->property("text_HDG").toBool(), number);
    feed(heading);
    QCOMPARE(face()->property("hdg_2d").toString(), text);
}

void tst_Compass::liveHeading()
{
    // Data id 101 carries 57.4 with status 1, id 236 carries 120 with status 0.
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(101, 57.4, 1);
        sim.boat()->setValue(236, 120.0, 0); // no data: shown all the same
    });
    QVERIFY(makeCompass(settings({{"Text_String", true}, {"Text_HDG", true}})));
    poll();
    // 57.4 lies in ENE and rounds to 057, while "hdg" keeps the unrounded value.
    QCOMPARE(face()->property("hdg_2d").toString(), QStringLiteral("ENE 057"));
    QCOMPARE(face()->property("hdg").toDouble(), 57.4);

    m_client->clearValueRequests();
    // Reconfiguring the same compass switches it to id 236; with neither text switch in these
    // settings only the number is shown, as in centreText, and a status of 0 does not hide it.
    m_compass->configure(settings({{"overwrite_hdg", true}, {"ValueID", 236}}), 1.0);
    poll();
    QCOMPARE(face()->property("hdg_2d").toString(), QStringLiteral("120"));
}

void tst_Compass::ignoresOtherRepliesAndHiddenItem()
{
    QVERIFY(makeCompass(QVariantMap()));
    feed(40.0);
    QCOMPARE(face()->property("hdg").toDouble(), 40.0);

    // The same data id in another unit or with another flag is not ours.
    emit m_client->ServerValue(Response {ValueRequest(101, 0, 1), 1, 80.0});
    emit m_client->ServerValue(Response {ValueRequest(101, 3, 0), 1, 80.0});
    QCOMPARE(face()->property("hdg").toDouble(), 40.0);

    // While the item is hidden a matching reply is dropped; only a reply that arrives once it is
    // visible again is shown.
    face()->setVisible(false);
    feed(80.0);
    QCOMPARE(face()->property("hdg").toDouble(), 40.0);
    face()->setVisible(true);
    feed(80.0);
    QCOMPARE(face()->property("hdg").toDouble(), 80.0);
}

void tst_Compass::turnBar_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<double>>("headings");
    QTest::addColumn<int>("position");

    // A bar 402 wide: pitch 20, 20 LEDs, starting at LED 10.
    QTest::newRow("first change only records") << "FULL" << 402 << QVector<double> {100} << 10;
    QTest::newRow("three degrees right") << "FULL" << 402 << QVector<double> {100, 103} << 13;
    // In FULL resolution one degree moves one LED: 103 to 98 is -5, from 13 to 8.
    QTest::newRow("back left") << "FULL" << 402 << QVector<double> {100, 103, 98} << 8;
    // Past the end the position wraps by the LED count: 10 + 12 = 22 becomes 2.
    QTest::newRow("wraps to the start") << "FULL" << 402 << QVector<double> {100, 112} << 2;
    // 100 to 91 brings the bar to LED 1; the further -3 would go below the first LED, and the row
    // expects the last LED, 19.
    QTest::newRow("below the first LED goes to the last")
        << "FULL" << 402 << QVector<double> {100, 91, 88} << 19;
    // ONETENTH counts one LED per tenth of a degree, so 0.3 moves three LEDs to 13.
    QTest::newRow("tenths") << "ONETENTH" << 402 << QVector<double> {100, 100.3} << 13;
    QTest::newRow("empty resolution counts tenths") << "" << 402 << QVector<double> {100, 100.2} << 12;
    // A whole degree is ten tenths: 10 + 10 = 20 wraps to 0.
    QTest::newRow("a degree in tenths") << "" << 402 << QVector<double> {100, 101} << 0;
}

void tst_Compass::turnBar()
{
    QFETCH(QString, resolution);
    QFETCH(int, width);
    QFETCH(QVector<double>, headings);
    QFETCH(int, position);

    QVERIFY(makeCompass(settings({{"turnBarOn", true}, {"turnBarRes", resolution}})));
    // The bar's pitch and LED count follow this width, as the checks just below show.
    m_compass->setGeometry(0, 0, width, 300);
    QQuickItem *bar = face()->findChild<QQuickItem *>(QStringLiteral("turnBar"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->property("pitch").toInt(), 20);
    QCOMPARE(bar->property("ledCount").toInt(), 20);
    QCOMPARE(bar->property("position").toInt(), 10);
    for (double heading : headings)
        feed(heading);
    QCOMPARE(bar->property("position").toInt(), position);
}

void tst_Compass::narrowTurnBar()
{
    QVERIFY(makeCompass(settings({{"turnBarOn", true}, {"turnBarRes", "FULL"}})));
    QQuickItem *bar = face()->findChild<QQuickItem *>(QStringLiteral("turnBar"));
    QVERIFY(bar);
    // Narrower than 20 pixels the LEDs still lie at least a pixel apart.
    m_compass->setGeometry(0, 0, 12, 300);
    QCOMPARE(bar->property("pitch").toInt(), 1);
    QCOMPARE(bar->property("ledCount").toInt(), 10);
    feed(10.0);
    feed(13.0);
    QCOMPARE(bar->property("position").toInt(), 8);
    // With no width at all there is no LED and nothing moves.
    m_compass->setGeometry(0, 0, 2, 300);
    QCOMPARE(bar->property("ledCount").toInt(), 0);
    feed(20.0);
    QVERIFY(bar->property("position").toInt() >= 0);
}

void tst_Compass::needleDirection_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("atTop");
    QTest::addColumn<bool>("atRight");

    // Heading 90: a turning needle points east on the north-up card; a
    // static one stands up while the card turns.
    QTest::newRow("dynamic") << "dynamic" << false << true;
    QTest::newRow("static") << "static" << true << false;
}

void tst_Compass::needleDirection()
{
    QFETCH(QString, needle);
    QFETCH(bool, atTop);
    QFETCH(bool, atRight);

    // A local host instead of the suite's m_host, in Day mode, since isModernNeedle matches the
    // modern day style.
    ElementHost host(QSize(300, 300));
    QVERIFY(host.root());
    m_compass = std::make_unique<Compass>(m_client.get());
    QVERIFY(host.place(*m_compass, settings({{"Mode", "modern"}, {"Needle", needle}}), QSize(300, 300), Day));
    feed(90.0);
    QQuickItem *frame = face()->findChild<QQuickItem *>(QStringLiteral("needleFrame"));
    QQuickItem *card = face()->findChild<QQuickItem *>(QStringLiteral("card"));
    QVERIFY(frame && card);
    // QTRY_COMPARE retries until the rotation matches or its default timeout runs out, so a
    // rotation that moves into place over time still passes.
    QTRY_COMPARE(frame->rotation(), needle == QLatin1String("static") ? 0.0 : 90.0);
    // For heading 90 a static needle leaves the frame at 0 and turns the card by -90; a dynamic
    // one turns the frame by 90 and leaves the card at 0.
    QTRY_COMPARE(card->rotation(), needle == QLatin1String("static") ? -90.0 : 0.0);

    // Grabbed on white so that background pixels fail the orange test.
    const QImage image = host.grab(Qt::white);
    QCOMPARE(image.size(), QSize(300, 300));
    // The bearings are sampled out to 0.43 of 95% of the 300-pixel side, about 122.6 pixels from
    // the centre.
    const double size = 300 * 0.95;
    const QPoint centre(150, 150);
    const auto needlePixels = [&](double angle) {
        return ElementFixture::pixelsOnBearing(image, centre, 0.43 * size, angle, isModernNeedle);
    };
    // More than four needle-coloured pixels on a bearing counts as the needle lying there; south
    // and west must have none at all.
    QCOMPARE(needlePixels(0) > 4, atTop);
    QCOMPARE(needlePixels(90) > 4, atRight);
    QCOMPARE(needlePixels(180), 0);
    QCOMPARE(needlePixels(270), 0);
    // Otherwise the compass would be freed in cleanup, after this local host is destroyed at the
    // end of the function.
    m_compass.reset(); // before the host that holds its item
}

// QTEST_MAIN makes an application object, which the Qt Quick face and the image grab need.
QTEST_MAIN(tst_Compass)
#include "tst_compass.moc"
