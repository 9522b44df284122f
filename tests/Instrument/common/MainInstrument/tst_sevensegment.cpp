/*
 * Places a SevenSegment element in a 400 x 200 host and checks its face: which segments each of
 * five places lights, how the digit row is sized and placed, how replies become text, what
 * configure and setBackground send to the face, and how alarms change colours. initTestCase starts
 * the server and root once; init gives every test a fresh client and log capture, and cleanup
 * destroys the element before the client and then checks the log for face warnings. Most tests
 * build the element through makeDigits and drive it by feeding replies for request112 to the
 * client; the last test reads values from a simulated server box instead.
 */
#include "backgroundmode.h"
#include "boatstate.h"
#include "displayhelpers.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "sevensegment.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace ElementFixture;

namespace {

// Matches the ValueID 112 and Unit 3 that makeDigits puts into every config, so replies fed with
// it reach the element.
const ValueRequest request112(112, 3, 1);

} // namespace

// Holds at most one element at a time in m_digits; each test replaces it and cleanup resets it.
class tst_SevenSegment : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_SevenSegment()
        : LiveElementSuite(TestAddress::host(TestAddress::SevenSegment))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void segments_data();
    void segments();
    void layout_data();
    void layout();
    void texts_data();
    void texts();
    void configure();
    void colours_data();
    void colours();
    void alarm();
    void againstServerBox();

private:
    // Copies the config and sets ValueID 112 and Unit 3 over any given ones, then places the
    // element in a 400 x 200 frame in the given mode; returns nullptr when placing fails, so
    // callers wrap it in QVERIFY.
    SevenSegment *makeDigits(const QVariantMap &config, int mode = Night);
    QQuickItem *face() const { return m_digits->item(); }
    // Places run from 5 on the left to 1 on the right, so place 1 holds the last character; a
    // missing place gives nullptr instead of a crash.
    QQuickItem *place(int k) const
    {
        const QList<QQuickItem *> found = findItems(face(), QStringLiteral("place%1").arg(k));
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *number() const { return findItems(face(), QStringLiteral("number")).value(0); }

    // Built over the raw client pointer, which is why cleanup resets it before m_client.
    std::unique_ptr<SevenSegment> m_digits;
    std::unique_ptr<LogCapture> m_log;
};

void tst_SevenSegment::initTestCase()
{
    startServerAndRoot();
}

void tst_SevenSegment::init()
{
    // A new client per test keeps valueRequests() counting from zero, which configure relies on.
    m_client = std::make_unique<smallDataClient>();
    m_log = std::make_unique<LogCapture>();
}

void tst_SevenSegment::cleanup()
{
    m_digits.reset();
    m_client.reset();
    // Runs after both resets, so anything logged while the element and client are destroyed is
    // checked too.
    verifyNoFaceWarnings(m_log);
}

SevenSegment *tst_SevenSegment::makeDigits(const QVariantMap &config, int mode)
{
    m_digits = std::make_unique<SevenSegment>(m_client.get());
    QVariantMap withValue = config;
    withValue.insert(QStringLiteral("ValueID"), 112);
    withValue.insert(QStringLiteral("Unit"), 3);
    if (!m_host->place(*m_digits, withValue, QSize(400, 200), mode))
        return nullptr;
    return m_digits.get();
}

void tst_SevenSegment::segments_data()
{
    QTest::addColumn<QString>("text");
    // The lit segments of places 5 down to 1, "absent" where the place is
    // not shown and "." for the period.
    QTest::addColumn<QStringList>("places");

    const QString absent = QStringLiteral("absent");
    // Lit segments of the digits 0 to 9, indexed by the digit.
    const QStringList digits {"ABCDEF", "BC",    "ABDEG", "ABCDG",   "BCFG",
                              "ACDFG",  "CDEFG", "ABC",   "ABCDEFG", "ABCFG"};
    for (int d = 0; d < 10; ++d)
        QTest::addRow("digit %d", d) << QString::number(d)
                                     << QStringList {absent, absent, absent, absent, digits[d]};
    // The period takes a place of its own and lights no segment; with four characters, place 5 is
    // hidden.
    QTest::newRow("-2.5") << "-2.5" << QStringList {absent, "G", "ABDEG", ".", "ACDFG"};
    QTest::newRow("no data") << "---" << QStringList {absent, absent, "G", "G", "G"};
    QTest::newRow("five places") << "1234." << QStringList {"BC", "ABDEG", "ABCDG", "BCFG", "."};
    QTest::newRow("a longer text shows its last five")
        << "123456" << QStringList {"ABDEG", "ABCDG", "BCFG", "ACDFG", "CDEFG"};
    // The space and the letters keep their places but light nothing.
    QTest::newRow("space and letters show nothing") << " AE8" << QStringList {absent, "", "", "", "ABCDEFG"};
    QTest::newRow("empty") << "" << QStringList {absent, absent, absent, absent, absent};
}

void tst_SevenSegment::segments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, places);

    QVERIFY(makeDigits({}));
    face()->setProperty("valuetext", text);
    // places lists place 5 first, so place k is checked against entry 5 - k.
    for (int k = 5; k >= 1; --k) {
        QQuickItem *digit = place(k);
        QVERIFY(digit);
        const QString expected = places.at(5 - k);
        const QString label = QStringLiteral("place %1").arg(k);
        QCOMPARE(digit->isVisible(), expected != QLatin1String("absent"));
        if (!digit->isVisible())
            continue;
        // The images show exactly the lit segments, the period only for ".".
        QString lit;
        for (const QChar segment : QStringLiteral("ABCDEFG")) {
            QQuickItem *image = findItems(digit, QStringLiteral("seg") + segment).value(0);
            QVERIFY2(image, qPrintable(label));
            if (image->isVisible())
                lit += segment;
        }
        const bool period = findItems(digit, QStringLiteral("period")).value(0)->isVisible();
        QCOMPARE(period ? lit + QLatin1Char('.') : lit, expected);
        // A period place is half as wide as it is tall, a digit place three quarters: at a height
        // of 100, 50 or 75.
        QCOMPARE(digit->width(), digit->height() * (period ? 0.5 : 0.75));
    }
}

void tst_SevenSegment::layout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("digitHeight");
    QTest::addColumn<QList<double>>("lefts");

    // Inside a 400 x 200 element with its 1-pixel border: 398 x 198.
    QTest::newRow("one digit: as tall as the height allows") << "8" << 0.9 * 198 << QList<double> {0};
    // The height at which four places, each 320/422 of the height wide, fill the 398 pixels: 422 *
    // 398 / 1280 ≈ 131.2, below the 0.9 * 198 = 178.2 that one digit gets, so the width limits it.
    // Each place starts at the previous one's right edge less an overlap of 60/422 of the height
    // (≈ 18.7), and the period place is only 0.5 wide, so the lefts are about 0, 79.8, 159.5 and
    // 206.5.
    const double h4 = 422.0 * 398 / (320 * 4);
    const double overlap4 = 60.0 / 422 * h4;
    QTest::newRow("four characters: as tall as the width allows")
        << "-2.5" << h4
        << QList<double> {0, 0.75 * h4 - overlap4, 1.5 * h4 - 2 * overlap4, 2.0 * h4 - 3 * overlap4};
}

void tst_SevenSegment::layout()
{
    QFETCH(QString, text);
    QFETCH(double, digitHeight);
    QFETCH(QList<double>, lefts);

    QVERIFY(makeDigits({}));
    face()->setProperty("valuetext", text);
    QCOMPARE(number()->width(), 398.0);
    QQuickItem *row = findItems(face(), QStringLiteral("digits")).value(0);
    QVERIFY(row);
    QVERIFY(qFuzzyCompare(row->height(), digitHeight));
    // Vertically centred, filled from the left.
    QVERIFY(qFuzzyCompare(row->y() + row->height() / 2, 99.0));
    QCOMPARE(row->x(), 0.0);
    for (int i = 0; i < lefts.size(); ++i) {
        // The first character of the text sits in the highest place, so the i-th from the left is
        // place text.size() - i.
        QQuickItem *digit = place(text.size() - i);
        QVERIFY2(qAbs(digit->x() - lefts[i]) < 1e-6, qPrintable(QString::number(digit->x())));
        QVERIFY(qFuzzyCompare(digit->height(), digitHeight));
    }
}

void tst_SevenSegment::texts_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");

    const QVariantMap oneDecimal {{QStringLiteral("TrailingDigits"), 1}};
    QTest::newRow("formatted") << oneDecimal << QVariant(-2.46) << 1 << "-2.5";
    // After formatting, the text is cut to its first five characters, so 1234.5 with one decimal
    // loses its last digit.
    QTest::newRow("six characters are cut to five") << oneDecimal << QVariant(1234.5) << 1 << "1234.";
    // Formatting with two decimals gives 123.46, and the cut then keeps 123.4.
    QTest::newRow("cut, not rounded")
        << QVariantMap {{QStringLiteral("TrailingDigits"), 2}} << QVariant(123.456) << 1 << "123.4";
    QTest::newRow("leading digits") << QVariantMap {{QStringLiteral("LeadingDigits"), 3}} << QVariant(7.0)
                                    << 1 << "007";
    // These rows show "---": a zero status, a qint64, a string and NaN are not formatted, even
    // with a usable value.
    QTest::newRow("no data") << oneDecimal << QVariant(5.0) << 0 << "---";
    QTest::newRow("integer") << oneDecimal << QVariant(qint64(42)) << 1 << "---";
    QTest::newRow("text") << oneDecimal << QVariant(QStringLiteral("12:34")) << 1 << "---";
    QTest::newRow("not a number") << oneDecimal << QVariant(std::numeric_limits<double>::quiet_NaN()) << 1
                                  << "---";
}

void tst_SevenSegment::texts()
{
    QFETCH(QVariantMap, config);
    QFETCH(QVariant, value);
    QFETCH(int, status);
    QFETCH(QString, shown);

    QVERIFY(makeDigits(config));
    // Before any reply the face has no text.
    QCOMPARE(face()->property("valuetext").toString(), QString());
    feed(*m_client, request112, value, status);
    QCOMPARE(face()->property("valuetext").toString(), shown);
    QCOMPARE(number()->property("value").toString(), shown);

    // Replies for another unit, or while hidden, are ignored.
    feed(*m_client, ValueRequest(112, 17, 1), 9.0);
    face()->setVisible(false);
    feed(*m_client, request112, 9.0);
    QCOMPARE(face()->property("valuetext").toString(), shown);
}

void tst_SevenSegment::configure()
{
    // Built directly, not through makeDigits, so no ValueID or Unit is forced and an empty config
    // gives the default request (103, 0, 1).
    m_digits = std::make_unique<SevenSegment>(m_client.get());
    m_digits->createItem(m_host->engine(), m_host->root());
    QVERIFY(m_digits->item());
    m_digits->configure({}, 1.0);
    QCOMPARE(m_digits->request(), ValueRequest(103, 0, 1));
    // configure sets no face property: colour and inversion come with the mode.
    m_digits->configure({{QStringLiteral("ValueID"), 106},
                         {QStringLiteral("Unit"), 1},
                         {QStringLiteral("Color"), QStringLiteral("lime")},
                         {QStringLiteral("Inverted"), true}},
                        1.0);
    QCOMPARE(m_digits->request(), ValueRequest(106, 1, 1));
    // Every accepted configure call adds one request to the client.
    QCOMPARE(m_client->valueRequests(),
             (QVector<ValueRequest> {ValueRequest(103, 0, 1), ValueRequest(106, 1, 1)}));
    // The lime colour and the inversion reach the face only with setBackground; inverted Night
    // then shows "day" with green adapted for day, lime naming the same colour as Qt::green.
    QCOMPARE(face()->property("valuecolor").value<QColor>(), QColor(Qt::white));
    QCOMPARE(face()->property("bgmode").toString(), QStringLiteral("night"));
    m_digits->setBackground(Night);
    QCOMPARE(face()->property("bgmode").toString(), QStringLiteral("day"));
    QCOMPARE(face()->property("valuecolor").value<QColor>(), adaptColorDay(Qt::green));

    // A refused id keeps the colour and inversion read before the check.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^SevenSegment: Integer is not a valid DataID\\.")));
    m_digits->configure(
        {{QStringLiteral("ValueID"), 99999}, {QStringLiteral("Color"), QStringLiteral("blue")}}, 1.0);
    QVERIFY(!m_digits->hasRequest());
    QCOMPARE(m_digits->color(), QColor(Qt::blue));
    QVERIFY(!m_digits->inverted());
    QCOMPARE(m_client->valueRequests().size(), 2);
}

void tst_SevenSegment::colours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("bgmode");
    QTest::addColumn<QColor>("valuecolor");
    QTest::addColumn<QColor>("digits");

    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QVariantMap yellow {{QStringLiteral("Color"), QStringLiteral("yellow")}};
    QVariantMap invertedYellow = yellow;
    invertedYellow.insert(QStringLiteral("Inverted"), true);
    const QVariantMap dark {{QStringLiteral("Color"), QStringLiteral("#000050")}};

    // Day darkens a colour (yellow to 200, 200, 0) and Night lifts a dark one (#000050 to 0, 0,
    // 115); mono modes ignore the colour, and inversion swaps bgmode and takes the other mode's
    // colour.
    QTest::newRow("night") << int(Night) << yellow << "night" << QColor(Qt::yellow) << QColor(Qt::yellow);
    QTest::newRow("day") << int(Day) << yellow << "day" << QColor(200, 200, 0) << QColor(200, 200, 0);
    QTest::newRow("dark colour lifted by night")
        << int(Night) << dark << "night" << QColor(0, 0, 115) << QColor(0, 0, 115);
    QTest::newRow("MonoNight") << int(MonoNight) << yellow << "night" << white << white;
    QTest::newRow("MonoDay") << int(MonoDay) << yellow << "day" << black << black;
    QTest::newRow("inverted on night")
        << int(Night) << invertedYellow << "day" << QColor(200, 200, 0) << QColor(200, 200, 0);
    QTest::newRow("inverted on day") << int(Day) << invertedYellow << "night" << QColor(Qt::yellow)
                                     << QColor(Qt::yellow);
    QTest::newRow("inverted on MonoNight") << int(MonoNight) << invertedYellow << "day" << black << black;
    QTest::newRow("inverted on MonoDay") << int(MonoDay) << invertedYellow << "night" << white << white;
    QTest::newRow("no colour by night is white") << int(Night) << QVariantMap() << "night" << white << white;
    // Unchanged by the day helper, the colour stays invalid; the digits
    // then take the scheme's text colour.
    QTest::newRow("no colour by day") << int(Day) << QVariantMap() << "day" << QColor() << black;
    QTest::newRow("unknown colour by day")
        << int(Day) << QVariantMap {{QStringLiteral("Color"), QStringLiteral("notacolour")}} << "day"
        << QColor() << black;
    // With no mode yet the element behaves as by night.
    QTest::newRow("no mode yet") << NoBackground << yellow << "night" << QColor(Qt::yellow)
                                 << QColor(Qt::yellow);
}

void tst_SevenSegment::colours()
{
    QFETCH(int, mode);
    QFETCH(QVariantMap, config);
    QFETCH(QString, bgmode);
    QFETCH(QColor, valuecolor);
    QFETCH(QColor, digits);

    // Starts in a different mode from the row's whenever the row is Night, so that setBackground
    // has a change to make.
    QVERIFY(makeDigits(config, mode == Night ? Day : Night));
    m_digits->setBackground(mode);
    QCOMPARE(face()->property("bgmode").toString(), bgmode);
    const QColor sent = face()->property("valuecolor").value<QColor>();
    // For an invalid expected colour only its invalidity is checked.
    QCOMPARE(sent.isValid(), valuecolor.isValid());
    if (valuecolor.isValid())
        QCOMPARE(sent, valuecolor);
    QCOMPARE(number()->property("textcolor").value<QColor>(), digits);
    QCOMPARE(face()->property("color").value<QColor>(), QColor(Qt::transparent));
}

void tst_SevenSegment::alarm()
{
    // Placed in the default Night mode, the inverted element shows "day".
    QVERIFY(
        makeDigits({{QStringLiteral("Color"), QStringLiteral("lime")}, {QStringLiteral("Inverted"), true}}));
    QCOMPARE(face()->property("bgmode").toString(), QStringLiteral("day"));
    // Status 3 raises the alarm; the alarm colour follows the set mode, #FF4444 under Night and
    // #990000 under Day, while bgmode stays inverted.
    feed(*m_client, request112, 3.0, 3);
    QVERIFY(m_digits->alarm());
    QVERIFY(face()->property("alarm").toBool());
    // An inverted element stays inverted through its alarm.
    QCOMPARE(face()->property("bgmode").toString(), QStringLiteral("day"));
    QCOMPARE(face()->property("color").value<QColor>(), QColor(QStringLiteral("#FF4444")));
    m_digits->setBackground(Day);
    QCOMPARE(face()->property("color").value<QColor>(), QColor(QStringLiteral("#990000")));
    // Status 0 clears the alarm and the face background goes back to transparent.
    feed(*m_client, request112, 3.0, 0);
    QVERIFY(!m_digits->alarm());
    QCOMPARE(face()->property("color").value<QColor>(), QColor(Qt::transparent));
    QCOMPARE(face()->property("bgmode").toString(), QStringLiteral("night"));

    // On a monochrome display an alarm changes nothing but the digits.
    m_digits->setBackground(MonoNight);
    QQuickItem *item = face();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The "2" prefix is what Qt's SIGNAL() macro adds, which this QSignalSpy constructor expects.
    for (const char *signal : {"alarmChanged()", "valuecolorChanged()", "bgmodeChanged()", "colorChanged()"})
        spies.push_back(std::make_unique<QSignalSpy>(item, QByteArray("2") + signal));
    // Status 3 would raise an alarm on a colour display; here only the text changes, to "4", since
    // no TrailingDigits are set.
    feed(*m_client, request112, 4.0, 3);
    QCOMPARE(face()->property("valuetext").toString(), QStringLiteral("4"));
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
}

void tst_SevenSegment::againstServerBox()
{
    QVERIFY(makeDigits({{QStringLiteral("TrailingDigits"), 2}}));
    // The simulator holds 1234.567 with status 3; formatted with two decimals to 1234.57 and cut
    // to five characters, it shows "1234.", and status 3 raises the alarm.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, 1234.567, 3); });
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    QCOMPARE(face()->property("valuetext").toString(), QStringLiteral("1234."));
    QVERIFY(face()->property("alarm").toBool());

    // -2.50 already fits in five characters, and status 1 clears the alarm.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(112, -2.5, 1); });
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 2000);
    QCOMPARE(face()->property("valuetext").toString(), QStringLiteral("-2.50"));
    QVERIFY(!face()->property("alarm").toBool());
}

QTEST_MAIN(tst_SevenSegment)
#include "tst_sevensegment.moc"
