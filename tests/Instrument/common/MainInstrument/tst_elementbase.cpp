/*
 * Qt Test suite for the behaviour shared by all elements. createElement picks a class from a type
 * name and a monochrome flag, and createItem builds a face from a QML file under the host's root.
 * setBackground, setGeometry and updateFont then drive that face, and mergeOptions folds a config
 * into an options map. One ElementHost supplies the engine and root for every slot, and one
 * LogCapture collects warnings; both are made in initTestCase, which runs before any init, and
 * init empties the log so each slot counts only its own warnings.
 */
#include "abstractelement.h"
#include "backgroundmode.h"
#include "elementfactory.h"
#include "elementfixture.h"
#include "logcapture.h"
#include "smalldataclient.h"
#include "value.h"

#include <QPointer>
#include <QTest>

#include <memory>

using ElementFixture::ElementHost;

namespace {

// The smallest element: a face and nothing to configure.
class FaceElement : public AbstractElement
{
public:
    // Passes the QML file straight to the base; nothing is loaded until createItem is called.
    explicit FaceElement(const QString &qmlFile)
        : AbstractElement(qmlFile)
    {
    }
    // Keeps the whole config as given and ignores the second argument, so config() returns exactly
    // what the last configure call received.
    void configure(const ElementConfig &config, double) override { m_config = config; }
};

} // namespace

// All slots share m_host, so a slot that changes a root property (frame, fontfamily) leaves it
// changed for the slots after it unless it restores it.
class tst_ElementBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void factory_data();
    void factory();
    void modes_data();
    void modes();
    void createItemOnce();
    void faceThatFailsLeavesNoItem();
    void faceReadsTheRoot();
    void geometryAndFont();
    void mergeOptions_data();
    void mergeOptions();

private:
    QStringList warnings() const { return m_log->lines(QtWarningMsg); }

    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place
};

void tst_ElementBase::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    m_host = std::make_unique<ElementHost>();
    // Every slot passes root() to createItem, so a host without a root stops the suite here.
    QVERIFY(m_host->root());
}

void tst_ElementBase::init()
{
    // Without this, the exact-count checks in faceThatFailsLeavesNoItem and factory would also see
    // warnings left by earlier slots.
    m_log->clear();
}

// Type names match case-sensitively; an empty, unknown or wrongly cased name falls back to Value
// with one warning. With the monochrome flag, Plot2D, Video, Gauge, Compass and an unknown name
// all give Value, and the monochrome unknown row expects no warning. VBarGauge is built as
// BarGauge.
void tst_ElementBase::factory_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("monochrome");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("warns");

    QTest::newRow("Value") << "Value" << false << "Value" << false;
    QTest::newRow("Plot2D") << "Plot2D" << false << "Plot2D" << false;
    QTest::newRow("WindProfile") << "WindProfile" << false << "WindProfile" << false;
    QTest::newRow("monochrome Plot2D") << "Plot2D" << true << "Value" << false;
    // Six types whose class name equals the type name, one row each.
    for (const char *name : {"WindInstrument", "Compass", "Telltale", "Video", "Picture", "AlarmList"})
        QTest::newRow(name) << name << false << name << false;
    QTest::newRow("monochrome Video") << "Video" << true << "Value" << false;
    QTest::newRow("Gauge") << "Gauge" << false << "Gauge" << false;
    QTest::newRow("BarGauge") << "BarGauge" << false << "BarGauge" << false;
    QTest::newRow("VBarGauge") << "VBarGauge" << false << "BarGauge" << false;
    QTest::newRow("SevenSegment") << "SevenSegment" << false << "SevenSegment" << false;
    QTest::newRow("letter case counts") << "value" << false << "Value" << true;
    QTest::newRow("empty name") << "" << false << "Value" << true;
    QTest::newRow("unknown") << "Sextant" << false << "Value" << true;
    QTest::newRow("monochrome Gauge") << "Gauge" << true << "Value" << false;
    QTest::newRow("monochrome Compass") << "Compass" << true << "Value" << false;
    QTest::newRow("monochrome unknown") << "Sextant" << true << "Value" << false;
}

void tst_ElementBase::factory()
{
    QFETCH(QString, type);
    QFETCH(bool, monochrome);
    QFETCH(QString, className);
    QFETCH(bool, warns);

    smallDataClient client;
    QObject parent;
    QPointer<AbstractElement> element = createElement(type, monochrome, &client, &parent);
    QVERIFY(element);
    QCOMPARE(QString::fromLatin1(element->metaObject()->className()), className);
    QCOMPARE(element->parent(), &parent);
    // A fresh element has no background mode and no face item until createItem runs.
    QCOMPARE(element->background(), NoBackground);
    QVERIFY(!element->item());

    if (warns) {
        // The warning must be the only one and must read the prefix followed by the name as given,
        // e.g. "Unknown element type: Sextant".
        QCOMPARE(warnings(), QStringList {QStringLiteral("Unknown element type: ") + type});
    } else {
        QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join(QLatin1Char('\n'))));
    }
    // The caller owns it; the parent deletes it too.
    delete element;
}

// Only MonoNight and MonoDay make the element monochrome. Day and MonoDay select the day scheme,
// and every other value, including NoBackground and an unlisted 5, selects night.
void tst_ElementBase::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("bgmode");
    QTest::addColumn<bool>("monochrome");
    QTest::newRow("136 no mode") << NoBackground << "night" << false;
    QTest::newRow("0 Night") << int(Night) << "night" << false;
    QTest::newRow("1 Day") << int(Day) << "day" << false;
    QTest::newRow("16 MonoNight") << int(MonoNight) << "night" << true;
    QTest::newRow("17 MonoDay") << int(MonoDay) << "day" << true;
    QTest::newRow("other") << 5 << "night" << false;
}

void tst_ElementBase::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, bgmode);
    QFETCH(bool, monochrome);

    FaceElement element(QStringLiteral("qrc:/QML/Value/value.qml"));
    element.createItem(m_host->engine(), m_host->root());
    QVERIFY(element.item());
    // Start from the opposite scheme, so that every row changes the face.
    element.setBackground(bgmode == QLatin1String("day") ? Night : Day);
    element.setBackground(mode);
    // background() returns the stored integer unchanged, even for 5, while the face receives only
    // the derived scheme name.
    QCOMPARE(element.background(), mode);
    QCOMPARE(element.monochrome(), monochrome);
    QCOMPARE(element.item()->property("bgmode").toString(), bgmode);
    // The scheme name goes both to the face's bgmode property and to its QML state.
    QCOMPARE(element.item()->state(), bgmode);
}

void tst_ElementBase::createItemOnce()
{
    FaceElement element(QStringLiteral("qrc:/QML/Value/value.qml"));
    QCOMPARE(element.background(), NoBackground);
    QVERIFY(!element.monochrome());
    QVERIFY(element.config().isEmpty());

    element.createItem(m_host->engine(), m_host->root());
    QPointer<QQuickItem> item = element.item();
    QVERIFY(item);
    QVERIFY(!item->parentItem()); // the view parents it
    // A second createItem on the same element keeps the first item rather than building another.
    element.createItem(m_host->engine(), m_host->root());
    QCOMPARE(element.item(), item.data());

    // Without a function updateFont() in the face the call is ignored; the
    // element deletes its item.
    {
        FaceElement other(QStringLiteral("qrc:/QML/Value/value.qml"));
        other.createItem(m_host->engine(), m_host->root());
        item = other.item();
    }
    QVERIFY(!item);
}

// Covers three ways a face can fail: a missing file, a root object that is not a QQuickItem, and a
// QML file with errors. Each leaves item() null and yields exactly one warning.
void tst_ElementBase::faceThatFailsLeavesNoItem()
{
    FaceElement missing(QStringLiteral("qrc:/QML/NoSuchFace/face.qml"));
    missing.createItem(m_host->engine(), m_host->root());
    QVERIFY(!missing.item());
    QCOMPARE(warnings().size(), 1);
    QVERIFY(warnings().first().contains(QLatin1String("NoSuchFace")));

    // The other operations do nothing without an item.
    missing.setGeometry(1, 2, 3, 4);
    missing.setBackground(Day);
    missing.updateFont();
    // setBackground still records the mode without an item, so background() reports Day.
    QCOMPARE(missing.background(), int(Day));

    // A face that is not a Qt Quick item is refused too.
    m_log->clear();
    FaceElement notAnItem(QStringLiteral("qrc:/tests/notanitem.qml"));
    notAnItem.createItem(m_host->engine(), m_host->root());
    QVERIFY(!notAnItem.item());
    QCOMPARE(warnings().size(), 1);

    m_log->clear();
    FaceElement broken(QStringLiteral("qrc:/tests/broken.qml"));
    broken.createItem(m_host->engine(), m_host->root());
    QVERIFY(!broken.item());
    QCOMPARE(warnings().size(), 1);
    QVERIFY(warnings().first().contains(QLatin1String("broken.qml")));
}

void tst_ElementBase::faceReadsTheRoot()
{
    // Faces are made in the root's context and follow its properties.
    FaceElement element(QStringLiteral("qrc:/QML/Value/value.qml"));
    element.createItem(m_host->engine(), m_host->root());
    QVERIFY(element.item());
    // With frame true the face's border is 1 wide; with false it is 0.
    m_host->root()->setProperty("frame", true);
    QCOMPARE(element.item()->property("border").value<QObject *>()->property("width").toInt(), 1);
    m_host->root()->setProperty("frame", false);
    QCOMPARE(element.item()->property("border").value<QObject *>()->property("width").toInt(), 0);
    // Put back to true because the root is shared with the slots that run later.
    m_host->root()->setProperty("frame", true);
}

void tst_ElementBase::geometryAndFont()
{
    FaceElement element(QStringLiteral("qrc:/QML/Value/value.qml"));
    element.createItem(m_host->engine(), m_host->root());
    QVERIFY(element.item());
    element.setGeometry(10, 20, 300, 200);
    QCOMPARE(element.item()->position(), QPointF(10, 20));
    QCOMPARE(element.item()->size(), QSizeF(300, 200));

    // updateFont hands the root's user font to the face.
    m_host->root()->setProperty("fontfamily", QStringLiteral("DejaVu Sans"));
    element.updateFont();
    QCOMPARE(element.item()->property("textfont").value<QFont>().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(element.item()->property("digitfont").value<QFont>().family(), QStringLiteral("DejaVu Sans"));
    // The digit font's pixel size is 0.9 times the element height times the root's digitSize,
    // truncated; with height 200 and a digitSize of 0.5 that is int(90.0) = 90.
    QCOMPARE(element.item()->property("digitfont").value<QFont>().pixelSize(),
             int(0.9 * 200 * m_host->root()->property("digitSize").toDouble()));
}

// Only keys already in options take their value from config. Config keys that options lacks are
// never added, and keys differ by letter case. E.g. options {min 0, max 10} with config {min 5,
// label kn} give {min 5, max 10}.
void tst_ElementBase::mergeOptions_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QVariantMap>("merged");

    const QVariantMap config {{QStringLiteral("min"), 5}, {QStringLiteral("label"), QStringLiteral("kn")}};
    QTest::newRow("empty options stay empty") << QVariantMap() << config << QVariantMap();
    QTest::newRow("present keys replaced, no key added")
        << QVariantMap {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}} << config
        << QVariantMap {{QStringLiteral("min"), 5}, {QStringLiteral("max"), 10}};
    QTest::newRow("empty config changes nothing") << QVariantMap {{QStringLiteral("min"), 0}} << QVariantMap()
                                                  << QVariantMap {{QStringLiteral("min"), 0}};
    QTest::newRow("letter case counts")
        << QVariantMap {{QStringLiteral("Min"), 0}} << config << QVariantMap {{QStringLiteral("Min"), 0}};
}

void tst_ElementBase::mergeOptions()
{
    QFETCH(QVariantMap, options);
    QFETCH(QVariantMap, config);
    QFETCH(QVariantMap, merged);
    ::mergeOptions(options, config);
    QCOMPARE(options, merged);
}

// The .moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(tst_ElementBase)
#include "tst_elementbase.moc"
