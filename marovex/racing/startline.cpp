/*
 * Draws the start line header and handles mark pinging. build makes the buttons, registers eleven
 * value requests with the shared client and starts a 200 ms repaint and a 2 s mark check;
 * placeFixed runs build on first use and lays out the buttons. readData matches each reply to a
 * slot by its request, and store keeps the number together with its receive time. Drawing and
 * pinging use a value only while isCurrent finds it under 3 s old. The mark buttons open a
 * CommitWidget whose pinged signal leads to setMarks, which either sends deleteMark or computes
 * the bow point and sends setMark.
 */
#include "startline.h"

#include "commitwidget.h"
#include "holdwindwidget.h"
#include "racingmath.h"
#include "racingresources.h"
#include "startlinegroup.h"
#include "startlinesettigs.h"

#include "calibrationclock.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QDebug>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace {

// Indexed by slot number in the warnings, in the same order as m_requests in build.
const char *const slotNames[] = {"line bias",     "end indicator",  "current direction",
                                 "current speed", "line advantage", "reference direction",
                                 "latitude",      "longitude",      "wind direction",
                                 "wind speed",    "heading"};

void sendDeleteMark(int markType)
{
    // A delete carries only the mark type: 1 for port, 2 for starboard, as setMarks derives it
    // from -1 or -2.
    ServerInterface::callServer("deleteMark", {{QStringLiteral("markType"), markType}});
}

} // namespace

Startline::Startline(smallDataClient *client, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
{
    initRacingResources();
    m_currentArrow = QImage(QStringLiteral(":CurrentArrow"));
    m_leftArrow = QImage(QStringLiteral(":LineArrowLeft"));
    m_rightArrow = QImage(QStringLiteral(":LineArrowRight"));
    // Every slot starts as never received, so nothing counts as current before its first reply.
    m_valuedAtMs.fill(-1);
}

void Startline::build()
{
    m_settingsButton = new QPushButton(QStringLiteral("Start Settings"), this);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color:#7272fc; outline:none; font:20px}"));
    connect(m_settingsButton, &QPushButton::pressed, this, &Startline::openSettings);

    m_holdWindButton = new QPushButton(QStringLiteral("Hold Wind"), this);
    m_holdWindButton->setObjectName(QStringLiteral("holdWindButton"));
    m_holdWindButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color:#fdfd55; outline:none; font:20px}"));
    connect(m_holdWindButton, &QPushButton::pressed, this, &Startline::openTWHold);

    const QString markStyle
        = QStringLiteral("QPushButton { border:none; outline:none; background-color:transparent; }");
    m_portMarkButton = new QPushButton(this);
    m_portMarkButton->setObjectName(QStringLiteral("portMarkButton"));
    m_portMarkButton->setStyleSheet(markStyle);
    m_portMarkButton->setIcon(QIcon(QStringLiteral(":PortMarkErr")));
    connect(m_portMarkButton, &QPushButton::clicked, this, &Startline::PortMarkClicked);
    m_starboardMarkButton = new QPushButton(this);
    m_starboardMarkButton->setObjectName(QStringLiteral("starboardMarkButton"));
    m_starboardMarkButton->setStyleSheet(markStyle);
    m_starboardMarkButton->setIcon(QIcon(QStringLiteral(":StarboardMarkErr")));
    connect(m_starboardMarkButton, &QPushButton::clicked, this, &Startline::StarboardMarkClicked);

    // The slot of a reply is its index in this list, so the order must match the slot numbers used
    // in store.
    m_requests = {ValueRequest(191, 3, 1),  ValueRequest(190, 0, 1), ValueRequest(134, 3, 1),
                  ValueRequest(136, 12, 1), ValueRequest(192, 1, 1), ValueRequest(193, 3, 1),
                  ValueRequest(119, 3, 1),  ValueRequest(120, 3, 1), ValueRequest(177, 3, 1),
                  ValueRequest(112, 12, 1), ValueRequest(101, 3, 1)};
    // Without a client, the header still draws but never receives values.
    if (m_client) {
        for (const ValueRequest &request : m_requests)
            m_client->addValueRequest(request);
        // Disconnecting first keeps readData from being connected twice if build ran again.
        disconnect(m_client, &smallDataClient::ServerValue, this, &Startline::readData);
        connect(m_client, &smallDataClient::ServerValue, this, &Startline::readData);
    }

    m_repaintTimer = CalibrationClock::createTimer(200, this);
    // A repaint every 200 ms lets values older than 3 s drop out of the drawing even when no new
    // reply arrives.
    connect(m_repaintTimer, &CalibrationTimer::timeout, this, qOverload<>(&QWidget::update));
    m_repaintTimer->start();
    m_marksTimer = CalibrationClock::createTimer(2000, this);
    // Every 2 s the stored marks are read again to refresh the mark icons.
    connect(m_marksTimer, &CalibrationTimer::timeout, this, &Startline::checkMarks);
    m_marksTimer->start();
}

void Startline::placeFixed(int x, int y, int w, int h)
{
    qDebug() << "calling static init";
    m_drawFrame = true;
    setGeometry(x, y, w, h);
    // setBackgroundState picks day colours only while this is white.
    m_dayColour = Qt::white;
    // Buttons are built on the first placement only; later relayouts just move them.
    if (!m_settingsButton)
        build();

    // Settings ends at 38% of the width and Hold Wind starts at 62%. The mark buttons take the
    // ends, 100 px wide with a 10 px margin, with the icon scaled to the button.
    m_settingsButton->setGeometry(int(0.38 * w - 150), 6, 150, 40);
    m_holdWindButton->setGeometry(int(0.62 * w), 6, 130, 40);
    m_portMarkButton->setGeometry(10, 10, 100, h - 20);
    m_portMarkButton->setIconSize(m_portMarkButton->size());
    m_starboardMarkButton->setGeometry(w - 110, 10, 100, h - 20);
    m_starboardMarkButton->setIconSize(m_starboardMarkButton->size());

    // paintEvent draws nothing until this flag is set.
    m_placed = true;
    checkMarks();
    show();
}

void Startline::readData(const Response &res)
{
    for (int slot = 0; slot < SlotCount; ++slot) {
        // The first matching request wins. Replies to the page's other requests on the shared
        // client match none and are ignored.
        if (res.request == m_requests[slot]) {
            store(Slot(slot), res);
            return;
        }
    }
}

void Startline::store(Slot slot, const Response &res)
{
    const std::optional<double> x
        = res.status == Response::NoData ? std::nullopt : RacingMath::number(res.value);
    if (!x) {
        // Each slot warns only once, until a finite value clears its flag.
        if (res.status != Response::NoData && !m_reportedBad[slot]) {
            qWarning() << "Startline:" << slotNames[slot] << res.value << "is no number, taken as no value";
            m_reportedBad[slot] = true;
        }
        // Position and heading become unknown; the drawing values stay.
        if (slot == Lat || slot == Lon || slot == Heading) {
            (slot == Lat ? m_latitude : slot == Lon ? m_longitude : m_heading) = qQNaN();
            // Position and heading are also marked as never received, so setMarks refuses to ping
            // with them. The drawing values keep their last number and go stale after 3 s.
            m_valuedAtMs[slot] = -1;
        }
        return;
    }
    // NaN or infinity is still stored and stamped, so the slot counts as current. Each user then
    // checks finiteness itself: lineTilt, pingPoint and the isfinite tests in paintEvent.
    if (!std::isfinite(*x)) {
        if (!m_reportedBad[slot])
            qWarning() << "Startline:" << slotNames[slot] << *x << "is no finite number, not drawn or used";
        m_reportedBad[slot] = true;
    } else {
        m_reportedBad[slot] = false;
    }
    // This stamp is what isCurrent compares against the 3 s limit.
    m_valuedAtMs[slot] = CalibrationClock::nowMs();
    switch (slot) {
    case Bias:
        m_lineBias = *x;
        break;
    case End:
        // The end indicator is rounded from the raw value rather than taken from x. A non-finite
        // or out-of-range value gives NoEnd.
        m_endIndicator = RacingMath::endIndicator(res.value);
        break;
    case CurrentDir:
        m_currentDirection = *x;
        break;
    case CurrentSpeed:
        m_currentSpeed = *x;
        break;
    case Advantage:
        m_lineAdvantage = *x;
        break;
    case Reference:
        m_referenceDirection = *x;
        break;
    case Lat:
        m_latitude = *x;
        break;
    case Lon:
        m_longitude = *x;
        break;
    case WindDir:
        m_windDirection = *x;
        break;
    case WindSpeed:
        m_windSpeed = *x;
        break;
    case Heading:
        m_heading = *x;
        break;
    }
}

bool Startline::isCurrent(Slot slot) const
{
    return RacingMath::isCurrent(m_valuedAtMs[slot], CalibrationClock::nowMs());
}

std::optional<int> Startline::drawnTilt() const
{
    // No tilt once the bias is older than 3 s or not finite, and then paintEvent draws no dotted
    // line.
    if (!isCurrent(Bias))
        return std::nullopt;
    return RacingMath::lineTilt(m_lineBias, width());
}

int Startline::drawnEnd() const
{
    // Only 0 and 1 name an end. Any other integer, or a stale value, becomes NoEnd, which draws no
    // arrow and no advantage.
    if (!isCurrent(End) || (m_endIndicator != 0 && m_endIndicator != 1))
        return RacingMath::NoEnd;
    return m_endIndicator;
}

void Startline::setBackgroundState(Background state)
{
    // Day colours apply only while the day colour is white, which placeFixed sets; every other
    // case gets night colours.
    if (state == Day && m_dayColour == QColor(Qt::white)) {
        m_backgroundColour = Qt::white;
        m_foregroundColour = Qt::black;
    } else {
        m_backgroundColour = Qt::black;
        m_foregroundColour = Qt::white;
    }
    update();
}

void Startline::checkMarks()
{
    // The link's wait for an answer runs timers: no second read meanwhile.
    if (m_readingMarks)
        return;
    // The flag makes a read that starts during the wait return at once. If the page is deleted
    // during the read, nothing touches the flag afterwards.
    m_readingMarks = true;
    const QPointer<Startline> self(this);
    const std::optional<QVariantMap> settings = StartLineGroup::read("Startline");
    if (!self)
        return;
    m_readingMarks = false;

    const QVariantMap values = settings.value_or(QVariantMap());
    m_portMarkSet = RacingMath::isMarkSet(StartLineGroup::number(values, "PortMark_lat"),
                                          StartLineGroup::number(values, "PortMark_lon"));
    m_starboardMarkSet = RacingMath::isMarkSet(StartLineGroup::number(values, "StarboardMark_lat"),
                                               StartLineGroup::number(values, "StarboardMark_lon"));
    // Each icon shows whether the stored mark counts as set.
    m_portMarkButton->setIcon(
        QIcon(m_portMarkSet ? QStringLiteral(":PortMarkOk") : QStringLiteral(":PortMarkErr")));
    m_starboardMarkButton->setIcon(
        QIcon(m_starboardMarkSet ? QStringLiteral(":StarboardMarkOk") : QStringLiteral(":StarboardMarkErr")));
}

void Startline::openSettings()
{
    // A top-level dialog with no parent that deletes itself on close.
    auto *dialog = new StartLineSettigs(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void Startline::openTWHold()
{
    // The dialog gets the addresses of this header's wind direction and speed fields.
    auto *dialog = new HoldWindWidget(&m_windDirection, &m_windSpeed, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void Startline::PortMarkClicked()
{
    // Port is mark type 1, with its window at x 440; starboard is type 2, at x 540.
    openMarkWindow(1, 440);
}

void Startline::StarboardMarkClicked()
{
    openMarkWindow(2, 540);
}

void Startline::openMarkWindow(int markType, int x)
{
    // The window has no parent and deletes itself on close, so it can outlive the header.
    auto *window = new CommitWidget(markType, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(x, 10, 400, 200);
    // The window outlives the page when the page is removed meanwhile: a
    // delete then goes out without the header, a ping (which needs the
    // header's position) is refused with a log line.
    connect(window, &CommitWidget::pinged, window, [header = QPointer<Startline>(this)](int type) {
        // -1 and -2 ask to delete the port or starboard mark; 1 and 2 ask to ping it.
        if (header)
            header->setMarks(type);
        else if (type == -1 || type == -2)
            sendDeleteMark(-type);
        else
            qWarning() << "Startline: the racing page is gone, mark" << type << "not pinged";
    });
    window->show();
}

void Startline::setMarks(int Marktype)
{
    const QPointer<Startline> self(this);
    const std::optional<QVariantMap> settings = StartLineGroup::read("Startline");
    // Deletes are sent before any other check: -1 deletes mark 1 and -2 deletes mark 2.
    if (Marktype == -1 || Marktype == -2) {
        sendDeleteMark(-Marktype);
        return;
    }
    if (!self)
        return;
    // The settings supply the bow-to-GPS distance that the ping point needs.
    if (!settings) {
        qWarning() << "Startline: without the bow to GPS distance mark" << Marktype << "is not pinged";
        return;
    }
    // A ping needs heading, latitude and longitude all received within the last 3 s.
    if (!isCurrent(Heading) || !isCurrent(Lat) || !isCurrent(Lon)) {
        qWarning() << "Startline: no current heading and position, mark" << Marktype << "not pinged";
        return;
    }
    // Example: at latitude 0, heading 90 and a distance of 6371 m, delta is 0.001 rad and the
    // point lies about 0.0573° further east.
    const std::optional<RacingMath::GeoPoint> point = RacingMath::pingPoint(
        m_latitude, m_longitude, m_heading, StartLineGroup::number(*settings, "DistanceBowGps"));
    if (!point) {
        qWarning() << "Startline: no finite bow position, mark" << Marktype << "not pinged";
        return;
    }
    // Any other positive type is dropped without a message.
    if (Marktype != 1 && Marktype != 2)
        return;
    ServerInterface::callServer("setMark",
                                {{QStringLiteral("markType"), Marktype},
                                 {QStringLiteral("lat"), point->latitude},
                                 {QStringLiteral("lon"), point->longitude}});
}

void Startline::paintEvent(QPaintEvent *)
{
    // Nothing is drawn before placeFixed.
    if (!m_placed)
        return;
    const int w = width();
    const int h = height();
    const int cx = w / 2;
    const int cy = h / 2;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font;
    font.setKerning(false);
    painter.setFont(font);
    painter.fillRect(rect(), m_backgroundColour);

    if (m_drawFrame) {
        painter.setPen(QPen(m_foregroundColour, 1));
        painter.drawRect(QRectF(0, 0, w - 1, h - 1));
    }

    QPen pen(m_foregroundColour, 3, Qt::SolidLine);
    painter.setPen(pen);
    // The solid start line runs from 60 px in on each side.
    painter.drawLine(60, cy, w - 60, cy);

    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    const int end = drawnEnd();
    // When the end is not 0 (NoEnd included), the dotted line raises its left end and stops at w -
    // 81. Otherwise it raises its right end and starts at 91. Either way the unraised end meets
    // the edge of the arrow image.
    if (const std::optional<int> raise = drawnTilt()) {
        if (end != 0)
            painter.drawLine(60, cy - *raise, w - 81, cy);
        else
            painter.drawLine(91, cy, w - 60, cy - *raise);
    }

    if (std::isfinite(m_currentDirection) && std::isfinite(m_referenceDirection)) {
        painter.translate(cx, cy);
        // A difference of 180 gives no rotation and 0 gives a half turn. The arrow image is then
        // drawn from the centre over cy pixels.
        painter.rotate(m_currentDirection - m_referenceDirection - 180.0);
        painter.drawImage(QRectF(-15, 0, 30, cy), m_currentArrow, m_currentArrow.rect());
        painter.resetTransform();
    }

    font.setPixelSize(20);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    if (std::isfinite(m_currentSpeed)) {
        const QString speed = QString::number(m_currentSpeed, 'f', 2) + QStringLiteral("kn");
        const bool above = RacingMath::speedTextAbove(m_currentDirection, m_referenceDirection);
        // The text is centred horizontally and sits 30 px above or below the line's centre.
        painter.drawText(QPoint(cx - metrics.horizontalAdvance(speed) / 2, above ? cy - 30 : cy + 30), speed);
    }

    if (end == 0)
        painter.drawImage(QRect(91, cy - 30, 60, 60), m_leftArrow);
    else if (end == 1)
        painter.drawImage(QRect(w - 141, cy - 30, 60, 60), m_rightArrow);

    // The advantage text appears only beside an end arrow and only while the advantage is under 3
    // s old and finite.
    if ((end == 0 || end == 1) && isCurrent(Advantage) && std::isfinite(m_lineAdvantage)) {
        const QString advantage
            = QStringLiteral("Advantage: ") + QString::number(m_lineAdvantage, 'f', 1) + QStringLiteral("m");
        // It starts at x 100 on the left, or ends 100 px from the right edge.
        const int x = end == 0 ? 100 : w - 100 - metrics.horizontalAdvance(advantage);
        painter.drawText(QPoint(x, cy + 50), advantage);
    }
}
