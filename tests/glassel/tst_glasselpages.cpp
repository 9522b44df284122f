/*
 * Tests the screen selection page, the setup help overlay and the label that fits its text, each
 * built on its own. initTestCase starts a simulated server box on its own thread, connects the
 * config link to it and creates the server interface, and all three stay alive for the whole run.
 * The setup help tests first fill the simulator through m_sim.run and only then build the widget,
 * which reads that data. rows() builds the DataObject list that a ScreenSelection takes over.
 * expectedPixelSize repeats the label's sizing rule, so the label's result can be checked against
 * it.
 */
#include "autosizedlabel.h"
#include "configlink.h"
#include "dashboardservice.h"
#include "dataobject.h"
#include "logcapture.h"
#include "quickitems.h"
#include "rpcfaults.h"
#include "screenselection.h"
#include "serverinterface.h"
#include "setuphelpscreen.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using nlohmann::json;

namespace {

// Each entry holds a name, a serial and an optional third field, and at least two fields are
// required because at(1) is used. value(2) gives an empty string when the third field is absent,
// so only the literal "current" marks a row selected. The objects have no parent, so the page they
// are handed to must take them, as selectionOwnsRows checks.
QList<QObject *> rows(const QList<QStringList> &entries)
{
    QList<QObject *> list;
    for (const QStringList &entry : entries)
        list << new DataObject(entry.at(0), entry.at(1), entry.value(2) == QLatin1String("current"));
    return list;
}

// A null item gives an invalid QColor, so a missing item fails the comparison instead of crashing.
QColor itemColour(QQuickItem *item)
{
    return item ? item->property("color").value<QColor>() : QColor();
}

// What the label's paint rule gives: the smaller of the height share and the
// width share scaled from a 32-pixel measure, truncated.
int expectedPixelSize(const QString &text, const QSize &size, double factor)
{
    // A text's advance grows in proportion to the pixel size, so one measure at 32 pixels is
    // enough. Take "12" in 1014x374 at 0.8: the height share is 299.2. The width share is
    // 811.2*32/w32, so the height wins whenever the 32-pixel advance stays below about 86 pixels.
    QFont font;
    font.setPixelSize(32);
    const int w32 = QFontMetrics(font).horizontalAdvance(text);
    double pixels = size.height() * factor;
    // Empty text measures 0, so the width share is skipped and there is no division by zero. In a
    // 300x100 label at 0.8 that gives the height share alone, 80.
    if (w32 > 0)
        pixels = std::min(pixels, size.width() * factor * 32 / w32);
    // The value is truncated, not rounded, so 299.2 gives 299.
    return int(pixels);
}

} // namespace

// The screen selection page, the setup overlay and their parts, on their own:
// the rows, the label that fits its text, and the overlay against the
// simulated box.
class tst_GlasselPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void dataObjectNotifiesChanges();
    void autoSizedLabel_data();
    void autoSizedLabel();
    void autoSizedLabelTooSmallDrawsFill();
    void setupHelpScreen();
    void setupHelpAfterFailedCall();
    void selectionRows_data();
    void selectionRows();
    void selectionTapEmitsSerial();
    void selectionSwitch_data();
    void selectionSwitch();
    void selectionEmpty();
    void selectionOwnsRows();

private:
    // The simulated box lives on its own thread; tests reach it only through run and RpcFaults.
    SimThread m_sim;
    // Connected to the simulated box in initTestCase and released in cleanupTestCase.
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<ServerInterface> m_server;
};

// The version label of setupHelpScreen is expected to show the version set here with a leading
// "v". The test ports are chosen before the simulator starts, so it binds to them. The link is
// connected before the server interface is created.
void tst_GlasselPages::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_glasselpages"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
    TestServerBox::useTestPorts();
    const QHostAddress box = TestAddress::host(TestAddress::GlasselPagesBox);
    QVERIFY(m_sim.start(box, TestServerBox::options()));
    QVERIFY(connectConfigLink(m_link, box));
    m_server = std::make_unique<ServerInterface>(1);
}

// The server is released before the link, while m_sim is still running; m_sim goes only with the
// test object.
void tst_GlasselPages::cleanupTestCase()
{
    m_server.reset();
    m_link.reset();
}

// Setting a value equal to the current one emits nothing. Each real change emits the single none
// signal once, so three changes give a count of 3. A write through setProperty goes through the
// same notifier and gives 4, and it leaves the other two properties as they were.
void tst_GlasselPages::dataObjectNotifiesChanges()
{
    DataObject row(QStringLiteral("Mast"), QStringLiteral("VEK-1"), false);
    QSignalSpy none(&row, &DataObject::none);
    row.setName(QStringLiteral("Mast"));
    row.setSerial(QStringLiteral("VEK-1"));
    row.setSelected(false);
    QCOMPARE(none.count(), 0);
    row.setName(QStringLiteral("Helm"));
    row.setSerial(QStringLiteral("VEK-2"));
    row.setSelected(true);
    QCOMPARE(none.count(), 3);
    QVERIFY(row.setProperty("name", QStringLiteral("Saloon")));
    QCOMPARE(none.count(), 4);
    QCOMPARE(row.property("selected").toBool(), true);
    QCOMPARE(row.property("serial").toString(), QStringLiteral("VEK-2"));
}

// byWidth tells whether the width share is the smaller one. The 1014x374 rows use the size of the
// setup help's position label, and the 0.9 row uses its factor.
void tst_GlasselPages::autoSizedLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("byWidth");

    QTest::newRow("long text by the width")
        << QStringLiteral("Chart table by the companionway") << QSize(400, 200) << 0.8 << true;
    QTest::newRow("short text by 0.8 of the height") << QStringLiteral("12") << QSize(1014, 374) << 0.8 << false;
    QTest::newRow("position by 0.9 of the height") << QStringLiteral("12") << QSize(1014, 374) << 0.9 << false;
    QTest::newRow("empty text by the height") << QString() << QSize(300, 100) << 0.8 << false;
}

// Beyond matching the helper, a width-bound size must lie below the height share and must fit the
// text into the width share. One pixel of slack is allowed for rounding of the advance at that
// size.
void tst_GlasselPages::autoSizedLabel()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(double, factor);
    QFETCH(bool, byWidth);

    AutoSizedLabel label(text);
    label.setFactor(factor);
    label.resize(size);
    const int pixels = label.textPixelSize();
    QCOMPARE(pixels, expectedPixelSize(text, size, factor));
    if (byWidth) {
        QVERIFY(pixels < int(size.height() * factor));
        QFont font;
        font.setPixelSize(pixels);
        QVERIFY(QFontMetrics(font).horizontalAdvance(text) <= size.width() * factor + 1);
    } else {
        QCOMPARE(pixels, int(size.height() * factor));
    }
}

// A label with no room draws its black fill and nothing else: no font of
// size 0 is asked for.
void tst_GlasselPages::autoSizedLabelTooSmallDrawsFill()
{
    // Each size leaves no room: (200,1) gives a height share of 0.8, truncated to 0, and (1,40)
    // gives a width share of 0.8*32/w32, also below 1.
    for (const QSize &size : {QSize(0, 0), QSize(200, 1), QSize(1, 40)}) {
        AutoSizedLabel label(QStringLiteral("Chart table"));
        label.resize(size);
        QCOMPARE(label.textPixelSize(), 0);
    }
    // The capture collects any warning raised while painting, such as the one Qt gives for a font
    // pixel size of 0.
    LogCapture log;
    AutoSizedLabel label(QStringLiteral("Chart table"));
    // White text on the black fill, so any text drawn into the 60x1 strip would show as a pixel
    // that is not black.
    label.setColour(Qt::white);
    label.resize(60, 1);
    const QImage image = label.grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixelColor(x, 0), QColor(Qt::black));
    QVERIFY(log.warnings().isEmpty());
}

void tst_GlasselPages::setupHelpScreen()
{
    // The instrument and its Position value must be in the simulator before the screen is built,
    // because the constructor reads them.
    m_sim.run([](ServerBoxSim &sim) {
        DashboardService *dashboard = sim.dashboard();
        dashboard->registerInstrument({{"serial", "VEK-40012"}, {"layoutType", "KR508"}, {"orientation", "L"}});
        dashboard->writeInstrumentData({{"serial", "VEK-40012"}, {"name", "Position"}, {"value", 12}});
    });
    QWidget window;
    window.resize(1024, 768);
    window.show();
    SetupHelpScreen help(QStringLiteral("VEK-40012"), &window);
    help.show();
    // The overlay takes its parent's size.
    QCOMPARE(help.size(), QSize(1024, 768));
    QCOMPARE(help.objectName(), QStringLiteral("setupHelp"));
    QCOMPARE(help.positionLabel()->text(), QStringLiteral("12"));
    QCOMPARE(help.locationLabel()->text(), QStringLiteral("(set location)"));
    QCOMPARE(help.serialLabel()->text(), QStringLiteral("VEK-40012"));
    QCOMPARE(help.serialLabel()->colour(), QColor(QStringLiteral("green")));
    QCOMPARE(help.versionLabel()->text(), QStringLiteral("v3.6.0"));
    QCOMPARE(help.positionLabel()->factor(), 0.9);
    QCOMPARE(help.locationLabel()->factor(), 0.8);

    // The frame takes the top 576 pixels, three quarters of 768, and the serial strip takes the
    // 192 below it. The frame's geometry is polled because layout can settle after show. Inside
    // the 5-pixel border the labels are 1014 wide (1024 minus 2*5); the location label starts at
    // 5+374+5=384 and ends at 566, which is 576 minus 10.
    QTRY_COMPARE(help.frame()->geometry(), QRect(0, 0, 1024, 576));
    QCOMPARE(help.positionLabel()->geometry(), QRect(5, 5, 1014, 374));
    QCOMPARE(help.locationLabel()->geometry(), QRect(5, 384, 1014, 182));
    QCOMPARE(help.serialLabel()->geometry(), QRect(0, 576, 1024, 192));
    QCOMPARE(help.versionLabel()->geometry(), QRect(6, 732, 1024, 30));
    // Later children lie above earlier ones; the version above the serial.
    const QObjectList children = help.children();
    // children() lists widgets in creation order, and that order decides stacking.
    QVERIFY(children.indexOf(help.frame()) < children.indexOf(help.positionLabel()));
    QVERIFY(children.indexOf(help.serialLabel()) < children.indexOf(help.versionLabel()));
    QCOMPARE(help.frame()->styleSheet(),
             QStringLiteral("QWidget { font: bold 300px; color: white; background: black; border: 5px solid "
                            "#A9A9A9; border-radius: 6px; border-style: outset; }"));
    QCOMPARE(help.versionLabel()->styleSheet(), QStringLiteral("QLabel { color: #BEBEBE; font-size: 21px; }"));

    // A location from the server is drawn as it stands, markup and all.
    m_sim.run([](ServerBoxSim &sim) {
        sim.dashboard()->writeInstrumentData(
            {{"serial", "VEK-40012"}, {"name", "Location"}, {"value", "<b>x</b>"}});
    });
    // refresh reads the instrument data again.
    help.refresh();
    QCOMPARE(help.locationLabel()->text(), QStringLiteral("<b>x</b>"));
    // The instrument is removed so that the next test starts without it.
    m_sim.run([](ServerBoxSim &sim) { sim.dashboard()->deleteInstrument({{"serial", "VEK-40012"}}); });
}

// A fault set on getInstrumentData before construction must leave the defaults "0" and "(set
// location)". A later refresh is expected to show this serial's values from the simulator.
void tst_GlasselPages::setupHelpAfterFailedCall()
{
    QWidget window;
    window.resize(1024, 768);
    RpcFaults::set(m_sim, QStringLiteral("getInstrumentData"), RpcFaults::errorObject(1));
    SetupHelpScreen help(QStringLiteral("VEK-10231"), &window);
    QCOMPARE(help.positionLabel()->text(), QStringLiteral("0"));
    QCOMPARE(help.locationLabel()->text(), QStringLiteral("(set location)"));
    help.refresh();
    QCOMPARE(help.positionLabel()->text(), QStringLiteral("1"));
    QCOMPARE(help.locationLabel()->text(), QStringLiteral("Mast"));
}

// other is the expected foreground, and the background is always the opposite of it.
void tst_GlasselPages::selectionRows_data()
{
    QTest::addColumn<bool>("muro");
    QTest::addColumn<QColor>("other");
    QTest::newRow("night scheme") << false << QColor(Qt::white);
    QTest::newRow("muro scheme") << true << QColor(Qt::black);
}

// The rows are created after the page loads, so the test waits for the last one. The row marked
// current has a red name, and the others use the foreground colour. The empty message stays hidden
// while there are rows.
void tst_GlasselPages::selectionRows()
{
    QFETCH(bool, muro);
    QFETCH(QColor, other);
    ScreenSelection selection(rows({{"Saloon PC", "Glassel-1L"},
                                    {"Mast", "VEK-10231", "current"},
                                    {"<b>x</b>", "VEK-99"}}),
                              muro);
    selection.resize(1024, 768);
    selection.show();
    QCOMPARE(selection.source(), QUrl(QStringLiteral("qrc:/ScreenSelection.qml")));
    QCOMPARE(selection.resizeMode(), QQuickWidget::SizeRootObjectToView);
    QVERIFY(selection.testAttribute(Qt::WA_AcceptTouchEvents));
    QCOMPARE(selection.quickWindow()->color(), muro ? QColor(Qt::white) : QColor(Qt::black));
    QQuickItem *root = selection.rootObject();
    QVERIFY(root);
    QCOMPARE(root->property("fgcolor").value<QColor>(), other);
    QCOMPARE(root->property("bgcolor").value<QColor>(), muro ? QColor(Qt::white) : QColor(Qt::black));

    QTRY_VERIFY(findQuickItem(&selection, QStringLiteral("screenRow_VEK-99")));
    QCOMPARE(itemColour(findQuickItem(&selection, QStringLiteral("screenName_VEK-10231"))), QColor(Qt::red));
    QCOMPARE(itemColour(findQuickItem(&selection, QStringLiteral("screenName_Glassel-1L"))), other);
    QQuickItem *row = findQuickItem(&selection, QStringLiteral("screenRow_Glassel-1L"));
    QCOMPARE(row->width(), 360.0);
    QCOMPARE(row->height(), 60.0);
    QVERIFY(!findQuickItem(&selection, QStringLiteral("emptyMessage"))->isVisible());

    // A server's text is never markup.
    QQuickItem *markup = findQuickItem(&selection, QStringLiteral("screenName_VEK-99"));
    QCOMPARE(markup->property("text").toString(), QStringLiteral("<b>x</b>"));
    QCOMPARE(markup->property("textFormat").toInt(), 0); // Text.PlainText

    QQuickItem *muroSwitch = findQuickItem(&selection, QStringLiteral("muroSwitch"));
    QCOMPARE(muroSwitch->property("checked").toBool(), muro);
    QCOMPARE(muroSwitch->property("text").toString(), QStringLiteral("Muro mode"));
}

// A tap on a row emits ElementSelected with that row's serial, exactly once.
void tst_GlasselPages::selectionTapEmitsSerial()
{
    ScreenSelection selection(rows({{"Saloon PC", "Glassel-1L"}, {"Mast", "VEK-10231"}}), false);
    selection.resize(1024, 768);
    selection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selection));
    QSignalSpy selected(&selection, &ScreenSelection::ElementSelected);
    QTRY_VERIFY(findQuickItem(&selection, QStringLiteral("screenRow_VEK-10231")));
    clickQuickItem(&selection, findQuickItem(&selection, QStringLiteral("screenRow_VEK-10231")));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), QStringLiteral("VEK-10231"));

    // Every key the page receives stays with it.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    // A back key must be accepted so that it does not reach any parent.
    QCoreApplication::sendEvent(&selection, &back);
    QVERIFY(back.isAccepted());
}

void tst_GlasselPages::selectionSwitch_data()
{
    QTest::addColumn<bool>("muro");
    QTest::newRow("from the night scheme") << false;
    QTest::newRow("from the muro scheme") << true;
}

// The switch emits ModeChanged with its new state on each click and never for the state it starts
// in.
void tst_GlasselPages::selectionSwitch()
{
    QFETCH(bool, muro);
    ScreenSelection selection(rows({{"Mast", "VEK-10231"}}), muro);
    selection.resize(1024, 768);
    selection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selection));
    QSignalSpy changed(&selection, &ScreenSelection::ModeChanged);
    // Letting queued events run first means any emission at start-up would already show in the
    // count.
    QTest::qWait(0);
    QCOMPARE(changed.count(), 0); // not for the first state
    QQuickItem *muroSwitch = findQuickItem(&selection, QStringLiteral("muroSwitch"));
    clickQuickItem(&selection, muroSwitch, 0.1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().first().toBool(), !muro);
    clickQuickItem(&selection, muroSwitch, 0.1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toBool(), muro);
}

// With no rows the page shows its fixed rich-text message in the night scheme's white and hides
// the list, but the switch stays visible.
void tst_GlasselPages::selectionEmpty()
{
    ScreenSelection selection({}, false);
    selection.resize(1024, 768);
    selection.show();
    QQuickItem *message = findQuickItem(&selection, QStringLiteral("emptyMessage"));
    QVERIFY(message);
    QVERIFY(message->isVisible());
    QCOMPARE(message->property("textFormat").toInt(), 1); // Text.RichText: the fixed text only
    QCOMPARE(message->property("text").toString(),
             QStringLiteral("No screens available!<br /><br />Use Marovex to<br />configure your system."));
    QCOMPARE(itemColour(message), QColor(Qt::white));
    QVERIFY(!findQuickItem(&selection, QStringLiteral("screenListView"))->isVisible());
    QVERIFY(findQuickItem(&selection, QStringLiteral("muroSwitch"))->isVisible());
}

// The page takes the rows as children, so destroying it deletes them and the QPointer becomes
// null.
void tst_GlasselPages::selectionOwnsRows()
{
    const QList<QObject *> list = rows({{"Mast", "VEK-10231"}, {"Helm", "VEK-10472"}});
    QPointer<QObject> first = list.first();
    auto selection = std::make_unique<ScreenSelection>(list, false);
    QCOMPARE(first->parent(), selection.get());
    selection.reset();
    QVERIFY(!first);
}

QTEST_MAIN(tst_GlasselPages)
#include "tst_glasselpages.moc"
