/*
 * Checks the racing start page both as the menu manager pushes it onto a shared page stack and as
 * built directly on a parent of a chosen size, with the simulated server box behind it.
 * initTestCase starts the box, registers resources, QML types and racing pages, and gives the
 * manager one stack and one engine that last the whole run. init resets the box, night mode and a
 * fresh calibration clock before each test, and cleanup closes every page before dropping the
 * parent and the clock. Relayout timing is driven by advancing the manual clock.
 */
#include "marovextestmain.h"
#include "globalstate.h"
#include "livevalueservice.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "quickitems.h"
#include "racetimer.h"
#include "racingfixture.h"
#include "racingpages.h"
#include "startinstrument.h"
#include "startline.h"

#include "backgroundmode.h"
#include "value.h"

#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScrollArea>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

// The racing page as the menu manager makes it and on a parent of its own,
// against the simulated server box: its fixed grid, the relayout after a
// resize, the day colours and its poll.
class tst_StartScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void grid_data();
    void grid();
    void throughTheMenu();
    void pushedTwice();
    void relayoutAfterEachLaterResize();
    void dayModeAtConstruction();
    void removedWhileARelayoutWaits();
    void onePollForEveryValue();

private:
    // The page made on a parent of that size, as on a page stack.
    StartInstrument *makePage(const QSize &size);
    // The tests treat this count as the number of layouts so far: 1 after construction, then one
    // more per relayout.
    int valueConfigCalls() { return m_box.settledCalls(QStringLiteral("getValueConfig")).size(); }
    StartInstrument *currentPage() const;

    RacingFixture m_box;
    // Made again in init for each test, so advances never carry over between tests.
    std::unique_ptr<ManualCalibrationClock> m_clock;
    // Owns the page from makePage; resetting it in cleanup deletes that page as its child.
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
};

void tst_StartScreen::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_startscreen"));
    QVERIFY(m_box.start(TestAddress::StartScreenBox));
    initMarovexShellResources();
    registerMarovexQmlTypes();
    registerRacingPages();

    m_engine = std::make_unique<QQmlEngine>();
    m_stack = std::make_unique<QStackedWidget>();
    // A placeholder at index 0 stands for the dashboard, so a pushed page becomes a later entry
    // that currentPage() finds as the current widget.
    m_stack->addWidget(new QWidget); // the dashboard
    m_stack->resize(1024, 768);
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack.get()));
    MenuManager::instance()->setPageStack(m_stack.get());
    MenuManager::instance()->setEngine(m_engine.get());
    GlobalState::instance()->setFeatures({QStringLiteral("start-timer"), QStringLiteral("polars")});
}

void tst_StartScreen::init()
{
    m_box.reset();
    GlobalState::instance()->setDayMode(false);
    m_clock = std::make_unique<ManualCalibrationClock>();
}

void tst_StartScreen::cleanup()
{
    MenuManager::instance()->closeAll();
    delete MenuManager::instance()->menuWidget();
    m_parent.reset();
    RacingFixture::closeWindows();
    m_clock.reset();
}

void tst_StartScreen::cleanupTestCase()
{
    // Cleared first, since the manager holds raw pointers to the stack and engine that are
    // destroyed next.
    MenuManager::instance()->reset();
    m_stack.reset();
    m_engine.reset();
}

// The page is created before show(), so the resize it gets on showing is its first one, which
// relayoutAfterEachLaterResize expects to lay nothing out again.
StartInstrument *tst_StartScreen::makePage(const QSize &size)
{
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(size);
    auto *page = new StartInstrument(m_parent.get());
    m_parent->show();
    return page;
}

// Pages sit inside a QScrollArea on the stack; this returns null while the dashboard placeholder
// is current.
StartInstrument *tst_StartScreen::currentPage() const
{
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    return area ? qobject_cast<StartInstrument *>(area->widget()) : nullptr;
}

void tst_StartScreen::grid_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("dataId"); // 0: the header
    QTest::addColumn<QRect>("geometry");

    // At 1024 the bottom row fills the width: 853 + 171 = 1024. The header starts at y 138, just
    // below the top cells (1 + 137), and the timer spans the middle half, 256 to 768.
    const QSize large(1024, 768);
    QTest::newRow("1024: 168") << large << 168 << QRect(1, 1, 340, 137);
    QTest::newRow("1024: 183") << large << 183 << QRect(681, 1, 340, 137);
    QTest::newRow("1024: 184") << large << 184 << QRect(1, 314, 255, 117);
    QTest::newRow("1024: 186") << large << 186 << QRect(1, 548, 255, 117);
    QTest::newRow("1024: 187") << large << 187 << QRect(768, 314, 255, 117);
    QTest::newRow("1024: 122") << large << 122 << QRect(1, 665, 170, 103);
    QTest::newRow("1024: 191") << large << 191 << QRect(171, 665, 171, 103);
    QTest::newRow("1024: 115") << large << 115 << QRect(512, 665, 171, 103);
    QTest::newRow("1024: 103 ends at 1024") << large << 103 << QRect(853, 665, 171, 103);
    QTest::newRow("1024: header") << large << 0 << QRect(1, 138, 1022, 176);
    QTest::newRow("1024: timer") << large << 176 << QRect(256, 314, 512, 351);

    const QSize small(800, 600);
    QTest::newRow("800: 169") << small << 169 << QRect(267, 1, 266, 107);
    QTest::newRow("800: 189") << small << 189 << QRect(600, 427, 199, 91);
    QTest::newRow("800: 112") << small << 112 << QRect(535, 518, 133, 82);
    QTest::newRow("800: 103 ends at 802") << small << 103 << QRect(668, 518, 134, 82);
    QTest::newRow("800: header") << small << 0 << QRect(1, 108, 798, 137);
    QTest::newRow("800: timer") << small << 176 << QRect(200, 245, 400, 273);
}

void tst_StartScreen::grid()
{
    QFETCH(QSize, page);
    QFETCH(int, dataId);
    QFETCH(QRect, geometry);
    StartInstrument *start = makePage(page);
    QCOMPARE(start->size(), page);
    if (dataId == 0) {
        QCOMPARE(start->header()->geometry(), geometry);
        return;
    }
    // dataId 176 selects the timer element; any other non-zero id selects the cell showing that
    // value.
    Value *element = dataId == 176 ? start->timerElement() : start->cell(dataId);
    QVERIFY(element && element->item());
    const QQuickItem *item = element->item();
    QCOMPARE(QRectF(item->x(), item->y(), item->width(), item->height()), QRectF(geometry));
    // Checking the request as well catches a cell in the right place that is wired to another
    // value.
    QCOMPARE(element->request().dataId, qint16(dataId));
}

void tst_StartScreen::throughTheMenu()
{
    MenuManager::instance()->pushMenu(QStringLiteral("MenuRacing.qml"));
    QQuickWidget *menu = MenuManager::instance()->menuWidget();
    QVERIFY(menu && menu->rootObject());
    clickQuickItem(menu, findQuickItem(menu, QStringLiteral("menuEntry_racing")));
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QStringLiteral("racing")});
    StartInstrument *page = currentPage();
    QVERIFY(page);
    QCOMPARE(page->elements().size(), 16);
    QVERIFY(page->header()->isPlaced());
    QVERIFY(page->header()->isVisible());
    // The scene is drawn at the page's size (on its next frame): cell 168
    // shows its text.
    const auto redInCell168 = [page] {
        const QImage image = page->grab().toImage();
        int red = 0;
        // The box is cell 168's rectangle from grid_data (1, 1, 340, 137); a strongly red pixel
        // counts when red is above 150 and green below 80.
        for (int y = 1; y < 138 && y < image.height(); ++y) {
            for (int x = 1; x < 341 && x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 80;
        }
        return red;
    };
    // Retried, because the scene is drawn only on a later frame.
    QTRY_VERIFY2(redInCell168() > 100, "the scene shows nothing");
    QCOMPARE(page->grab().size(), QSize(1024, 768));
}

void tst_StartScreen::pushedTwice()
{
    MenuManager::instance()->pushPage(QStringLiteral("racing"));
    const QPointer<StartInstrument> first = currentPage();
    QVERIFY(first);
    MenuManager::instance()->pushPage(QStringLiteral("racing"));
    // Lets the box answer pending calls before the page count is checked, so the second push has
    // fully taken effect.
    m_box.settle();
    // QPointer turns into null if the first page were deleted, so the comparison also proves it
    // survived.
    QCOMPARE(currentPage(), first.data());
    QCOMPARE(m_stack->findChildren<StartInstrument *>().size(), 1);
}

void tst_StartScreen::relayoutAfterEachLaterResize()
{
    StartInstrument *page = makePage(QSize(1024, 768));
    m_box.settledCalls(QString());
    const int afterConstruction = valueConfigCalls();
    QCOMPARE(afterConstruction, 1);
    // The first resize (on showing) laid nothing out again.
    m_clock->advance(1000);
    QCOMPARE(valueConfigCalls(), 1);

    page->resize(900, 700);
    // The relayout waits 200 ms: nothing at 199 ms, the second layout at 200 ms.
    m_clock->advance(199);
    QCOMPARE(valueConfigCalls(), 1);
    QCOMPARE(page->cell(187)->item()->x(), 768.0);
    m_clock->advance(1);
    QCOMPARE(valueConfigCalls(), 2);
    // At 1024 the same rule gives 1023 - trunc(0.25 * 1022) = 1023 - 255 = 768, the value checked
    // above.
    QCOMPARE(page->cell(187)->item()->x(), 675.0); // (900 - 1) - trunc(0.25 * 898)

    // Not merged: one relayout per resize.
    for (int width : {901, 902, 903})
        page->resize(width, 700);
    m_clock->advance(200);
    // Three resizes within one 200 ms advance add three layouts (2 to 5).
    QCOMPARE(valueConfigCalls(), 5);
    // Five layouts still leave eight buttons, so a relayout does not add another set.
    QCOMPARE(page->findChildren<QPushButton *>().size(), 8); // four of the header, four of the timer
}

void tst_StartScreen::dayModeAtConstruction()
{
    GlobalState::instance()->setDayMode(true);
    StartInstrument *page = makePage(QSize(1024, 768));
    // Day mode is read when the page is built: white clear colour and a Day background on every
    // element.
    QCOMPARE(page->clearColour(), QColor(Qt::white));
    for (AbstractElement *element : page->elements())
        QCOMPARE(element->background(), int(Day));
    QCOMPARE(page->header()->backgroundColour(), QColor(Qt::white));

    // A later change shows at the next relayout only.
    GlobalState::instance()->setDayMode(false);
    QCOMPARE(page->clearColour(), QColor(Qt::white));
    page->resize(1000, 768);
    m_clock->advance(200);
    QCOMPARE(page->clearColour(), QColor(Qt::black));
    QCOMPARE(page->timerElement()->background(), int(Night));
    QCOMPARE(page->header()->backgroundColour(), QColor(Qt::black));
}

void tst_StartScreen::removedWhileARelayoutWaits()
{
    MenuManager::instance()->pushPage(QStringLiteral("racing"));
    QPointer<StartInstrument> page = currentPage();
    QVERIFY(page);
    m_clock->advance(1000);
    const int before = valueConfigCalls();
    // The resize schedules a relayout; closing 100 ms later falls inside its 200 ms wait.
    page->resize(page->width() - 10, page->height());
    m_clock->advance(100);
    MenuManager::instance()->closeAll();
    m_box.settle();
    // Settling lets the deferred deletion run; the QPointer becomes null once the page is gone.
    QVERIFY(!page);
    m_clock->advance(500);
    // 500 ms past the due time there is still no extra getValueConfig, so the waiting relayout
    // died with the page.
    QCOMPARE(valueConfigCalls(), before);
}

void tst_StartScreen::onePollForEveryValue()
{
    StartInstrument *page = makePage(QSize(1024, 768));
    // Clears the box's log first, so only the poll below is counted.
    m_box.sim().run([](ServerBoxSim &box) { box.liveValues()->clearRecords(); });
    QVERIFY(RacingFixture::poll(*m_clock, page->client()));
    const auto records = m_box.sim().get<QVector<LiveValueService::RequestRecord>>(
        [](ServerBoxSim &box) { return box.liveValues()->requests(); });
    QCOMPARE(records.size(), 1);
    const QVector<ValueRequest> &requests = page->client()->valueRequests();
    // One request record carrying every value the client asks for: the poll sends all of them
    // together.
    QCOMPARE(records.first().raw.size(), requests.size());
    for (const ValueRequest &request :
         {ValueRequest(176, 0, 0), ValueRequest(191, 3, 1), ValueRequest(101, 3, 1), ValueRequest(168, 1, 1),
          ValueRequest(176, 31, 1)})
        QVERIFY2(requests.contains(request), qPrintable(QString::number(request.dataId)));
    // The countdown without a running timer has no value.
    QCOMPARE(page->timerElement()->remainingSeconds(), 2147483647);
}

MAROVEX_TEST_MAIN(tst_StartScreen)
#include "tst_startscreen.moc"
