#include "abstractelement.h"
#include "backgroundmode.h"
#include "boatstate.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QJsonObject value(int id, const QString &name)
{
    return {{"Element", "Value"}, {"ValueID", id}, {"Name", name}, {"Unit", 12}, {"TrailingDigits", 2}};
}

QJsonArray rect(int x, int y, int w, int h)
{
    return {x, y, w, h};
}

// The dashboard the tests build from: KR508L layouts only.
QJsonObject testDashboard()
{
    QJsonObject twelve;
    QJsonArray twelveValues;
    for (int k = 1; k <= 12; ++k) {
        twelve.insert(QString::number(k), rect(k * 20, 0, 10, 10));
        twelveValues.append(value(900 + k, QStringLiteral("E%1").arg(k))); // ids the boat does not know: their names stay
    }
    const QJsonObject layouts {
        {"KR508L",
         QJsonObject {
             // Three quarters; the bottom right quarter stays empty.
             {"1",
              QJsonObject {
                  {"1", rect(0, 0, 512, 384)}, {"2", rect(512, 0, 512, 384)}, {"3", rect(0, 384, 512, 384)}}},
             {"2", QJsonObject {{"1", rect(0, 0, 512, 384)}, {"2", rect(512, 0, 512, 384)}}},
             // 3 pixels from a corner snaps, 4 do not.
             {"3",
              QJsonObject {
                  {"1", rect(0, 0, 100, 100)}, {"2", rect(103, 2, 100, 100)}, {"3", rect(0, 104, 100, 100)}}},
             {"4", twelve},
             // A zero width and a short entry are left out.
             {"5",
              QJsonObject {{"1", rect(0, 0, 100, 100)},
                           {"2", rect(100, 0, 0, 100)},
                           {"3", QJsonArray {200, 0, 100}},
                           {"4", rect(300, 0, 100, 100)}}},
         }},
    };
    const QJsonObject bsp = value(103, "Boat Speed");
    const QJsonObject awa = value(113, "Apparent Wind Angle");
    const QJsonObject dpt = value(106, "Depth");
    const QJsonObject monitors {
        {"1",
         QJsonObject {{"presets",
                       QJsonObject {
                           {"1", QJsonArray {bsp, awa, dpt}},
                           {"2", QJsonArray {awa, bsp}},
                           {"3", QJsonArray {bsp, awa, dpt}},
                           {"4", twelveValues},
                           {"5", QJsonArray {bsp, dpt}},
                           {"6", QJsonArray {bsp}},
                           {"7",
                            QJsonArray {QJsonObject {{"Element", "Gauge"}, {"ValueID", 103}},
                                        QJsonObject {{"Element", "Sextant"}}, awa}},
                       }}}},
    };
    return {{"layouts", layouts}, {"monitors", monitors}};
}

MonitorConfig preset(int presetNr, int layoutNr)
{
    return {{QStringLiteral("Preset"), presetNr},
            {QStringLiteral("Preset%1").arg(presetNr), QVariantMap {{QStringLiteral("Layout"), layoutNr}}}};
}

QRect geometryOf(const AbstractElement *element)
{
    const QQuickItem *item = element->item();
    return QRect(int(item->x()), int(item->y()), int(item->width()), int(item->height()));
}

QString description(const AbstractElement *element)
{
    return element->item()->property("description").toString();
}

} // namespace

class tst_MainInstrumentView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void defaultsAndClamps_data();
    void defaultsAndClamps();
    void aspectScaling_data();
    void aspectScaling();
    void cornerSnapping();
    void reuseOnRebuild();
    void layoutRetry();
    void unknownLayoutTypePlacesNothing();
    void shortReplies();
    void layoutEntriesLeftOut();
    void textKeyOrder();
    void background_data();
    void background();
    void backgroundAppliedOnceAndAfterBuild();
    void monochromeView();
    void selection();
    void selectionAcrossRebuilds();
    void selectionFrameWithoutHiding();
    void pressAndHold();
    void fontFamily();
    void liveValuesAndPixels();
    void destructionDeletesElements();

private:
    QVector<RpcDispatcher::Call> calls();
    std::unique_ptr<MainInstrumentView> makeView(bool selectable = true, bool hideEmpty = true,
                                                 bool monochrome = false);
    void click(MainInstrumentView &view, const QPoint &point);

    QStringList messagesContaining(const QString &text) const { return m_log->lines().filter(text); }

    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::MainInstrumentView)};
    std::unique_ptr<ServerInterface> m_server;
    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place
};

void tst_MainInstrumentView::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    QJsonObject scenario = QJsonDocument::fromJson(BoatState::defaultScenario()).object();
    scenario.insert(QStringLiteral("dashboard"), testDashboard());
    const QByteArray json = QJsonDocument(scenario).toJson();
    QVERIFY(m_sim.get<bool>([&](ServerBoxSim &sim) { return sim.boat()->loadScenario(json); }));

    m_server = std::make_unique<ServerInterface>(0);
    ServerInterface::setServerAddress(m_address);
    smallDataClient::setServerAddress(m_address);
    initMainInstrumentResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
}

void tst_MainInstrumentView::init()
{
    m_log->clear();
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->clearCalls();
        sim.rpc()->dispatcher()->clearFaults();
        sim.boat()->setValue(103, 3.5, 1);
        sim.boat()->setValue(113, 38.0, 1);
        sim.boat()->setValue(106, 12.5, 1);
    });
}

QVector<RpcDispatcher::Call> tst_MainInstrumentView::calls()
{
    return m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
}

std::unique_ptr<MainInstrumentView> tst_MainInstrumentView::makeView(bool selectable, bool hideEmpty,
                                                                     bool monochrome)
{
    auto view = std::make_unique<MainInstrumentView>(selectable, hideEmpty, monochrome);
    view->show();
    return view;
}

void tst_MainInstrumentView::click(MainInstrumentView &view, const QPoint &point)
{
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, point);
}

void tst_MainInstrumentView::defaultsAndClamps_data()
{
    QTest::addColumn<MonitorConfig>("config");
    QTest::addColumn<int>("presetNr");
    QTest::addColumn<int>("layoutNr");
    QTest::addColumn<double>("textSizeFactor");
    QTest::addColumn<bool>("frame");

    QTest::newRow("no keys") << MonitorConfig() << 1 << 1 << 1.0 << true;
    for (double factor : {3.5, 0.05, -1.0})
        QTest::newRow(qPrintable(QStringLiteral("factor %1").arg(factor)))
            << MonitorConfig {{"TextSizeFactor", factor}} << 1 << 1 << 1.0 << true;
    for (double factor : {3.0, 0.1, 1.5})
        QTest::newRow(qPrintable(QStringLiteral("factor %1 kept").arg(factor)))
            << MonitorConfig {{"TextSizeFactor", factor}} << 1 << 1 << factor << true;
    QTest::newRow("factor as text") << MonitorConfig {{"TextSizeFactor", "2.5"}} << 1 << 1 << 2.5 << true;
    QTest::newRow("factor not a number")
        << MonitorConfig {{"TextSizeFactor", "nan"}} << 1 << 1 << 1.0 << true;
    QTest::newRow("preset 0") << MonitorConfig {{"Preset", 0}} << 1 << 1 << 1.0 << true;
    QTest::newRow("preset -3") << MonitorConfig {{"Preset", -3}} << 1 << 1 << 1.0 << true;
    QTest::newRow("preset 2, layout 2") << preset(2, 2) << 2 << 2 << 1.0 << true;
    QTest::newRow("layout 0") << preset(2, 0) << 2 << 1 << 1.0 << true;
    QTest::newRow("layout of another preset")
        << MonitorConfig {{"Preset", 2}, {"Preset1", QVariantMap {{"Layout", 2}}}} << 2 << 1 << 1.0 << true;
    QTest::newRow("no frames") << MonitorConfig {{"Frame", false}} << 1 << 1 << 1.0 << false;
}

void tst_MainInstrumentView::defaultsAndClamps()
{
    QFETCH(MonitorConfig, config);
    QFETCH(int, presetNr);
    QFETCH(int, layoutNr);
    QFETCH(double, textSizeFactor);
    QFETCH(bool, frame);

    auto view = makeView();
    QVERIFY(!view->isRefreshing());
    view->buildMonitor(QStringLiteral("KR508L"), 1, config, 1024, 768);

    const auto served = calls();
    QCOMPARE(served.size(), 2);
    QCOMPARE(served[0].method, QStringLiteral("getLayout"));
    QCOMPARE(served[0].params, nlohmann::json({{"layoutType", "KR508L"}, {"layoutNr", layoutNr}}));
    QCOMPARE(served[1].method, QStringLiteral("getView"));
    const int count = layoutNr == 1 ? 3 : 2;
    QCOMPARE(served[1].params,
             nlohmann::json(
                 {{"layoutType", "KR508L"}, {"monitorNr", 1}, {"presetNr", presetNr}, {"count", count}}));

    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), count);
    for (AbstractElement *element : placed)
        QCOMPARE(element->item()->property("userFactor").toDouble(), textSizeFactor);
    QCOMPARE(view->rootObject()->property("frame").toBool(), frame);
    QCOMPARE(view->dayBackground(), QColor(Qt::white));
    QVERIFY(view->isRefreshing());
    QCOMPARE(view->refreshInterval(), 100);
    QCOMPARE(messagesContaining(QStringLiteral("Build Monitor starts")).size(), 1);
    QCOMPARE(messagesContaining(QStringLiteral("Build Monitor took")).size(), 1);
}

void tst_MainInstrumentView::aspectScaling_data()
{
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("fixed");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");

    QTest::newRow("model size") << QSize(1024, 768) << QSize(1024, 768) << QRect(0, 0, 512, 384)
                                << QRect(512, 0, 512, 384);
    QTest::newRow("half") << QSize(512, 384) << QSize(512, 384) << QRect(0, 0, 256, 192)
                          << QRect(256, 0, 256, 192);
    QTest::newRow("too wide") << QSize(2048, 768) << QSize(1187, 768) << QRect(0, 0, 593, 384)
                              << QRect(593, 0, 593, 384);
    QTest::newRow("too tall") << QSize(1024, 1536) << QSize(1024, 890) << QRect(0, 0, 512, 445)
                              << QRect(512, 0, 512, 445);
    QTest::newRow("a little wide") << QSize(1100, 768) << QSize(1100, 768) << QRect(0, 0, 550, 384)
                                   << QRect(550, 0, 550, 384);
}

void tst_MainInstrumentView::aspectScaling()
{
    QFETCH(QSize, target);
    QFETCH(QSize, fixed);
    QFETCH(QRect, first);
    QFETCH(QRect, second);

    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), target.width(), target.height());
    QCOMPARE(view->minimumSize(), fixed);
    QCOMPARE(view->maximumSize(), fixed);
    QCOMPARE(view->sizeHint(), fixed);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 3);
    QCOMPARE(geometryOf(placed[0]), first);
    // The second starts at the first's top right corner and snaps onto it.
    QCOMPARE(geometryOf(placed[1]), second);
    // Every resize scales: nothing of it belongs in the log.
    QVERIFY(m_log->startingWith(QStringLiteral("scale a")).isEmpty());
}

void tst_MainInstrumentView::cornerSnapping()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(3, 3), 1024, 768);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 3);
    QCOMPARE(geometryOf(placed[0]), QRect(0, 0, 100, 100));
    // 3 and 2 pixels from the first one's top right corner: moved and grown.
    QCOMPARE(geometryOf(placed[1]), QRect(100, 0, 103, 102));
    // 4 pixels below its bottom left corner: left alone.
    QCOMPARE(geometryOf(placed[2]), QRect(0, 104, 100, 100));
}

void tst_MainInstrumentView::reuseOnRebuild()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QCOMPARE(messagesContaining(QStringLiteral("create element")).size(), 3);
    const QList<AbstractElement *> first = view->placedElements();

    m_log->clear();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QCOMPARE(messagesContaining(QStringLiteral("create element")).size(), 0);
    QCOMPARE(messagesContaining(QStringLiteral("reuse element")).size(), 3);
    QCOMPARE(view->cachedElements().size(), 3);
    const QList<AbstractElement *> again = view->placedElements();
    QCOMPARE(QSet<AbstractElement *>(again.begin(), again.end()),
             QSet<AbstractElement *>(first.begin(), first.end()));

    // Two values after three: two are reused, the third waits hidden and unparented.
    m_log->clear();
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(2, 2), 1024, 768);
    QCOMPARE(messagesContaining(QStringLiteral("create element")).size(), 0);
    QCOMPARE(view->cachedElements().size(), 3);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 2);
    QCOMPARE(description(placed[0]), QStringLiteral("Apparent Wind Angle"));
    QCOMPARE(description(placed[1]), QStringLiteral("Boat Speed"));
    int hidden = 0;
    for (AbstractElement *element : view->cachedElements()) {
        if (!placed.contains(element)) {
            ++hidden;
            QVERIFY(!element->item()->isVisible());
            QVERIFY(!element->item()->parentItem());
        } else {
            QVERIFY(element->item()->isVisible());
            QCOMPARE(element->item()->parentItem(), view->rootObject());
        }
    }
    QCOMPARE(hidden, 1);
    // The channel holds the requests of the placed elements only.
    QCOMPARE(view->valueClient()->valueRequests().size(), 2);
}

void tst_MainInstrumentView::layoutRetry()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(1, 42), 1024, 768);
    const auto served = calls();
    QCOMPARE(served.size(), 3);
    QCOMPARE(served[0].params["layoutNr"], 42);
    QCOMPARE(served[1].method, QStringLiteral("getLayout"));
    QCOMPARE(served[1].params["layoutNr"], 1);
    QCOMPARE(served[2].params["count"], 3);
    QCOMPARE(view->placedElements().size(), 3);
}

void tst_MainInstrumentView::unknownLayoutTypePlacesNothing()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QCOMPARE(view->placedElements().size(), 3);

    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    view->buildMonitor(QStringLiteral("ZA36L"), 1, preset(1, 4), 1280, 800);
    const auto served = calls();
    QCOMPARE(served.size(), 3);
    QCOMPARE(served[0].params["layoutNr"], 4);
    QCOMPARE(served[1].params["layoutNr"], 1);
    QCOMPARE(served[2].params["count"], 0);
    QCOMPARE(view->placedElements().size(), 0);
    for (AbstractElement *element : view->cachedElements())
        QVERIFY(!element->item()->isVisible());
    QVERIFY(view->valueClient()->valueRequests().isEmpty());
}

void tst_MainInstrumentView::shortReplies()
{
    auto view = makeView();
    // One element's settings for three rectangles.
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(6, 1), 1024, 768);
    QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 3);
    QCOMPARE(description(placed[0]), QStringLiteral("Boat Speed"));
    QCOMPARE(description(placed[1]), QStringLiteral("Unconfigured Element"));
    QCOMPARE(description(placed[2]), QStringLiteral("Unconfigured Element"));

    // A failed "getView": every position unconfigured, nothing read past the end.
    m_sim.run([](ServerBoxSim &sim) {
        RpcDispatcher::Fault fault;
        fault.kind = RpcDispatcher::Fault::ErrorObject;
        sim.rpc()->dispatcher()->setFault(QStringLiteral("getView"), fault);
    });
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    placed = view->placedElements();
    QCOMPARE(placed.size(), 3);
    for (AbstractElement *element : placed)
        QCOMPARE(description(element), QStringLiteral("Unconfigured Element"));
}

void tst_MainInstrumentView::layoutEntriesLeftOut()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(5, 5), 1024, 768);
    const QList<AbstractElement *> placed = view->placedElements();
    // The zero width and the entry with three numbers are skipped; the
    // positions after them move up.
    QCOMPARE(placed.size(), 2);
    QCOMPARE(geometryOf(placed[0]), QRect(0, 0, 100, 100));
    QCOMPARE(geometryOf(placed[1]), QRect(300, 0, 100, 100));
    QCOMPARE(description(placed[1]), QStringLiteral("Depth"));
    QCOMPARE(calls().last().params["count"], 2);
    QCOMPARE(messagesContaining(QStringLiteral("instead of four")).size(), 1);
}

void tst_MainInstrumentView::textKeyOrder()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(4, 4), 1024, 768);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 12);
    // Rectangles come in the order of their keys as text: 1, 10, 11, 12, 2, ...
    const QVector<int> keys {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < placed.size(); ++i) {
        QCOMPARE(geometryOf(placed[i]).x(), keys[i] * 20);
        QCOMPARE(description(placed[i]), QStringLiteral("E%1").arg(i + 1));
    }
}

void tst_MainInstrumentView::background_data()
{
    QTest::addColumn<QString>("dayBackground");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("clear");
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("interval");

    QTest::newRow("day") << "" << int(Day) << QColor(Qt::white) << int(Day) << 100;
    QTest::newRow("day, white named") << "white" << int(Day) << QColor(Qt::white) << int(Day) << 100;
    QTest::newRow("day refused on grey") << "#808080" << int(Day) << QColor(Qt::black) << int(Night) << 100;
    QTest::newRow("night") << "" << int(Night) << QColor(Qt::black) << int(Night) << 100;
    QTest::newRow("mono day") << "#808080" << int(MonoDay) << QColor(Qt::white) << int(MonoDay) << 500;
    QTest::newRow("mono night") << "" << int(MonoNight) << QColor(Qt::black) << int(MonoNight) << 500;
    QTest::newRow("other mode") << "" << 5 << QColor(Qt::black) << int(Night) << 100;
}

void tst_MainInstrumentView::background()
{
    QFETCH(QString, dayBackground);
    QFETCH(int, mode);
    QFETCH(QColor, clear);
    QFETCH(int, applied);
    QFETCH(int, interval);

    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig {{"DayBackground", dayBackground}}, 1024,
                       768);
    QCOMPARE(view->background(), NoBackground);
    for (AbstractElement *element : view->cachedElements())
        QCOMPARE(element->background(), NoBackground);

    view->setBackground(Background(mode));
    // The view keeps the mode asked for, the elements get the one applied.
    QCOMPARE(view->background(), mode);
    QCOMPARE(view->quickWindow()->color(), clear);
    QCOMPARE(view->refreshInterval(), interval);
    for (AbstractElement *element : view->cachedElements())
        QCOMPARE(element->background(), applied);
}

void tst_MainInstrumentView::backgroundAppliedOnceAndAfterBuild()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    view->setBackground(Day);
    AbstractElement *element = view->placedElements().first();
    QCOMPARE(element->background(), int(Day));

    // The same mode again is not applied again...
    element->setBackground(Night);
    view->setBackground(Day);
    QCOMPARE(element->background(), int(Night));
    // ...but every build applies the current mode to every cached element.
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(2, 2), 1024, 768);
    for (AbstractElement *cached : view->cachedElements())
        QCOMPARE(cached->background(), int(Day));
    // New elements get it as well.
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(4, 4), 1024, 768);
    QCOMPARE(view->cachedElements().size(), 12);
    for (AbstractElement *cached : view->cachedElements())
        QCOMPARE(cached->background(), int(Day));
}

void tst_MainInstrumentView::monochromeView()
{
    auto view = makeView(false, true, true);
    QCOMPARE(view->refreshInterval(), 500);
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(7, 1), 1024, 768);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 3);
    for (AbstractElement *element : placed)
        QCOMPARE(QString::fromLatin1(element->metaObject()->className()), QStringLiteral("Value"));
    QVERIFY(messagesContaining(QStringLiteral("Unknown element type")).isEmpty());
    QCOMPARE(view->refreshInterval(), 500);

    view->setBackground(MonoDay);
    QCOMPARE(view->refreshInterval(), 500);
    // The interval follows the mode, whatever the constructor chose.
    view->setBackground(Night);
    QCOMPARE(view->refreshInterval(), 100);
}

void tst_MainInstrumentView::selection()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QSignalSpy changed(view.get(), &MainInstrumentView::SelectionChanged);
    QQuickItem *frame = view->selectionFrame();
    QVERIFY(frame);
    QVERIFY(!frame->isVisible());

    click(*view, QPoint(700, 100));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
    QCOMPARE(view->selected(), 2);
    QVERIFY(frame->isVisible());
    QCOMPARE(QRect(int(frame->x()), int(frame->y()), int(frame->width()), int(frame->height())),
             QRect(512, 0, 512, 384));
    QCOMPARE(frame->property("pen").value<QColor>(), QColor(255, 32, 0));

    // A click on the selected element (under the frame) deselects it.
    click(*view, QPoint(700, 100));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
    QCOMPARE(view->selected(), 0);
    QVERIFY(!frame->isVisible());

    // Outside every element nothing is selected (again), and with a
    // selection nothing changes.
    click(*view, QPoint(800, 600));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
    QVERIFY(!frame->isVisible());
    click(*view, QPoint(100, 500));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 3);
    click(*view, QPoint(800, 600));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(view->selected(), 3);
    QVERIFY(frame->isVisible());

    // A view that is not selectable ignores clicks.
    auto preview = makeView(false);
    preview->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QSignalSpy previewChanged(preview.get(), &MainInstrumentView::SelectionChanged);
    click(*preview, QPoint(100, 100));
    QCOMPARE(previewChanged.count(), 0);
    QCOMPARE(preview->selected(), 0);
    // A tap selects: nothing of it belongs in the log.
    QVERIFY(m_log->startingWith(QStringLiteral("Manage Selected")).isEmpty());
}

void tst_MainInstrumentView::selectionAcrossRebuilds()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    click(*view, QPoint(100, 500));
    QCOMPARE(view->selected(), 3);

    QSignalSpy changed(view.get(), &MainInstrumentView::SelectionChanged);
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 3);
    QCOMPARE(view->selected(), 3);
    QVERIFY(view->selectionFrame()->isVisible());

    // Position 3 is gone in a layout of two.
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(2, 2), 1024, 768);
    QCOMPARE(view->selected(), 0);
    QVERIFY(!view->selectionFrame()->isVisible());
}

void tst_MainInstrumentView::selectionFrameWithoutHiding()
{
    auto view = makeView(true, false);
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QCOMPARE(view->selected(), 0);
    QVERIFY(view->selectionFrame()->isVisible());
}

void tst_MainInstrumentView::pressAndHold()
{
    auto view = makeView(false);
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    QSignalSpy held(view.get(), &MainInstrumentView::PressAndHold);

    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 100));
    QVERIFY(held.wait(5000));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 100));
    QCOMPARE(held.takeFirst().at(0).toInt(), 2);

    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(800, 600));
    QVERIFY(held.wait(5000));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(800, 600));
    QCOMPARE(held.takeFirst().at(0).toInt(), 0);
}

void tst_MainInstrumentView::fontFamily()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    m_log->clear();
    view->setFontFamily(QStringLiteral("DejaVu Sans"));
    view->setFontFamily(QStringLiteral("DejaVu Sans"));
    QCOMPARE(messagesContaining(QStringLiteral("set font family")).size(), 1);
    QCOMPARE(messagesContaining(QStringLiteral("update digit size")).size(), 1);
    QCOMPARE(view->fontFamily(), QStringLiteral("DejaVu Sans"));
    QVERIFY(view->rootObject()->property("digitSize").toDouble() > 1.0);
    for (AbstractElement *element : view->cachedElements())
        QCOMPARE(element->item()->property("textfont").value<QFont>().family(),
                 QStringLiteral("DejaVu Sans"));
}

void tst_MainInstrumentView::liveValuesAndPixels()
{
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(103, 3.5, 1);
        sim.boat()->setValue(113, 38.0, 3); // alarm
    });
    auto view = makeView();
    view->setFontFamily(QStringLiteral("DejaVu Sans"));
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    view->setBackground(Night);
    const QList<AbstractElement *> placed = view->placedElements();
    QCOMPARE(placed.size(), 3);

    // The refresh timer keeps the values coming.
    QTRY_COMPARE(placed[0]->item()->property("valueStr").toString(), QStringLiteral("6.80"));
    QTRY_VERIFY(placed[1]->item()->property("alarm").toBool());
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(103, 4.0, 1); });
    QTRY_COMPARE(placed[0]->item()->property("valueStr").toString(), QStringLiteral("7.78"));

    const QImage image = view->grabFramebuffer();
    QCOMPARE(image.size(), QSize(1024, 768));
    // The empty quarter shows the clear colour, the alarm fills its element,
    // and every element has its one-pixel white frame.
    QCOMPARE(image.pixelColor(900, 700).rgb(), QColor(Qt::black).rgb());
    QCOMPARE(image.pixelColor(520, 370).rgb(), QColor(QStringLiteral("#990000")).rgb());
    QCOMPARE(image.pixelColor(0, 200).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(image.pixelColor(200, 0).rgb(), QColor(Qt::white).rgb());
    // The value is drawn in its colour (red: none configured) on black.
    int valuePixels = 0;
    for (int y = 60; y < 380; ++y)
        for (int x = 4; x < 508; ++x)
            if (image.pixelColor(x, y).rgb() == QColor(Qt::red).rgb())
                ++valuePixels;
    QVERIFY2(valuePixels > 5000, qPrintable(QString::number(valuePixels)));
}

void tst_MainInstrumentView::destructionDeletesElements()
{
    auto view = makeView();
    view->buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig(), 1024, 768);
    view->buildMonitor(QStringLiteral("KR508L"), 1, preset(2, 2), 1024, 768);
    QVector<QPointer<QObject>> objects;
    for (AbstractElement *element : view->cachedElements()) {
        objects << QPointer<QObject>(element) << QPointer<QObject>(element->item());
    }
    QCOMPARE(objects.size(), 6);
    view.reset();
    for (const QPointer<QObject> &object : objects)
        QVERIFY(!object);
}

QTEST_MAIN(tst_MainInstrumentView)
#include "tst_maininstrumentview.moc"
