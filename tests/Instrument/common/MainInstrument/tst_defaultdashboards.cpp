/*
 * Builds every preset of every monitor the simulator offers and checks the result in one shared
 * view. initTestCase starts the simulator at the suite's address, points ServerInterface and
 * smallDataClient at it, registers the element types and shows the view in night mode; the data
 * function then asks the server for monitor configs and adds one row per preset. Each row fetches
 * the config and the preset's layout again, builds the monitor at the model's screen size, and
 * checks that the placed elements match the layout's positions, fit on the screen, are configured,
 * and within 3000 ms show a value.
 */
#include "abstractelement.h"
#include "backgroundmode.h"
#include "displayhelpers.h"
#include "elementfactory.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QQuickItem>
#include <QTest>

#include <memory>

// Every dashboard of the simulator's default boat, built the way the display
// configuration and the screen viewer build them: "getMonitorConfig", then
// buildMonitor at the display model's size.
class tst_DefaultDashboards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildsFully_data();
    void buildsFully();

private:
    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::DefaultDashboards)};
    std::unique_ptr<ServerInterface> m_server;
    std::unique_ptr<MainInstrumentView> m_view;
};

void tst_DefaultDashboards::initTestCase()
{
    TestServerBox::useTestPorts();
    // If the simulator cannot start, initTestCase fails and no test row runs.
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    m_server = std::make_unique<ServerInterface>(0);
    ServerInterface::setServerAddress(m_address);
    smallDataClient::setServerAddress(m_address);
    registerElementTypes(); // the painted items of the charts, as the programs register them
    // One view for all of them, as a display configuration window keeps it.
    m_view = std::make_unique<MainInstrumentView>(true, true, false);
    m_view->show();
    m_view->setBackground(Night);
}

void tst_DefaultDashboards::cleanupTestCase()
{
    // The view is released here, before the simulator and server members go with the test object.
    m_view.reset();
}

void tst_DefaultDashboards::buildsFully_data()
{
    QTest::addColumn<QString>("layoutType");
    QTest::addColumn<int>("monitor");
    QTest::addColumn<int>("preset");
    // Every preset of every monitor the simulator knows.
    for (const char *layoutType : {"KR508L", "KR508P", "ZA36L", "ZA36P"}) {
        // Monitor numbers are tried from 1 upward and the first empty config ends the search for
        // that layout type, so a monitor after a gap in the numbering is not reached.
        for (int monitor = 1;; ++monitor) {
            const QVariantMap config
                = ServerInterface::callServer(
                      "getMonitorConfig",
                      {{QStringLiteral("layoutType"), layoutType}, {QStringLiteral("monitorNr"), monitor}})
                      .toMap();
            if (config.isEmpty())
                break;
            // Presets are counted from Preset1 while the key exists; a gap ends the count the same
            // way.
            for (int preset = 1; config.contains(QStringLiteral("Preset%1").arg(preset)); ++preset)
                QTest::addRow("%s monitor %d preset %d", layoutType, monitor, preset)
                    << QString::fromLatin1(layoutType) << monitor << preset;
        }
    }
}

void tst_DefaultDashboards::buildsFully()
{
    QFETCH(QString, layoutType);
    QFETCH(int, monitor);
    QFETCH(int, preset);

    MonitorConfig config = ServerInterface::callServer("getMonitorConfig",
                                                       {{QStringLiteral("layoutType"), layoutType},
                                                        {QStringLiteral("monitorNr"), monitor}})
                               .toMap();
    QVERIFY(!config.isEmpty());
    // The row's preset number goes into the config under "Preset", and buildMonitor receives this
    // copy.
    config.insert(QStringLiteral("Preset"), preset);
    // The preset's "Layout" entry gives the layout number, and each entry of the map that
    // getLayout returns counts as one position.
    const int layoutNr = config.value(QStringLiteral("Preset%1").arg(preset)).toMap().value("Layout").toInt();
    const int positions = ServerInterface::callServer("getLayout",
                                                      {{QStringLiteral("layoutType"), layoutType},
                                                       {QStringLiteral("layoutNr"), layoutNr}})
                              .toMap()
                              .size();

    const QSize model = screenModelSize(layoutType);
    // The view gets the model size, for example 1024x768 for KR508L, which the next check
    // confirms.
    m_view->buildMonitor(layoutType, monitor, config, model.width(), model.height());
    QCOMPARE(m_view->size(), model);

    const QList<AbstractElement *> placed = m_view->placedElements();
    QCOMPARE(placed.size(), positions);
    const QRect screen(QPoint(0, 0), model);
    for (AbstractElement *element : placed) {
        const QQuickItem *item = element->item();
        // Positions and sizes are truncated to whole pixels before the containment check.
        const QRect rect(int(item->x()), int(item->y()), int(item->width()), int(item->height()));
        QVERIFY(screen.contains(rect));
        QVERIFY(!rect.isEmpty());
        QVERIFY(item->property("description").toString() != QLatin1String("Unconfigured Element"));
    }
    // The values arrive: every element shows a value, not "no data".
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(placed.cbegin(), placed.cend(),
                                         [](AbstractElement *element) {
                                             const QVariant value = element->item()->property("valueStr");
                                             if (!value.isValid())
                                                 return true; // an element without a value text
                                             const QString text = value.toString();
                                             return !text.trimmed().isEmpty() && !text.contains("no data");
                                         }),
                             3000);
}

QTEST_MAIN(tst_DefaultDashboards)
#include "tst_defaultdashboards.moc"
