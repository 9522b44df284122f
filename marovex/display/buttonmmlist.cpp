/*
 * Builds the "system" page's tile list from the display server. renewList merges two answers, the
 * instrument table keyed by serial and the device list, into buttonMM tiles. It adds tiles only
 * for serials not yet shown and re-sorts the layout by position, and a timer repeats it. The
 * constructor and destructor switch the runtime value ScreenMode between "setup" and "active".
 * createInstrument registers the lowest free virtual number and refreshes at once, and every
 * DisplayCall waits in an event loop, so each call is followed by a check that the page still
 * exists and is not closing.
 */
#include "buttonmmlist.h"

#include "buttonmm.h"
#include "displaycall.h"
#include "globalstate.h"
#include "menumanager.h"
#include "pinsetup.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serials starting with this are virtual screens: they get no host text and count toward the
// virtual limit.
const QString virtualPrefix = QStringLiteral("Glassel");
// An instrument or device whose Type equals this gets group -1, the e-paper marker that buttonMM
// takes.
const QString ePaperType = QStringLiteral("MURO");
// Numbers 1 to this are tried when choosing a new virtual screen's number.
constexpr int MaxVirtualNumber = 10;

// The number of a virtual screen's serial ("Glassel-10L" is 10): the run of
// decimal digits after "Glassel" and the "-"; 0 when there is none.
int virtualNumber(const QString &serial)
{
    QString rest = serial.mid(virtualPrefix.size());
    if (rest.startsWith(QLatin1Char('-')))
        rest.remove(0, 1);
    int digits = 0;
    while (digits < rest.size() && rest.at(digits) >= QLatin1Char('0') && rest.at(digits) <= QLatin1Char('9'))
        ++digits;
    return rest.left(digits).toInt(); // 0 for no digits (and for a number beyond int)
}

// Virtual screens allowed for a model code: above 2 gives 10, exactly 2 gives 5, anything lower (0
// and negatives included) gives 3.
int maxVirtualFor(int modelCode)
{
    if (modelCode > 2)
        return 10;
    if (modelCode == 2)
        return 5;
    return 3;
}

} // namespace

buttonMMList::buttonMMList(QWidget *parent)
    : buttonMMList(parent, Options {})
{
}

buttonMMList::buttonMMList(QWidget *parent, const Options &options)
    : QWidget(parent)
    , m_options(options)
{
    setStyleSheet(QStringLiteral("QWidget {font:22px bold;}"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    // The top margin of 50 keeps the first tile below the headings, which are placed by hand from
    // y 10.
    m_layout->setContentsMargins(15, 50, 15, 50);

    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("help"));
    m_help->setWordWrap(true);
    m_help->setStyleSheet(QStringLiteral("QWidget {font:16px bold;}"));
    m_help->setText(tr("Monitors in the same group regulate to the same brightness in auto mode.<br />"
                       "The brightness sensor of each monitor in a group will be averaged."));

    // Headings are placed by absolute geometry, outside the layout, so they stay where they are
    // while rebuildLayout empties and refills the layout.
    auto heading = [this](const QString &text, const QRect &geometry) {
        auto *label = new QLabel(text, this);
        label->setGeometry(geometry);
    };
    heading(tr("Position"), QRect(20, 10, 100, 50));
    heading(tr("Backlight"), QRect(505, 10, 250, 50));
    heading(tr("Name"), QRect(660, 10, 250, 50));

    m_refresh = new QTimer(this);
    connect(m_refresh.data(), &QTimer::timeout, this, &buttonMMList::renewList);
    // The timer starts at once, so a refresh follows every refreshMs (2000 ms by default) for as
    // long as the page exists.
    m_refresh->start(m_options.refreshMs);

    m_addLabel = new QLabel(tr("Add Glassel"), this);
    m_addLabel->setObjectName(QStringLiteral("addLabel"));
    m_addLabel->setAlignment(Qt::AlignCenter);
    m_landscape = new QPushButton(tr("Lands."), this);
    m_landscape->setObjectName(QStringLiteral("addLandscape"));
    connect(m_landscape, &QPushButton::clicked, this, &buttonMMList::createLandscapeInstrument);
    m_portrait = new QPushButton(tr("Portrait"), this);
    m_portrait->setObjectName(QStringLiteral("addPortrait"));
    connect(m_portrait, &QPushButton::clicked, this, &buttonMMList::createPortraitInstrument);

    // Read once here: the limit does not follow later changes of the model code.
    m_maxVirtual = maxVirtualFor(GlobalState::instance()->modelCode());

    // ScreenMode stays "setup" until the destructor writes "active".
    DisplayCall::call("writeRuntimeData",
                      {{QStringLiteral("name"), QStringLiteral("ScreenMode")},
                       {QStringLiteral("value"), QStringLiteral("setup")}});
    qDebug() << "Setup mode started.";
    // Scheduled after the call, whose wait would otherwise run it (and see
    // the link busy).
    QTimer::singleShot(0, this, &buttonMMList::renewList);
}

buttonMMList::~buttonMMList()
{
    // The call below waits in an event loop: nothing of this page may run
    // meanwhile.
    m_closing = true;
    if (m_refresh)
        m_refresh->stop();
    DisplayCall::call("writeRuntimeData",
                      {{QStringLiteral("name"), QStringLiteral("ScreenMode")},
                       {QStringLiteral("value"), QStringLiteral("active")}});
    qDebug() << "Setup mode stopped.";
    // Tiles are deleted while the page is still whole; a QPointer that a self-deleting tile has
    // cleared yields null, and deleting null does nothing.
    for (const QPointer<buttonMM> &tile : qAsConst(m_tiles))
        delete tile.data();
}

void buttonMMList::registerPage()
{
    MenuManager::instance()->registerPage(QStringLiteral("system"),
                                          [](QWidget *pageStack) { return new buttonMMList(pageStack); });
}

// Walks the layout rather than m_tiles, so the order is the page order; the spacer has no widget
// and the help label fails the cast, so both are left out.
QList<buttonMM *> buttonMMList::tiles() const
{
    QList<buttonMM *> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *tile = qobject_cast<buttonMM *>(m_layout->itemAt(i)->widget()))
            result << tile;
    }
    return result;
}

void buttonMMList::renewList()
{
    if (m_closing)
        return;
    // A refused call would read as an empty system: this turn is left out.
    if (DisplayCall::waiting())
        return;
    // Each call may let other events run, this page's deletion included: the QPointer and
    // m_closing are checked after every call.
    QPointer<buttonMMList> self(this);
    const QVariantList devices
        = DisplayCall::call("getVeltoraDevices", {{QStringLiteral("type"), QStringLiteral("PANOLA")}})
              .toList();
    if (!self || m_closing)
        return;
    const QVariantMap instruments = DisplayCall::call("getInstrumentData").toMap();
    if (!self || m_closing)
        return;
    // Stored only after both calls have returned with the page still standing; createInstrument
    // reads the table afresh anyway.
    m_instruments = instruments;

    // Both empty: the hint label is created once and then kept, while existing tiles and the add
    // buttons' state are left untouched and nothing more is read.
    if (devices.isEmpty() && m_instruments.isEmpty()) {
        if (!m_noInstruments) {
            m_noInstruments = new QLabel(tr("No instruments found."), this);
            m_noInstruments->setObjectName(QStringLiteral("noInstruments"));
            m_noInstruments->setGeometry(width() / 2 - 150, 350, 300, 50);
            m_noInstruments->show();
        }
        m_help->hide();
        return;
    }
    // Deleting through the QPointer does nothing when no hint label exists.
    delete m_noInstruments.data();
    m_help->show();
    const QVariantMap groups = DisplayCall::call("getBacklightMonitors").toMap();
    if (!self || m_closing)
        return;

    // Tiles of earlier refreshes stay as they are; their serials get no new one.
    m_tiles.erase(
        std::remove_if(m_tiles.begin(), m_tiles.end(), [](const QPointer<buttonMM> &t) { return !t; }),
        m_tiles.end());
    // shown starts with the serials of living tiles and grows as tiles are built, so a serial in
    // both the instrument table and the device list gets one tile.
    QSet<QString> shown;
    for (const QPointer<buttonMM> &tile : qAsConst(m_tiles))
        shown.insert(tile->serial());

    QList<buttonMM *> fresh;
    // built counts every display considered, already shown ones included, so with MaxNewTiles at
    // 32 a system of 40 displays stops after 32 whatever is already on the page.
    int built = 0;
    int virtualCount = 0;
    const auto build = [&](const QString &serial, const QVariantMap &instrument, const QString &text,
                           bool isVirtual, int group) {
        ++built;
        if (shown.contains(serial))
            return;
        shown.insert(serial);
        fresh << new buttonMM(serial, instrument, text, isVirtual, group, this, m_options.deleteDelayMs);
    };

    // First pass: one tile per instrument entry, in the map's key order; a matching device only
    // supplies the host text.
    for (auto it = m_instruments.cbegin(); it != m_instruments.cend() && built < MaxNewTiles; ++it) {
        const QString serial = it.key();
        const bool isVirtual = serial.startsWith(virtualPrefix);
        if (isVirtual)
            ++virtualCount;
        const QVariantMap instrument = it.value().toMap();
        QVariantMap device;
        // Linear search of the device list by "Serial"; no match leaves device empty, which the
        // text below shows as "Offline".
        for (const QVariant &entry : devices) {
            const QVariantMap candidate = entry.toMap();
            if (candidate.value(QStringLiteral("Serial")) == QVariant(serial)) {
                device = candidate;
                break;
            }
        }
        const int position = instrument.value(QStringLiteral("Position")).toInt();
        // Group choice: position 4 with groups {"4": 3} gives 3, with {"4": 9} it logs and gives
        // 1; position 0 keeps 1 without a lookup, and an e-paper type then overrides any of these
        // with -1.
        int group = 1;
        if (position != 0) {
            const QVariant listed = groups.value(QString::number(position));
            group = listed.isValid() ? listed.toInt() : 1;
            if (group < 1 || group > 6) {
                qDebug().noquote() << "buttonMMList: position" << position << "has backlight group"
                                   << listed.toString() << "- read as group 1";
                group = 1;
            }
        }
        if (instrument.value(QStringLiteral("Type")).toString() == ePaperType)
            group = -1;
        QString text = serial;
        if (!isVirtual) {
            text += QStringLiteral(" / ")
                + (device.isEmpty() ? QStringLiteral("Offline")
                                    : device.value(QStringLiteral("Host")).toString());
        }
        build(serial, instrument, text, isVirtual, group);
    }

    // Second pass: online devices without an instrument entry get a tile with an empty instrument
    // map and "serial / host" as text.
    for (const QVariant &entry : devices) {
        if (built >= MaxNewTiles)
            break;
        const QVariantMap device = entry.toMap();
        const QString serial = device.value(QStringLiteral("Serial")).toString();
        if (serial.isEmpty()) {
            qDebug() << "buttonMMList: a display of the device list without serial is left out";
            continue;
        }
        if (m_instruments.contains(serial))
            continue;
        const bool ePaper = device.value(QStringLiteral("Type")).toString() == ePaperType;
        build(serial, QVariantMap(),
              serial + QStringLiteral(" / ") + device.value(QStringLiteral("Host")).toString(), false,
              ePaper ? -1 : 1);
    }

    // The layout is rebuilt before the fresh tiles join m_tiles, since rebuildLayout places the
    // two lists separately.
    rebuildLayout(fresh);
    for (buttonMM *tile : qAsConst(fresh))
        m_tiles << tile;

    // A limit of 5 with 5 virtual screens counted disables both add buttons; the count covers only
    // the entries the first pass reached before the cap.
    const bool canAdd = m_maxVirtual > virtualCount;
    m_landscape->setEnabled(canAdd);
    m_portrait->setEnabled(canAdd);
}

void buttonMMList::rebuildLayout(const QList<buttonMM *> &fresh)
{
    // Removes every layout item; deleting a QLayoutItem does not delete its widget, so the tiles
    // live on and are re-added below.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    // Sorted by position: for each p from 0 to 42, older tiles come before fresh ones of the same
    // position.
    for (int p = 0; p <= LastPlacedPosition; ++p) {
        for (const QPointer<buttonMM> &tile : qAsConst(m_tiles)) {
            if (tile && tile->position() == p)
                m_layout->addWidget(tile);
        }
        for (buttonMM *tile : fresh) {
            if (tile->position() == p)
                m_layout->addWidget(tile);
        }
    }
    // The expanding spacer pushes the help label to the bottom, below all tiles.
    m_layout->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_layout->addWidget(m_help);
}

void buttonMMList::openPINSetup()
{
    // The guard is held for as long as the dialog's exec() runs.
    const MenuManager::ModalGuard guard(this);
    PINSetup dialog;
    dialog.setModal(true);
    dialog.exec();
}

void buttonMMList::createPortraitInstrument()
{
    createInstrument(false);
}

void buttonMMList::createLandscapeInstrument()
{
    createInstrument(true);
}

void buttonMMList::createInstrument(bool landscape)
{
    QPointer<buttonMMList> self(this);
    // Read afresh: a screen added since the last refresh has taken its number.
    const QVariantMap instruments = DisplayCall::call("getInstrumentData").toMap();
    if (!self || m_closing)
        return;
    m_instruments = instruments;
    // With MaxNewTiles at 32, a table of 32 or more entries refuses the new screen.
    if (m_instruments.size() > MaxNewTiles - 1) {
        qDebug() << "Maximum number of Instruments reached";
        return;
    }
    QSet<int> used;
    // Collects the numbers of existing virtual screens; a virtual serial without digits adds 0,
    // which never blocks a number.
    for (auto it = m_instruments.cbegin(); it != m_instruments.cend(); ++it) {
        if (it.key().startsWith(virtualPrefix))
            used.insert(virtualNumber(it.key()));
    }
    // The lowest free number from 1 up: with 1 and 2 used and a limit of 3, number 3 is taken and
    // "Glassel-3L" or "Glassel-3P" is registered; with 1 to 10 all used, number reaches 11 and
    // exceeds every limit.
    int number = 1;
    while (number <= MaxVirtualNumber && used.contains(number))
        ++number;
    if (number > m_maxVirtual) {
        qDebug() << "Maximum number of PadInstruments reached";
        return;
    }
    const QString letter = landscape ? QStringLiteral("L") : QStringLiteral("P");
    DisplayCall::call(
        "registerInstrument",
        {{QStringLiteral("serial"), virtualPrefix + QLatin1Char('-') + QString::number(number) + letter},
         {QStringLiteral("layoutType"), QStringLiteral("KR508")},
         {QStringLiteral("orientation"), letter}});
    // Only the page's existence is checked here; the queued lambda goes through renewList, which
    // checks m_closing itself.
    if (!self)
        return;
    // Queued so the refresh does not run inside the call's wait; restarting the timer puts the
    // next timed refresh a full interval after this one.
    QTimer::singleShot(0, this, [this] {
        renewList();
        if (m_refresh && !m_closing)
            m_refresh->start(m_options.refreshMs);
    });
}

void buttonMMList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Add controls are anchored bottom-right: at 1280×800 the label sits at x 1050, y 695,
    // Landscape at (1050, 745) and Portrait at (1164, 745), 9 px apart and 11 px from the right
    // edge.
    const int w = event->size().width();
    const int h = event->size().height();
    m_addLabel->setGeometry(w - 230, h - 105, 220, 50);
    m_landscape->setGeometry(w - 230, h - 55, 105, 40);
    m_portrait->setGeometry(w - 116, h - 55, 105, 40);
}
