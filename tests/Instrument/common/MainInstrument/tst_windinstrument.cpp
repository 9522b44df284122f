/*
 * Tests the wind instrument element: which value requests it adds to its data client, which
 * display options and face parts its settings switch on, and how reply values are rounded, stored
 * in its WindData and shown as text. Most tests inject replies by emitting the client's
 * dataReceived signal through reply(). liveReply fetches real values from the simulator that
 * LiveElementSuite starts. init creates a fresh client before each test, and cleanup destroys the
 * element before that client, because each WindInstrument is built on the client. makeWind returns
 * nullptr unless placing also created the WindData, so tests that use wind() must check it first.
 */
#include "background.h"
#include "boatstate.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "winddata.h"
#include "windinstrument.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

namespace {

using Requests = QVector<ValueRequest>;

// The six default requests in the order the element adds them: true wind
// angle, apparent wind angle, optimal true wind angle, true wind speed,
// apparent wind speed, raw apparent wind angle.
Requests defaultRequests()
{
    // The first value of each ValueRequest is the id, which is what the overwrite settings
    // replace. The second holds the unit: angles use 3 and speeds 12. The third is a flag, which
    // is 1 everywhere except the raw angle.
    return {ValueRequest(114, 3, 1),  ValueRequest(113, 3, 1),  ValueRequest(151, 3, 1),
            ValueRequest(112, 12, 1), ValueRequest(111, 12, 1), ValueRequest(150, 3, 0)};
}

// All ten keys the "options" map must hold, in the order the every-key row lists them.
const char *const optionNames[]
    = {"AWA_on",      "TWA_on",    "OPTTWA_on",   "AW_Text_on",  "TW_Text_on",
       "OPT_Text_on", "Windex_on", "Hist_AWA_on", "Hist_TWA_on", "Hist_OPT_TWA_on"};

} // namespace

class tst_WindInstrument : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_WindInstrument()
        : LiveElementSuite(TestAddress::host(TestAddress::WindInstrument))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void options_data();
    void options();
    void rounding_data();
    void rounding();
    void oneSignalPairPerReply();
    void skipsNoDataAndOtherRequests();
    void equalRequestsFillSeveralValues();
    void liveReply();
    void createItemOnce();
    void windDataSetters();
    void needleDirection();

private:
    WindInstrument *makeWind(const QVariantMap &config);
    // Emits the client's signal directly, so the element handles a reply as if it came from the
    // server, synchronously and without the network.
    void reply(const ResponseValues &values) { emit m_client->dataReceived(values); }
    WindData *wind() const { return m_wind->windData(); }

    // Reset in cleanup before m_client, because the element was constructed with the client's
    // pointer.
    std::unique_ptr<WindInstrument> m_wind;
};

void tst_WindInstrument::initTestCase()
{
    registerElementTypes();
    startServerAndRoot();
}

void tst_WindInstrument::init()
{
    m_client = std::make_unique<smallDataClient>();
}

void tst_WindInstrument::cleanup()
{
    m_wind.reset();
    m_client.reset();
}

WindInstrument *tst_WindInstrument::makeWind(const QVariantMap &config)
{
    // Replaces any element left from a previous data row.
    m_wind = std::make_unique<WindInstrument>(m_client.get());
    if (!m_host->place(*m_wind, config, QSize(400, 300)) || !m_wind->windData())
        return nullptr;
    return m_wind.get();
}

void tst_WindInstrument::requests_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<Requests>("expected");

    QTest::newRow("defaults") << QVariantMap() << defaultRequests();

    const auto withTws = [](const ValueRequest &tws) {
        Requests r = defaultRequests();
        // Index 3 is the true wind speed request, the only one the tws rows change.
        r[3] = tws;
        return r;
    };
    const auto tws = [](int id) { return settings({{"overwrite_tws", true}, {"overwrite_tws_id", id}}); };
    // Ids from 1100 to 1174 are requested with unit 0. Ids outside that range, like 1099, 1175 and
    // 2000, keep the speed unit 12.
    QTest::newRow("tws 1105 without unit") << tws(1105) << withTws(ValueRequest(1105, 0, 1));
    QTest::newRow("tws 1100") << tws(1100) << withTws(ValueRequest(1100, 0, 1));
    QTest::newRow("tws 1174") << tws(1174) << withTws(ValueRequest(1174, 0, 1));
    QTest::newRow("tws 1099 in knots") << tws(1099) << withTws(ValueRequest(1099, 12, 1));
    QTest::newRow("tws 1175 in knots") << tws(1175) << withTws(ValueRequest(1175, 12, 1));
    QTest::newRow("tws 2000") << tws(2000) << withTws(ValueRequest(2000, 12, 1));
    // An id of 0 counts as no override even with the switch on.
    QTest::newRow("tws 0 keeps the default") << tws(0) << defaultRequests();

    Requests aws = defaultRequests();
    aws[4] = ValueRequest(1150, 0, 1);
    QTest::newRow("aws 1150") << settings({{"overwrite_aws", true}, {"overwrite_aws_id", 1150}}) << aws;

    // The id is ignored unless its switch is true.
    QTest::newRow("id without its switch")
        << settings({{"overwrite_twa", false}, {"overwrite_twa_id", 200}}) << defaultRequests();

    Requests angles = defaultRequests();
    angles[0] = ValueRequest(115, 3, 1);
    angles[1] = ValueRequest(139, 3, 1);
    angles[2] = ValueRequest(141, 3, 1);
    angles[5] = ValueRequest(107, 3, 0); // the raw angle keeps flag 0
    QTest::newRow("every angle") << settings({{"overwrite_twa", true},
                                              {"overwrite_twa_id", 115},
                                              {"overwrite_awa", true},
                                              {"overwrite_awa_id", 139},
                                              {"overwrite_opttwa", true},
                                              {"overwrite_opttwa_id", 141},
                                              {"overwrite_awaraw", true},
                                              {"overwrite_awaraw_id", 107}})
                                 << angles;

    // A refused id leaves that value unrequested; the others stay.
    Requests refused = defaultRequests();
    // An id of 40000 is refused, so the true wind angle request is dropped and five requests
    // remain.
    refused.remove(0);
    QTest::newRow("twa id above range")
        << settings({{"overwrite_twa", true}, {"overwrite_twa_id", 40000}}) << refused;
}

void tst_WindInstrument::requests()
{
    QFETCH(QVariantMap, config);
    QFETCH(Requests, expected);

    // A short expected list means a refused id, which warns once when the element is placed and
    // once more when it is configured again below.
    if (expected.size() < 6) {
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    }
    QVERIFY(makeWind(config));
    QCOMPARE(m_client->valueRequests(), expected);

    // Configuring again adds nothing the channel does not hold already.
    m_wind->configure(config, 1.0);
    QCOMPARE(m_client->valueRequests(), expected);
}

void tst_WindInstrument::options_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QStringList>("on");

    QTest::newRow("nothing set") << QVariantMap() << QStringList();
    QTest::newRow("every key") << settings({{"AWA", true},
                                            {"TWA", true},
                                            {"OPT_TWA", true},
                                            {"Text_AW", true},
                                            {"Text_TW", true},
                                            {"Text_OPT", true},
                                            {"Windex", true},
                                            {"Hist_AWA", true},
                                            {"Hist_TWA", true},
                                            {"Hist_OPT_TWA", true}})
                               << QStringList {"AWA_on",      "TWA_on",         "OPTTWA_on", "AW_Text_on",
                                               "TW_Text_on",  "OPT_Text_on",    "Windex_on", "Hist_AWA_on",
                                               "Hist_TWA_on", "Hist_OPT_TWA_on"};
    // The menu's key for the marker, and the one older configurations hold.
    QTest::newRow("marker by the menu's key") << settings({{"OPT_TWA", true}}) << QStringList {"OPTTWA_on"};
    QTest::newRow("marker by the older key") << settings({{"OPTTWA", true}}) << QStringList {"OPTTWA_on"};
    // When both keys are present the menu's OPT_TWA decides, so false hides the marker even though
    // the older key says true.
    QTest::newRow("the menu's key wins") << settings({{"OPT_TWA", false}, {"OPTTWA", true}}) << QStringList();
    QTest::newRow("history and windex") << settings({{"Hist_TWA", true}, {"Windex", true}, {"AWA", false}})
                                        << QStringList {"Windex_on", "Hist_TWA_on"};
}

void tst_WindInstrument::options()
{
    QFETCH(QVariantMap, config);
    QFETCH(QStringList, on);

    QVERIFY(makeWind(config));
    const QVariantMap options = m_wind->item()->property("options").toMap();
    // The map always holds all ten keys, with false for every option left unset.
    QCOMPARE(options.size(), 10);
    for (const char *name : optionNames)
        QCOMPARE(options.value(QLatin1String(name)).toBool(), on.contains(QLatin1String(name)));

    // The face shows what the options say.
    const auto shown = [this](const char *objectName) {
        QQuickItem *item = m_wind->item()->findChild<QQuickItem *>(QLatin1String(objectName));
        // A child that is missing counts as not shown.
        return item && item->isVisible();
    };
    QCOMPARE(shown("optimalMarker"), on.contains(QStringLiteral("OPTTWA_on")));
    QCOMPARE(shown("apparentNeedle"), on.contains(QStringLiteral("AWA_on")));
    QCOMPARE(shown("windex"), on.contains(QStringLiteral("Windex_on")));
    QCOMPARE(shown("trueWindTexts"), on.contains(QStringLiteral("TW_Text_on")));
    // The dial and the history are visible whatever the options say.
    QVERIFY(shown("dial"));
    QVERIFY(shown("history"));

    // The polar history records the trails the options switch on.
    QObject *plot = m_wind->item()->findChild<QObject *>(QStringLiteral("polarPlot"));
    QVERIFY(plot);
    QCOMPARE(plot->property("awa_on").toBool(), on.contains(QStringLiteral("Hist_AWA_on")));
    QCOMPARE(plot->property("twa_on").toBool(), on.contains(QStringLiteral("Hist_TWA_on")));
    QCOMPARE(plot->property("opt_on").toBool(), on.contains(QStringLiteral("Hist_OPT_TWA_on")));
}

void tst_WindInstrument::rounding_data()
{
    QTest::addColumn<int>("index"); // into the default requests
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("text");

    // Angles are rounded to fifteenths: 12.34 × 15 = 185.1 rounds to 185, which is stored as
    // 185/15, about 12.33, and shown as "12".
    QTest::newRow("twa to a fifteenth") << 0 << QVariant(12.34) << int(WindData::Twa) << 185.0 / 15 << "12";
    QTest::newRow("negative twa") << 0 << QVariant(-12.34) << int(WindData::Twa) << -185.0 / 15 << "-12";
    // 27.5 × 15 = 412.5 rounds away from zero to 413; 413/15 is about 27.53, which is shown as
    // "28".
    QTest::newRow("awa half away from zero")
        << 1 << QVariant(27.5) << int(WindData::Awa) << 413.0 / 15 << "28";
    // 40.02 × 15 = 600.3 rounds to 600, which is exactly 40.
    QTest::newRow("opt twa") << 2 << QVariant(40.02) << int(WindData::OptTwa) << 40.0 << "40";
    // Speeds are stored to hundredths, here 7.26, and shown with one decimal, here "7.3".
    QTest::newRow("tws to a hundredth") << 3 << QVariant(7.256) << int(WindData::Tws) << 7.26 << "7.3";
    // 0.125 rounds half away from zero to 0.13 in storage, yet the one-decimal text of 0.13 is
    // "0.1".
    QTest::newRow("aws half away from zero") << 4 << QVariant(0.125) << int(WindData::Aws) << 0.13 << "0.1";
    QTest::newRow("negative half") << 4 << QVariant(-0.125) << int(WindData::Aws) << -0.13 << "-0.1";
    // The raw angle has no text property, so the switch below leaves shown empty.
    QTest::newRow("raw awa") << 5 << QVariant(-24.01) << int(WindData::AwaRaw) << -24.0 << "";
    QTest::newRow("integer") << 3 << QVariant(qint64(12)) << int(WindData::Tws) << 12.0 << "12.0";
    // A value that is not a number is stored as 0.0.
    QTest::newRow("text that is no number")
        << 3 << QVariant(QStringLiteral("calm")) << int(WindData::Tws) << 0.0 << "0.0";
}

void tst_WindInstrument::rounding()
{
    QFETCH(int, index);
    QFETCH(QVariant, value);
    QFETCH(int, field);
    QFETCH(double, stored);
    QFETCH(QString, text);

    QVERIFY(makeWind(QVariantMap()));
    // Seeds the field with 99.0 so that the comparison proves the reply overwrote it.
    wind()->store(WindData::Field(field), 99.0);
    // Status 1 is the status every accepted reply in these tests carries.
    reply({Response {defaultRequests().at(index), 1, value}});
    QCOMPARE(wind()->value(WindData::Field(field)), stored);

    QString shown;
    switch (field) {
    case WindData::Twa:
        shown = wind()->property("twa_2d").toString();
        break;
    case WindData::Awa:
        shown = wind()->property("awa_2d").toString();
        break;
    case WindData::OptTwa:
        shown = wind()->property("opt_2d").toString();
        break;
    case WindData::Tws:
        shown = wind()->property("tws").toString();
        break;
    case WindData::Aws:
        shown = wind()->property("aws").toString();
        break;
    default:
        break;
    }
    QCOMPARE(shown, text);
}

void tst_WindInstrument::oneSignalPairPerReply()
{
    QVERIFY(makeWind(QVariantMap()));
    QSignalSpy wind(this->wind(), &WindData::windChanged);
    QSignalSpy text(this->wind(), &WindData::textChanged);
    QList<int> order;
    // The lambdas record the order of emission, which the spies alone cannot show.
    connect(this->wind(), &WindData::windChanged, this, [&order] { order << 1; });
    connect(this->wind(), &WindData::textChanged, this, [&order] { order << 2; });

    // Six values in one reply: one pair, wind first.
    ResponseValues all;
    const Requests requests = defaultRequests();
    for (int i = 0; i < requests.size(); ++i)
        all.append(Response {requests[i], 1, 10.0 + i});
    reply(all);
    QCOMPARE(wind.count(), 1);
    QCOMPARE(text.count(), 1);
    QCOMPARE(order, (QList<int> {1, 2}));
    QCOMPARE(this->wind()->twa(), 10.0);
    QCOMPARE(this->wind()->awa(), 11.0);
    QCOMPARE(this->wind()->property("tws").toString(), QStringLiteral("13.0"));

    // A reply with nothing for the element still emits the pair; so does an empty one.
    reply({Response {ValueRequest(103, 12, 1), 1, 5.0}});
    reply({});
    QCOMPARE(wind.count(), 3);
    QCOMPARE(text.count(), 3);

    // Hidden: nothing is stored and nothing emitted.
    m_wind->item()->setVisible(false);
    reply({Response {requests[0], 1, 80.0}});
    QCOMPARE(wind.count(), 3);
    QCOMPARE(text.count(), 3);
    QCOMPARE(this->wind()->twa(), 10.0);

    // The per-value signals of ServerValue are not what the element follows.
    m_wind->item()->setVisible(true);
    // Per-value signals are ignored: only dataReceived updates the WindData.
    emit m_client->ServerValue(Response {requests[0], 1, 80.0});
    QCOMPARE(wind.count(), 3);
    QCOMPARE(this->wind()->twa(), 10.0);
}

void tst_WindInstrument::skipsNoDataAndOtherRequests()
{
    QVERIFY(makeWind(QVariantMap()));
    // Seeds the true wind angle and the raw angle so that the next reply can be seen not to change
    // them.
    reply({Response {ValueRequest(114, 3, 1), 1, 30.0}, Response {ValueRequest(150, 3, 0), 1, -20.0}});
    QCOMPARE(wind()->twa(), 30.0);
    QCOMPARE(wind()->awaRaw(), -20.0);

    // Only an exact match of id, unit and flag is taken, with any status other than 0. When one
    // reply holds the same request twice, the later value is kept.
    reply({
        Response {ValueRequest(114, 3, 1), 0, 45.0}, // no data: the value stays
        Response {ValueRequest(114, 12, 1), 1, 46.0}, // another unit
        Response {ValueRequest(150, 3, 1), 1, 47.0}, // the raw angle asks with flag 0
        Response {ValueRequest(113, 3, 1), 2, 48.0}, // unreliable counts
        Response {ValueRequest(113, 3, 1), 3, 49.0}, // so does an alarm; the later one wins
    });
    QCOMPARE(wind()->twa(), 30.0);
    QCOMPARE(wind()->awaRaw(), -20.0);
    QCOMPARE(wind()->awa(), 49.0);
}

void tst_WindInstrument::equalRequestsFillSeveralValues()
{
    // The true wind angle overridden with the apparent wind angle's id.
    QVERIFY(makeWind(settings({{"overwrite_twa", true}, {"overwrite_twa_id", 113}})));
    // Overriding the true wind angle with 113 equals the apparent wind angle's request, so the
    // client holds one request fewer, five instead of six.
    QCOMPARE(m_client->valueRequests().size(), 5);
    // A single reply value fills every field whose request equals it.
    reply({Response {ValueRequest(113, 3, 1), 1, 33.0}});
    QCOMPARE(wind()->twa(), 33.0);
    QCOMPARE(wind()->awa(), 33.0);
}

void tst_WindInstrument::liveReply()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(114, 52.0, 1);
        sim.boat()->setValue(113, 31.2, 1);
        sim.boat()->setValue(151, 41.0, 1);
        // The simulator holds metres per second, but the speeds are requested in unit 12. The
        // texts below therefore show 11.9 and 15.2 rather than 6.1 and 7.8.
        sim.boat()->setValue(112, 6.1, 1); // m/s
        sim.boat()->setValue(111, 7.8, 1);
        sim.boat()->setValue(150, -28.0, 1);
    });
    QVERIFY(makeWind(settings({{"Text_TW", true}, {"Text_AW", true}})));
    QSignalSpy textChanged(wind(), &WindData::textChanged);
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    // A whole reply emits textChanged just once.
    QCOMPARE(textChanged.count(), 1);

    QCOMPARE(wind()->twa(), 52.0);
    // 31.2 × 15 = 468, so the stored value is exactly 468/15.
    QCOMPARE(wind()->awa(), 468.0 / 15);
    QCOMPARE(wind()->optTwa(), 41.0);
    QCOMPARE(wind()->awaRaw(), -28.0);
    QCOMPARE(wind()->property("tws").toString(), QStringLiteral("11.9"));
    QCOMPARE(wind()->property("aws").toString(), QStringLiteral("15.2"));

    // The face binds to the element's WindData.
    QObject *plot = m_wind->item()->findChild<QObject *>(QStringLiteral("polarPlot"));
    QVERIFY(plot);
    QCOMPARE(plot->property("twa_hist").toDouble(), 52.0);
    QCOMPARE(plot->property("awa_hist").toDouble(), 468.0 / 15);
    QCOMPARE(plot->property("opt_hist").toDouble(), 41.0);
    QQuickItem *needle = m_wind->item()->findChild<QQuickItem *>(QStringLiteral("apparentNeedle"));
    QVERIFY(needle);
    // The apparent needle's image is the red night one.
    QVERIFY(needle->property("source").toUrl().toString().endsWith(QLatin1String("needle red night.png")));
}

void tst_WindInstrument::createItemOnce()
{
    QObject parent;
    QPointer<AbstractElement> element
        = createElement(QStringLiteral("WindInstrument"), false, m_client.get(), &parent);
    auto *instrument = qobject_cast<WindInstrument *>(element.data());
    QVERIFY(instrument);
    // The WindData is created only with the item.
    QVERIFY(!instrument->windData());
    instrument->createItem(m_host->engine(), m_host->root());
    QQuickItem *item = instrument->item();
    WindData *data = instrument->windData();
    QVERIFY(item && data);
    QCOMPARE(data->parent(), instrument);
    // The face's "wind" property is the same WindData the element owns.
    QCOMPARE(item->property("wind").value<QObject *>(), data);

    // A second createItem keeps the item and the WindData already made.
    instrument->createItem(m_host->engine(), m_host->root());
    QCOMPARE(instrument->item(), item);
    QCOMPARE(instrument->windData(), data);

    // The WindData dies with the element.
    QPointer<WindData> watched(data);
    // Deleting the element must take its WindData with it, which the QPointer shows by becoming
    // null.
    delete element;
    QVERIFY(!watched);
}

void tst_WindInstrument::windDataSetters()
{
    WindData data;
    QSignalSpy changed(&data, &WindData::windChanged);
    data.setTwa(12.5);
    // Setting an equal value emits nothing, so the count stays 1.
    data.setTwa(12.5);
    QCOMPARE(changed.count(), 1);
    // setProperty returns true only for a writable property; opt_awa is one, and writing it emits
    // windChanged.
    QVERIFY(data.setProperty("opt_awa", 35.0));
    QCOMPARE(data.optAwa(), 35.0);
    QCOMPARE(changed.count(), 2);
    // A NaN always counts as a change.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    data.setAwa(nan);
    // NaN never equals itself, so both calls emit, taking the count from 2 to 4.
    data.setAwa(nan);
    QCOMPARE(changed.count(), 4);
    // The texts are read-only and formatted on every read.
    QVERIFY(!data.setProperty("tws", QStringLiteral("1.0")));
    // store emits nothing; the count stays 4 while the text is formatted as "4.0".
    data.store(WindData::Tws, 3.96);
    QCOMPARE(data.property("tws").toString(), QStringLiteral("4.0"));
    QCOMPARE(changed.count(), 4);
}

void tst_WindInstrument::needleDirection()
{
    // A square host of its own, so the dial's centre is at (250, 250) in the grabbed image.
    ElementHost host(QSize(500, 500));
    QVERIFY(host.root());
    m_wind = std::make_unique<WindInstrument>(m_client.get());
    QVERIFY(host.place(*m_wind, settings({{"AWA", true}, {"TWA", true}}), QSize(500, 500)));

    // Apparent wind 90 to starboard, true wind 90 to port.
    reply({Response {ValueRequest(113, 3, 1), 1, 90.0}, Response {ValueRequest(114, 3, 1), 1, -90.0}});
    // QTRY allows the face time to take the value before the image is grabbed.
    QTRY_COMPARE(wind()->awa(), 90.0);
    const QImage image = host.grab(Qt::black);
    QCOMPARE(image.size(), QSize(500, 500));

    // Count the needles' colours near the tip, between the dial's scale and
    // the polar history in the middle.
    const double size = 500 * 0.96;
    const QPoint centre(250, 250);
    const auto count = [&](double angle, bool red) {
        return ElementFixture::pixelsOnBearing(image, centre, 0.33 * size, angle, [red](const QColor &c) {
            // Red pixels are the apparent needle and blue pixels the true wind needle; the
            // thresholds keep each colour test from matching the other needle.
            return red ? (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                       : (c.blue() > 150 && c.red() < 120 && c.green() < 140);
        });
    };
    // Bearings are measured from straight up, so 90 is starboard and -90 is port; each needle must
    // show at its own bearing and at neither of the other two.
    QVERIFY2(count(90, true) > 4, "apparent wind needle to starboard");
    QCOMPARE(count(-90, true), 0);
    QCOMPARE(count(0, true), 0);
    QVERIFY2(count(-90, false) > 4, "true wind needle to port");
    QCOMPARE(count(90, false), 0);
    QCOMPARE(count(0, false), 0);
    // The host is local and owns the element's item, so the element goes first; otherwise cleanup
    // would reset it after the host was gone.
    m_wind.reset(); // before the host that holds its item
}

QTEST_MAIN(tst_WindInstrument)
#include "tst_windinstrument.moc"
