/*
 * Builds and runs one dashboard screen. buildMonitor stops polling, sizes the widget from the
 * display model, and fetches the layout rectangles and element settings. It then places an element
 * on each rectangle, reusing a hidden cached element of the same type before creating one.
 * m_positions maps each placed item to its 1-based position; selection, hit testing and
 * placedElements rely on it. Clicks and long presses from the root item reach manageSelected and
 * PressAndHold through positionAt.
 */
#include "maininstrumentview.h"

#include "abstractelement.h"
#include "displayhelpers.h"
#include "elementfactory.h"
#include "instrumentroot.h"
#include "maininstrumentresources.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Polling interval in colour modes; the monochrome modes poll every 500 ms.
constexpr int RefreshMs = 100;
constexpr int MonochromeRefreshMs = 500;
// The layout may stretch by at most MaxStretch either way: a width to height
// ratio above MaxStretch or below MinStretchRatio is brought back to
// MaxStretch or 1 / MaxStretch.
constexpr double MaxStretch = 1.16;
constexpr double MinStretchRatio = 0.84;
// Largest distance in pixels, on each axis, over which an element's top-left corner is pulled onto
// an earlier element's corner.
constexpr int SnapDistance = 3;

const QColor selectionPen(255, 32, 0);

// Model pixels scaled to widget pixels, rounded down; kept in a range where
// the conversion is defined, whatever the server's layout says.
int toPixels(double scaled)
{
    // 2^24 lies far inside the int range, so the cast after clamping is defined; floor turns 150.9
    // into 150 and -2.5 into -3.
    constexpr double limit = 1 << 24;
    return static_cast<int>(std::floor(std::clamp(scaled, -limit, limit)));
}

} // namespace

MainInstrumentView::MainInstrumentView(bool selectable, bool hideEmptySelection, bool monochrome,
                                       QWidget *parent)
    : QQuickWidget(parent)
    , m_refreshTimer(new QTimer(this))
    , m_client(new smallDataClient(this))
    , m_background(NoBackground)
    , m_selectable(selectable)
    , m_hideEmptySelection(hideEmptySelection)
    , m_monochrome(monochrome)
{
    qRegisterMetaType<Background>();
    // Must run before setSource: the QML comes from the library's resources, and InstrumentRoot
    // has to be registered or the cast below fails.
    initMainInstrumentResources();

    m_refreshTimer->setInterval(monochrome ? MonochromeRefreshMs : RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, m_client, &smallDataClient::getServerData);

    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));

    QQuickItem *root = rootObject();
    if (!root) {
        qCritical() << "MainInstrumentView: cannot load qrc:/QML/instrument.qml:" << errors();
        return;
    }
    m_frame = root->findChild<QQuickItem *>(QStringLiteral("selection"));
    if (!m_frame)
        qCritical() << "MainInstrumentView: qrc:/QML/instrument.qml has no item named \"selection\"";

    auto *events = qobject_cast<InstrumentRoot *>(root);
    if (!events) {
        qCritical() << "MainInstrumentView: the root of qrc:/QML/instrument.qml is no InstrumentRoot";
        return;
    }
    connect(events, &InstrumentRoot::clicked, this, &MainInstrumentView::itemClicked);
    connect(events, &InstrumentRoot::pressAndHold, this, &MainInstrumentView::itemPressAndHold);
}

MainInstrumentView::~MainInstrumentView()
{
    // Elements delete their items; the items must go before the scene does.
    const QList<AbstractElement *> elements = m_cache.values();
    m_cache.clear();
    m_positions.clear();
    qDeleteAll(elements);
}

QSize MainInstrumentView::sizeHint() const
{
    return baseSize();
}

int MainInstrumentView::refreshInterval() const
{
    return m_refreshTimer->interval();
}

bool MainInstrumentView::isRefreshing() const
{
    return m_refreshTimer->isActive();
}

QList<AbstractElement *> MainInstrumentView::placedElements() const
{
    // Elements the last build did not place have no entry in m_positions and are skipped; the
    // position-keyed map returns the rest in ascending order.
    QMap<int, AbstractElement *> byPosition;
    for (AbstractElement *element : m_cache) {
        const auto it = m_positions.constFind(element->item());
        if (it != m_positions.cend())
            byPosition.insert(it.value(), element);
    }
    return byPosition.values();
}

void MainInstrumentView::buildMonitor(const QString &layoutType, int monitorNr, const MonitorConfig &config,
                                      int width, int height)
{
    qDebug() << "Build Monitor starts";
    QElapsedTimer elapsed;
    elapsed.start();

    // Polling stays off for the whole rebuild and restarts only after every position is
    // configured; the old value requests are dropped first.
    m_refreshTimer->stop();
    m_client->clearValueRequests();

    m_layoutType = layoutType;
    scaleAspect(width, height);

    const QString dayBackground = config.value(QStringLiteral("DayBackground")).toString();
    // A missing entry means white. Any other text is parsed as a colour, and a result that is not
    // exactly white, an unparsable name included, makes Day mode draw on black.
    m_dayBackground = dayBackground.isEmpty() ? QColor(Qt::white) : QColor(dayBackground);

    QQuickItem *root = rootObject();
    if (root)
        root->setProperty("frame", config.value(QStringLiteral("Frame"), true).toBool());

    double textSizeFactor = config.value(QStringLiteral("TextSizeFactor")).toDouble();
    // A missing or non-numeric entry reads as 0 and, like 5.0, falls back to 1.0.
    if (!(textSizeFactor >= 0.1 && textSizeFactor <= 3.0)) // NaN included
        textSizeFactor = 1.0;

    // A missing preset or one below 1 becomes 1; the layout number is read from that preset's map,
    // e.g. "Preset2", and also falls back to 1.
    int presetNr = config.value(QStringLiteral("Preset")).toInt();
    if (presetNr < 1)
        presetNr = 1;
    int layoutNr = config.value(QStringLiteral("Preset%1").arg(presetNr))
                       .toMap()
                       .value(QStringLiteral("Layout"))
                       .toInt();
    if (layoutNr < 1)
        layoutNr = 1;

    // The number of usable rectangles sets both the number of positions and how many element
    // settings are requested.
    const QVector<QRect> rects = loadLayout(layoutNr);
    const int count = rects.size();

    const QVariantList view = ServerInterface::callServer("getView",
                                                          {{QStringLiteral("layoutType"), layoutType},
                                                           {QStringLiteral("monitorNr"), monitorNr},
                                                           {QStringLiteral("presetNr"), presetNr},
                                                           {QStringLiteral("count"), count}})
                                  .toList();
    // A missing setting reads as an empty map with an empty type, which createElement turns into a
    // value element with a warning.
    if (view.size() < count)
        qWarning() << "MainInstrumentView: getView gave" << view.size() << "element settings for" << count
                   << "positions; the others stay unconfigured";

    // Hiding and detaching every cached element marks it free for elementByKey; the previous
    // build's positions are forgotten.
    m_positions.clear();
    for (AbstractElement *element : qAsConst(m_cache)) {
        element->item()->setVisible(false);
        element->item()->setParentItem(nullptr);
    }

    QVector<QPoint> corners;
    for (int i = 1; i <= count; ++i) {
        // A position without settings gets an empty configuration.
        const ElementConfig elementConfig = view.value(i - 1).toMap();
        const QString type = elementConfig.value(QStringLiteral("Element")).toString();

        const QRect &rect = rects.at(i - 1);
        int x = toPixels(rect.x() * m_scaleX);
        int y = toPixels(rect.y() * m_scaleY);
        int w = toPixels(rect.width() * m_scaleX);
        int h = toPixels(rect.height() * m_scaleY);

        // Rounding leaves gaps between neighbours: an element that starts just
        // beside an earlier element's corner grows to meet it.
        for (const QPoint &corner : qAsConst(corners)) {
            // Worked case: an earlier corner at (200, 0) and a new element computed at (202, 1)
            // give dx 2 and dy 1, so the element moves to (200, 0) and grows by 2 and 1. Every
            // corner is tested, so snaps can add up.
            const int dx = std::abs(corner.x() - x);
            const int dy = std::abs(corner.y() - y);
            if (dx <= SnapDistance && dy <= SnapDistance) {
                x -= dx;
                y -= dy;
                w += dx;
                h += dy;
            }
        }
        // Only the top-right and bottom-left corners are kept, and only later elements snap to
        // them.
        corners.append(QPoint(x + w, y));
        corners.append(QPoint(x, y + h));

        // A reused element becomes visible below, so a second position of the same type gets
        // another cached element or a new one.
        AbstractElement *element = elementByKey(type);
        if (!element) {
            qDebug() << "create element" << i << type;
            element = createElement(type, m_monochrome, m_client, this);
            // An element without a face is deleted and its position gets no entry in m_positions:
            // nothing is drawn there and it cannot be selected.
            element->createItem(engine(), root);
            if (!element->item()) {
                qWarning() << "MainInstrumentView: element" << i << type << "has no face and is left out";
                delete element;
                continue;
            }
            element->updateFont();
            m_cache.insert(type, element);
        } else {
            qDebug() << "reuse element" << i << type;
        }

        m_positions.insert(element->item(), i);
        // Geometry is set before configure, and the item is parented to the root again because the
        // hiding loop detached it.
        element->setGeometry(x, y, w, h);
        element->configure(elementConfig, textSizeFactor);
        element->item()->setParentItem(root);
        element->item()->setVisible(true);
    }

    // Applies the current mode again, so that reused and new elements get it
    // (nothing is applied while no mode has been set).
    const int mode = m_background;
    // applyBackground ignores a mode equal to m_background, so clearing it first forces the mode
    // onto every element.
    m_background = NoBackground;
    applyBackground(mode);

    m_client->getServerData();
    m_refreshTimer->start();

    const int previous = m_selected;
    m_selected = 0;
    // Re-selects the previous position in the new layout. With previous 0 this hides the frame and
    // reports 0; a position the new layout lacks leaves the selection at 0 without a signal.
    manageSelected(previous);
    if (m_frame)
        m_frame->setVisible(!m_hideEmptySelection || m_selected != 0);

    qDebug() << "Build Monitor took" << elapsed.elapsed() << "ms";
}

void MainInstrumentView::scaleAspect(int width, int height)
{
    const QSize model = screenModelSize(m_layoutType);
    // An unknown model gives (-1, -1): the widget takes the requested size, with negative sides
    // clamped to 0, and coordinates stay unscaled.
    if (model.width() <= 0 || model.height() <= 0) {
        qWarning() << "MainInstrumentView: unknown layout type" << m_layoutType
                   << "- the layout is shown unscaled";
        m_scaleX = 1.0;
        m_scaleY = 1.0;
        setFixedSize(std::max(width, 0), std::max(height, 0));
        setBaseSize(size());
        return;
    }

    double sx = double(width) / model.width();
    double sy = double(height) / model.height();
    if (sx > 0.0 && sy > 0.0) {
        // Worked case for a 1000 x 500 model. A 1500 x 500 request gives sx 1.5 and sy 1.0, a
        // ratio above 1.16, so sx becomes 1.16 and the widget 1160 x 500. A 500 x 1000 request
        // gives sy 0.58 and a widget of 500 x 290. The larger scale is always the one reduced.
        const double ratio = sx / sy;
        if (ratio > MaxStretch)
            sx = MaxStretch * sy;
        else if (ratio < MinStretchRatio)
            sy = MaxStretch * sx;
    } else {
        // A zero or negative side leaves scale 0 on that axis, so every element has zero extent
        // there.
        sx = std::max(sx, 0.0);
        sy = std::max(sy, 0.0);
    }
    m_scaleX = sx;
    m_scaleY = sy;

    const QSize fixed(static_cast<int>(std::trunc(sx * model.width())),
                      static_cast<int>(std::trunc(sy * model.height())));
    setFixedSize(fixed);
    setBaseSize(fixed);
}

QVector<QRect> MainInstrumentView::loadLayout(int layoutNr)
{
    auto layout = [this](int nr) {
        return ServerInterface::callServer(
                   "getLayout",
                   {{QStringLiteral("layoutType"), m_layoutType}, {QStringLiteral("layoutNr"), nr}})
            .toMap();
    };
    // An empty answer falls back to layout 1; if that is empty too, the monitor has no positions.
    QVariantMap map = layout(layoutNr);
    if (map.isEmpty())
        map = layout(1);

    // QVariantMap orders its keys as text, so "10" comes before "2".
    QVector<QRect> rects;
    // With eleven entries the keys run "1", "10", "11", "2", …, so position 2 gets the rectangle
    // of key "10".
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariantList numbers = it.value().toList();
        if (numbers.size() < 4) {
            qWarning() << "MainInstrumentView: layout entry" << it.key() << "of layout" << layoutNr << "has"
                       << numbers.size() << "numbers instead of four; skipped";
            continue;
        }
        const QRect rect(numbers.at(0).toInt(), numbers.at(1).toInt(), numbers.at(2).toInt(),
                         numbers.at(3).toInt());
        // A rectangle narrower or lower than one unit is dropped, and the positions after it move
        // up by one.
        if (rect.width() >= 1 && rect.height() >= 1)
            rects.append(rect);
    }
    return rects;
}

AbstractElement *MainInstrumentView::elementByKey(const QString &type) const
{
    // values() lists equal keys most recent first.
    const QList<AbstractElement *> candidates = m_cache.values(type);
    // The first hidden candidate is free, while visible ones already hold a position in this
    // build. Items are not null here because elements without a face never enter the cache.
    for (AbstractElement *element : candidates) {
        if (!element->item()->isVisible())
            return element;
    }
    return nullptr;
}

void MainInstrumentView::setBackground(Background bg)
{
    applyBackground(bg);
}

void MainInstrumentView::applyBackground(int bg)
{
    if (bg == m_background)
        return;
    m_background = bg;

    // applied is the mode the elements get: Day becomes Night unless the day background is exactly
    // white, and any mode besides Day, MonoDay and MonoNight becomes Night.
    int applied = bg;
    switch (bg) {
    case Day:
        if (m_dayBackground == QColor(Qt::white)) {
            setClearColor(Qt::white);
        } else {
            setClearColor(Qt::black);
            applied = Night;
        }
        // Colour modes poll every 100 ms and monochrome modes every 500 ms, whatever the
        // monochrome flag given to the constructor.
        m_refreshTimer->setInterval(RefreshMs);
        break;
    case MonoDay:
        setClearColor(Qt::white);
        m_refreshTimer->setInterval(MonochromeRefreshMs);
        break;
    case MonoNight:
        setClearColor(Qt::black);
        m_refreshTimer->setInterval(MonochromeRefreshMs);
        break;
    default:
        setClearColor(Qt::black);
        applied = Night;
        m_refreshTimer->setInterval(RefreshMs);
        break;
    }

    // Hidden cached elements get the mode too, so a later reuse already has it.
    for (AbstractElement *element : qAsConst(m_cache))
        element->setBackground(applied);
}

void MainInstrumentView::setFontFamily(const QString &fontFamily)
{
    if (fontFamily == m_fontFamily)
        return;
    m_fontFamily = fontFamily;
    qDebug() << "set font family" << fontFamily;
    if (QQuickItem *root = rootObject())
        root->setProperty("fontfamily", fontFamily);
    for (AbstractElement *element : qAsConst(m_cache))
        element->updateFont();
}

void MainInstrumentView::manageSelected(int element)
{
    if (!m_selectable)
        return;
    if (element == m_selected) {
        if (m_frame)
            m_frame->setVisible(false);
        m_selected = 0;
        emit SelectionChanged(0);
        return;
    }

    // Linear search for the item at that position; a position the last build did not place changes
    // nothing.
    QQuickItem *item = m_positions.key(element, nullptr);
    if (!item)
        return;
    if (m_frame) {
        m_frame->setX(std::trunc(item->x()));
        m_frame->setY(std::trunc(item->y()));
        m_frame->setWidth(std::trunc(item->width()));
        m_frame->setHeight(std::trunc(item->height()));
        m_frame->setProperty("pen", selectionPen);
        m_frame->setVisible(true);
    }
    m_selected = element;
    emit SelectionChanged(element);
}

int MainInstrumentView::positionAt(int x, int y, bool *found) const
{
    *found = false;
    QQuickItem *root = rootObject();
    if (!root)
        return 0;
    // The topmost direct child of the root at the point; the selection frame
    // lies over the selected element and is looked through.
    QList<QQuickItem *> children = root->childItems();
    // The stable sort keeps children with equal z in child order, so walking backwards meets the
    // one drawn on top first.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (child == m_frame || !child->isVisible())
            continue;
        const QPointF local = child->mapFromItem(root, QPointF(x, y));
        if (!child->contains(local))
            continue;
        *found = true;
        return m_positions.value(child, 0);
    }
    return 0;
}

void MainInstrumentView::itemClicked(int x, int y)
{
    bool found = false;
    const int position = positionAt(x, y, &found);
    // A point on no child leaves the selection as it is. A found position 0, from a child that is
    // no element, hides the frame and reports 0 when nothing is selected, and does nothing
    // otherwise.
    if (found)
        manageSelected(position);
}

void MainInstrumentView::itemPressAndHold(int x, int y)
{
    bool found = false;
    const int position = positionAt(x, y, &found);
    // Emitted in views that are not selectable as well, with 0 for a child that is no placed
    // element.
    if (found)
        emit PressAndHold(position);
}
