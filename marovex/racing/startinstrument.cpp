/*
 * Builds the racing page. One shared smallDataClient feeds fifteen Value cells, the Startline
 * header widget and the RaceTimer, and their Quick items hang under the scene's root item. After
 * the elements are made and the page takes its parent's size, initElements places them from the
 * page size and the server's value configurations, and setBackground applies day or night colours.
 * A calibration timer polls the client every 200 ms. Each resize after the first schedules a
 * one-shot relayout that repeats initElements and setBackground.
 */
#include "startinstrument.h"

#include "racetimer.h"
#include "racingresources.h"
#include "startline.h"

#include "abstractelement.h"
#include "backgroundmode.h"
#include "calibrationclock.h"
#include "globalstate.h"
#include "maininstrumentresources.h"
#include "pageowners.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "value.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QResizeEvent>

namespace {

constexpr int PollMs = 200;
constexpr int RelayoutMs = 200;
constexpr int TimerDataId = 176;

} // namespace

StartInstrument::StartInstrument(QWidget *parent)
    : QQuickWidget(parent)
    , m_client(new smallDataClient(this))
{
    initRacingResources();
    initMainInstrumentResources(); // the scene's document and root item type
    QElapsedTimer took;
    took.start();

    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // The scene and what its items run belong to this page.
    PageOwners::linkQuickWidget(this);
    setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
    m_root = rootObject();

    // The index into m_cells follows CellIds order, which is what cell() relies on to find a cell
    // by data id.
    for (int i = 0; i < 3; ++i)
        addCell(i);
    m_header = new Startline(m_client, this);
    m_header->show();
    for (int i = 3; i < int(CellIds.size()); ++i)
        addCell(i);
    m_timerElement = new RaceTimer(m_client, this);
    m_timerElement->createItem(engine(), m_root);
    m_elements.append(m_timerElement);

    // The page takes its parent's size before initElements, so the placement uses the real page
    // size.
    if (parentWidget())
        resize(parentWidget()->size());

    for (AbstractElement *element : qAsConst(m_elements)) {
        element->updateFont();
        if (element->item())
            element->item()->setParentItem(m_root);
    }

    initElements();
    setBackground();
    qDebug() << "StartInstrument took" << took.elapsed() << "ms";

    CalibrationTimer *poll = CalibrationClock::createTimer(PollMs, this);
    connect(poll, &CalibrationTimer::timeout, m_client, &smallDataClient::getServerData);
    poll->start();
    // One immediate fetch, so the first values do not wait for the first 200 ms tick.
    m_client->getServerData();
}

StartInstrument::~StartInstrument()
{
    // The elements delete their items, which must go before the scene does.
    const QList<AbstractElement *> elements = m_elements;
    m_elements.clear();
    qDeleteAll(elements);
}

Value *StartInstrument::addCell(int index)
{
    auto *cell = new Value(m_client, this);
    cell->createItem(engine(), m_root);
    // addCell is only called with 0 to 14, the valid range of m_cells.
    m_cells[std::size_t(index)] = cell;
    m_elements.append(cell);
    return cell;
}

Value *StartInstrument::cell(int dataId) const
{
    // Linear search over the fifteen ids; an id missing from CellIds gives null.
    for (std::size_t i = 0; i < CellIds.size(); ++i) {
        if (CellIds[i] == dataId)
            return m_cells[i];
    }
    return nullptr;
}

void StartInstrument::initElements()
{
    qDebug() << "StartInstrument: init elements";
    const QPointer<StartInstrument> self(this);
    // A reply that is not a map becomes an empty QVariantMap through toMap(). That map is passed
    // to every placeFixed.
    const QVariantMap configs = ServerInterface::callServer("getValueConfig", QVariantMap()).toMap();
    // The wait for the answer runs events: the page may be gone meanwhile.
    if (!self)
        return;

    const int wp = width();
    const int hp = height();
    // Pixels inside a one-pixel border. Example: a 802×482 page gives wd 800, hd 480, e 266, g 86,
    // h 110, o 73, m 200, v 133, l 197 and b 481 - 86 - 110 - 219 = 66.
    const int wd = wp - 2;
    const int hd = hp - 2;
    const int e = wd / 3;
    const int g = int(0.18 * hd);
    const int h = int(0.23 * hd);
    const int o = int((hd / 3.0) * 0.46);
    const int m = int(0.25 * wd);
    const int v = wd / 6;
    const int l = g + h + 1;
    const int b = (hp - 1) - g - h - 3 * o;

    // The layout is three top cells, three rows in each side column and six bottom cells. Three
    // bottom cells are one pixel wider, and the x values after them shift by that pixel.
    const struct
    {
        int id, x, y, width, height;
    } places[] = {
        {168, 1, 1, e, g},
        {169, e + 1, 1, e, g},
        {183, 2 * e + 1, 1, e, g},
        {184, 1, l, m, o},
        {185, 1, l + o, m, o},
        {186, 1, l + 2 * o, m, o},
        {187, (wp - 1) - m, l, m, o},
        {188, (wp - 1) - m, l + o, m, o},
        {189, (wp - 1) - m, l + 2 * o, m, o},
        {122, 1, l + 3 * o, v, b},
        {191, v + 1, l + 3 * o, v + 1, b},
        {192, 2 * v + 2, l + 3 * o, v, b},
        {115, 3 * v + 2, l + 3 * o, v + 1, b},
        {112, 4 * v + 3, l + 3 * o, v, b},
        {103, 5 * v + 3, l + 3 * o, v + 1, b},
    };
    // An id with no cell is skipped by the null check.
    for (const auto &place : places) {
        if (Value *value = cell(place.id))
            value->placeFixed(place.x, place.y, place.width, place.height, place.id, configs);
    }

    // The header spans the full inner width directly below the top row.
    m_header->placeFixed(1, g + 1, wd, h);
    // The header's placeFixed runs checkMarks, which waits for a reply, so the page may be gone
    // afterwards.
    if (!self)
        return;

    // Between the side columns: right of cell 184, from its top.
    const QQuickItem *side = cell(184)->item();
    // Cell 184 sits at x 1, so its width plus 1 is its right edge; without an item, m + 1 gives
    // the same place. The timer is wd - 2m wide and three side rows tall.
    const int x = side ? int(side->width()) + 1 : m + 1;
    const int y = side ? int(side->y()) : l;
    m_timerElement->placeFixed(x, y, wd - 2 * m, 3 * o, TimerDataId, configs);
}

void StartInstrument::setBackground()
{
    // Day mode gives a white clear colour, and otherwise black.
    const bool day = GlobalState::instance()->dayMode();
    m_clearColour = day ? Qt::white : Qt::black;
    setClearColor(m_clearColour);
    const int mode = day ? Day : Night;
    for (AbstractElement *element : qAsConst(m_elements))
        element->setBackground(mode);
    m_header->setBackgroundState(Background(mode));
}

void StartInstrument::resizeEvent(QResizeEvent *event)
{
    // The scene takes every size, also the first: Qt Quick sizes its root
    // item and its render target here (the software renderer draws nothing
    // without). The first resize after construction (the page is laid out
    // already) starts no relayout.
    QQuickWidget::resizeEvent(event);
    // Qt reports an old size of (-1, -1) for the first resize event.
    if (event->oldSize() == QSize(-1, -1))
        return;
    // Each resize makes its own timer, so a burst of resizes schedules one relayout per event,
    // each 200 ms after it.
    CalibrationTimer *relayout = CalibrationClock::createTimer(RelayoutMs, this);
    relayout->setSingleShot(true);
    connect(relayout, &CalibrationTimer::timeout, this, [this, relayout] {
        // deleteLater is used because the timer is still inside its own timeout signal.
        relayout->deleteLater();
        const QPointer<StartInstrument> self(this);
        initElements();
        // initElements waits on the server and the page may be deleted meanwhile, so setBackground
        // runs only if it survives.
        if (self)
            setBackground();
    });
    relayout->start();
}
