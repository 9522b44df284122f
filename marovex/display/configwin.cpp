/*
 * Builds the configuration page of one display, found by its serial. The constructor reads the
 * preset table and the instrument record, sizes the preview from the layout type and builds the
 * labels, settings frame, layout buttons, element strip and preview. It then loads the display's
 * settings. Every edit is written to the server at once, mirrored into m_config and followed by a
 * preview rebuild, with m_available and m_configRead gating the writes so editors stay disabled
 * until one read succeeds. Selecting an element in the preview swaps the side panels for the
 * element strip and an ElementMenu, whose changes request a queued reload.
 */
#include "configwin.h"

#include "backlightclient.h"
#include "configcombobox2.h"
#include "configspinbox2.h"
#include "displayhelpers.h"
#include "elementmenu.h"
#include "layoutbutton.h"
#include "maininstrumentview.h"
#include "menumanager.h"
#include "pageowners.h"
#include "serverinterface.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTransform>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// The housing pictures and the arrows live in this static library's resources.
static void initImages()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this wrapper sits at file
    // scope.
    Q_INIT_RESOURCE(marovexdisplay_images);
}

namespace {

int truncated(double value)
{
    // Rounds toward zero: 0.38 × 1280 = 486.4 gives 486 and -2.7 gives -2.
    return static_cast<int>(std::trunc(value));
}

QFont pixelFont(const QFont &base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// Plain text, so server strings such as the location name show literally and are not read as rich
// text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Rectangles of one layout table entry; false when the entry ends the walk or
// an e-paper display cannot show the layout (`skip` set).
QList<QRect> layoutRects(const QVariantMap &entries, bool ePaper, bool *skip)
{
    QList<QRect> rects;
    *skip = false;
    // Entries are walked in the map's key order; an entry with fewer than four numbers ends the
    // walk, keeping the rectangles collected so far.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QVariantList items = it.value().toList();
        if (items.size() < 4)
            break;
        const QRect rect(items.at(0).toInt(), items.at(1).toInt(), items.at(2).toInt(), items.at(3).toInt());
        // On e-paper a rectangle taller than 1.6 times its width or wider than 3.2 times its
        // height rejects the whole layout: 100×170 is skipped since 170 > 160.
        if (ePaper && (rect.height() > 1.6 * rect.width() || rect.width() > 3.2 * rect.height())) {
            *skip = true;
            return {};
        }
        // Rectangles without width or height are dropped without ending the walk.
        if (rect.width() >= 1 && rect.height() >= 1)
            rects << rect;
    }
    return rects;
}

} // namespace

ConfigWin::ConfigWin(const QString &serial, const QString &fontFamily, QWidget *parent)
    : QWidget(parent)
    , m_serial(serial)
{
    initImages();
    // The page takes its parent's size, since it is built before it is shown; without a parent its
    // own current size is used.
    const QSize pageSize = parent ? parent->size() : size();
    m_width = pageSize.width();
    m_height = pageSize.height();
    resize(m_width, m_height);
    QElapsedTimer buildTime;
    buildTime.start();

    m_presets = call("getPresetConfig", {});
    m_presetCount = m_presets.size();
    // Holds only until load reads the display's own preset.
    m_currentPreset = 1;

    const QVariantMap record = call("getInstrumentData", {{QStringLiteral("serial"), serial}});
    const QString orientationLetter = record.value(QStringLiteral("Orientation")).toString().left(1);
    // Layout plus the first letter of Orientation forms the key of the thumbnail table and of
    // getLayout: "ZA36" with an orientation starting with "L" gives "ZA36L".
    m_layoutType = record.value(QStringLiteral("Layout")).toString() + orientationLetter;
    m_ePaper = record.value(QStringLiteral("Type")).toString() == QLatin1String("MURO");
    // Without a record the display cannot be addressed: any display number
    // would send the edits to another display.
    const int position = record.value(QStringLiteral("Position")).toInt();
    m_available = position >= 1;
    // Clamped so the number sent is never below 1; edits are sent only while m_available holds.
    m_monitorNr = std::max(position, 1);

    const QSize model = screenModelSize(m_layoutType);
    // The preview gets at most 38 % of the page width and 52 % of its height, 486×416 on a
    // 1280×800 page; both sides are multiplied by the same fitScale factor, and a model size with
    // a zero side gets the whole target box.
    const QSize target(truncated(0.38 * m_width), truncated(0.52 * m_height));
    if (model.width() > 0 && model.height() > 0) {
        const double s = fitScale(target, model);
        m_previewWidth = truncated(model.width() * s);
        m_previewHeight = truncated(model.height() * s);
    } else {
        m_previewWidth = target.width();
        m_previewHeight = target.height();
    }
    // Never below 1 pixel.
    m_previewWidth = std::max(m_previewWidth, 1);
    m_previewHeight = std::max(m_previewHeight, 1);

    // Order matters: createLabels builds the arrows and preset name that createPreview puts into
    // its bar, and the layout panel needs m_available already set.
    createLabels();
    m_title->setText(record.value(QStringLiteral("Location")).toString());
    createSettingsFrame();
    createLayoutPanel();
    createElementStrip();
    createPreview(fontFamily);

    if (m_available) {
        // runLoad builds the preview through load; showHousing then scales the housing picture
        // from the preview's size.
        runLoad();
        showHousing(orientationLetter);
    } else {
        qWarning() << "ConfigWin: no instrument record for" << serial << "- the display is not available";
        m_hint->setText(tr("Display not available"));
        m_settingsFrame->hide();
        m_layoutPanel->hide();
        m_left->setEnabled(false);
        m_right->setEnabled(false);
        m_preview->hide();
        // showHousing is not called, so the panel keeps its default position with the preset bar
        // and a housing without picture.
        m_previewPanel->resize(m_previewPanel->sizeHint());
    }

    qDebug() << "Build Configuration took" << buildTime.elapsed() << "ms";
}

ConfigWin::~ConfigWin() = default;

QVariantMap ConfigWin::call(const char *method, const QVariantMap &params) const
{
    // A failed or non-map answer comes back as an empty map, so callers read defaults rather than
    // an error.
    return ServerInterface::callServer(method, params).toMap();
}

void ConfigWin::createLabels()
{
    m_title = plainLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(pixelFont(font(), 30));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_title->setGeometry(0, 5, m_width, 35);

    m_hint = plainLabel(tr("Click on element to configure..."), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setFont(pixelFont(font(), 20));
    m_hint->setGeometry(40, m_height - 80, 450, 40);

    m_presetName = plainLabel(QString(), this);
    m_presetName->setObjectName(QStringLiteral("presetName"));
    m_presetName->setFont(pixelFont(font(), 28));
    m_presetName->setAlignment(Qt::AlignCenter);
    m_presetName->setFixedSize(160, 40);

    auto arrow = [this](const char *icon, const char *name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(40, 40));
        button->setStyleSheet(
            QStringLiteral("QPushButton { border:none; outline:none; background-color:transparent; }"));
        button->setFixedSize(40, 40);
        return button;
    };
    m_left = arrow(":left_arrow", "leftArrow");
    m_right = arrow(":right_arrow", "rightArrow");
    connect(m_left, &QPushButton::clicked, this, &ConfigWin::PresetLeftClicked);
    connect(m_right, &QPushButton::clicked, this, &ConfigWin::PresetRightClicked);
    // Arrows step through the table's own preset numbers: none, nothing to step.
    const bool presets = !presetNumbers().isEmpty();
    // load sets the arrows again once the settings were read.
    m_left->setEnabled(presets);
    m_right->setEnabled(presets);
}

void ConfigWin::createSettingsFrame()
{
    m_settingsFrame = new QFrame(this);
    m_settingsFrame->setObjectName(QStringLiteral("settingsFrame"));
    auto *grid = new QGridLayout(m_settingsFrame);

    auto label = [this](const QString &text) {
        QLabel *l = plainLabel(text, m_settingsFrame);
        l->setFont(pixelFont(l->font(), 19));
        return l;
    };
    auto combo = [this](const QString &key) {
        auto *box = new ConfigComboBox2(key, m_settingsFrame);
        box->setObjectName(key);
        return box;
    };

    m_contextSwitch = combo(QStringLiteral("ContextSwitch"));
    // The item data is the value written through valueChanged; index 0 is the true item, which
    // fillEditors relies on.
    m_contextSwitch->addItem(tr("enabled"), true);
    m_contextSwitch->addItem(tr("disabled"), false);
    m_frame = combo(QStringLiteral("Frame"));
    m_frame->addItem(tr("show"), true);
    m_frame->addItem(tr("hide"), false);
    m_dayBackground = combo(QStringLiteral("DayBackground"));
    // The item text is what is written: these two are not translated.
    m_dayBackground->addItem(QStringLiteral("white"));
    m_dayBackground->addItem(QStringLiteral("black"));
    m_textSize = new ConfigSpinBox2(QStringLiteral("TextSizeFactor"), m_settingsFrame);
    m_textSize->setObjectName(QStringLiteral("TextSizeFactor"));
    m_textSize->setValue(1);
    // Percent, written as a factor by writeTextsize: 120 becomes 1.2.
    m_textSize->setRange(30, 300);
    m_textSize->setSingleStep(10);
    m_textSize->setUnit(QStringLiteral("%"));

    grid->addWidget(label(tr("Context Switch")), 0, 0);
    grid->addWidget(m_contextSwitch, 0, 1);
    grid->addItem(new QSpacerItem(10, 10), 0, 2, 2, 1);
    grid->addWidget(label(tr("Day Background")), 0, 3);
    grid->addWidget(m_dayBackground, 0, 4);
    grid->addWidget(label(tr("Grid Lines")), 1, 0);
    grid->addWidget(m_frame, 1, 1);
    grid->addWidget(label(tr("Data Textsize")), 1, 3);
    grid->addWidget(m_textSize, 1, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    connect(m_contextSwitch, &ConfigComboBox2::valueChanged, this, &ConfigWin::writeSetting);
    connect(m_frame, &ConfigComboBox2::valueChanged, this, &ConfigWin::writeSetting);
    connect(m_dayBackground, &ConfigComboBox2::valueChangedName, this, &ConfigWin::writeBGColor);
    connect(m_textSize, &ConfigSpinBox2::valueChangedName, this, &ConfigWin::writeTextsize);

    // Sixty percent of the page width, placed 10 px from the right and bottom: on a 1280-wide page
    // it is 768 wide at x 502.
    const int width = truncated(0.6 * m_width);
    const int height = m_settingsFrame->sizeHint().height();
    m_settingsFrame->resize(std::max(width, 1), std::max(height, 1));
    m_settingsFrame->move(m_width - m_settingsFrame->width() - 10, m_height - m_settingsFrame->height() - 10);
}

void ConfigWin::createLayoutPanel()
{
    m_layoutPanel = new QWidget(this);
    m_layoutPanel->setObjectName(QStringLiteral("layoutPanel"));
    auto *grid = new QGridLayout(m_layoutPanel);
    grid->setAlignment(Qt::AlignCenter);
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(7);
    grid->setContentsMargins(5, 5, 5, 5);

    if (m_available) {
        // Thumbnail size per layout type for a 1280-wide page; other types keep 75×99 and are
        // logged.
        QSize thumbnail(75, 99);
        if (m_layoutType == QLatin1String("ZA36L"))
            thumbnail = QSize(96, 60);
        else if (m_layoutType == QLatin1String("ZA36P"))
            thumbnail = QSize(60, 96);
        else if (m_layoutType == QLatin1String("KR508P"))
            thumbnail = QSize(75, 99);
        else if (m_layoutType == QLatin1String("KR508L"))
            thumbnail = QSize(102, 77);
        else
            qWarning() << "Unsupported LayoutType" << m_layoutType;
        // Scaled with the page width: on a 1024-wide page f is 0.8 and 102×77 becomes 81×61.
        const double f = m_width / 1280.0;
        const int width = std::max(truncated(thumbnail.width() * f), 1);
        const int height = std::max(truncated(thumbnail.height() * f), 1);

        const QVariantMap table = call("getLayout", {{QStringLiteral("layoutType"), m_layoutType}});
        // Layouts come in the map's string order of keys, so "Layout10" is placed before
        // "Layout2".
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString key = it.key();
            bool number = false;
            // "Layout12" gives 12; any other key, or a number below 1, is logged and left out.
            const int layoutNr = key.startsWith(QLatin1String("Layout")) ? key.mid(6).toInt(&number) : 0;
            if (!number || layoutNr < 1) {
                qWarning() << "ConfigWin: layout" << key << "has no layout number and is left out";
                continue;
            }
            const QVariantMap entries = it.value().toMap();
            // E-paper displays leave out layouts with more than ten element entries.
            if (m_ePaper && entries.size() > 10)
                continue;
            bool skip = false;
            const QList<QRect> rects = layoutRects(entries, m_ePaper, &skip);
            if (skip)
                continue;
            // A layout with no usable rectangle ends the whole table walk, not just this entry.
            if (rects.isEmpty())
                break;
            const int i = m_layoutButtons.size();
            auto *button = new LayoutButton(rects, layoutNr, m_layoutType, width, height, m_layoutPanel);
            button->setObjectName(QStringLiteral("layout%1").arg(layoutNr));
            // Four buttons per row: the sixth button (i = 5) goes to row 1, column 1.
            grid->addWidget(button, i / 4, i % 4);
            connect(button, &LayoutButton::clicked, this, &ConfigWin::changeLayout);
            // Every button receives each newLayout number, which load, ChangePreset and
            // changeLayout emit.
            connect(this, &ConfigWin::newLayout, button, &LayoutButton::selectLayout);
            m_layoutButtons << button;
        }
    }

    m_layoutPanel->resize(m_layoutPanel->sizeHint());
    m_layoutPanel->move(m_width - m_layoutPanel->width() - 20,
                        m_height / 2 - m_layoutPanel->height() / 2 - 40);
}

void ConfigWin::createElementStrip()
{
    m_strip = MenuManager::instance()->createQmlPage(QStringLiteral("ElementSelection/ElementSelection.qml"));
    m_strip->setParent(this);
    m_strip->setObjectName(QStringLiteral("elementStrip"));
    // Narrower strip on pages of 1024 pixels or less.
    m_strip->resize(m_width <= 1024 ? 500 : 630, 100);
    m_strip->move(15, m_height - 120);
    // Stays hidden until SelectChanged gets a nonzero element.
    m_strip->hide();
    QQuickItem *root = m_strip->rootObject();
    if (!root) {
        qWarning() << "ConfigWin: the element type strip did not load:" << m_strip->errors();
        return;
    }
    root->setProperty("muroMode", m_ePaper);
    // String-based connect because the signal is declared in QML on the root item, not in a C++
    // class.
    connect(root, SIGNAL(clicked(QString)), this, SLOT(ChangeElement(QString)));
}

void ConfigWin::createPreview(const QString &fontFamily)
{
    m_housing = new QLabel(this);
    m_housing->setObjectName(QStringLiteral("housing"));
    auto *box = new QVBoxLayout(m_housing);
    box->setAlignment(Qt::AlignCenter);
    box->setContentsMargins(0, 0, 0, 0);
    m_preview = new MainInstrumentView(true, true, m_ePaper, m_housing);
    PageOwners::linkQuickWidget(m_preview);
    m_preview->setFontFamily(fontFamily);
    box->addWidget(m_preview);
    connect(m_preview, &MainInstrumentView::SelectionChanged, this, &ConfigWin::SelectChanged);
    // Only displays that were found and are not e-paper get a backlight client; with m_backlight
    // null, setBackground uses the day background colour.
    if (m_available && !m_ePaper) {
        m_backlight = new backlightclient(0, this);
        connect(m_backlight, &backlightclient::changeBackground, m_preview, &MainInstrumentView::setBackground);
    }

    // Arrows and preset name are centred above the housing by the stretches on both sides.
    auto *presetBar = new QHBoxLayout;
    presetBar->addStretch();
    presetBar->addWidget(m_left);
    presetBar->addWidget(m_presetName);
    presetBar->addWidget(m_right);
    presetBar->addStretch();
    m_previewPanel = new QWidget(this);
    m_previewPanel->setObjectName(QStringLiteral("previewPanel"));
    auto *panel = new QVBoxLayout(m_previewPanel);
    panel->addLayout(presetBar);
    panel->addWidget(m_housing);
}

void ConfigWin::showHousing(const QString &orientationLetter)
{
    const int pw = m_preview->width();
    const int ph = m_preview->height();
    QPixmap picture;
    if (orientationLetter == QLatin1String("P")) {
        // The portrait picture is scaled with its width from the preview's height and its height
        // from the preview's width, then turned 90°: a 300×500 preview gives 595×356, turned to
        // 356×595, about 1.2 times the preview each way.
        picture = QPixmap(QStringLiteral(":screenprint"))
                      .scaled(std::max(truncated(1.19713 * ph - 3), 1), std::max(truncated(1.1957 * pw - 2), 1),
                              Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      .transformed(QTransform().rotate(90));
        m_previewPanel->move(60, 55);
    } else if (orientationLetter == QLatin1String("L")) {
        // Landscape needs no turn: a 500×300 preview gives 593×357.
        picture = QPixmap(QStringLiteral(":screenprintl"))
                      .scaled(std::max(truncated(1.1957 * pw - 4), 1), std::max(truncated(1.19713 * ph - 2), 1),
                              Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_previewPanel->move(15, 65);
    }
    // Any other orientation letter loads no picture and leaves the panel where it was, and the
    // housing keeps its size.
    if (!picture.isNull()) {
        m_housing->setPixmap(picture);
        // Fixed to the picture's size so the centred layout keeps the preview in the middle of the
        // housing.
        m_housing->setFixedSize(picture.size());
    }
    m_previewPanel->resize(m_previewPanel->sizeHint());
    m_preview->show();
    m_preview->raise();
}

void ConfigWin::reloadConfig()
{
    // Coalesces requests: however many arrive before the queued call runs, one load follows.
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &ConfigWin::runLoad, Qt::QueuedConnection);
}

void ConfigWin::runLoad()
{
    m_loadScheduled = false;
    if (!m_available)
        return;
    // A blocking server call lets answers and timers run: a load asked for
    // meanwhile runs once after this one.
    if (m_loading) {
        m_loadAgain = true;
        return;
    }
    QPointer<ConfigWin> self(this);
    m_loading = true;
    // Loops until no load was requested during the last one, and stops at once if the window was
    // destroyed meanwhile.
    do {
        m_loadAgain = false;
        load();
    } while (self && m_loadAgain);
    // After destruction no member is touched, m_loading included.
    if (self)
        m_loading = false;
}

void ConfigWin::load()
{
    const QVariant answer = ServerInterface::callServer(
        "getMonitorConfig",
        {{QStringLiteral("layoutType"), m_layoutType}, {QStringLiteral("monitorNr"), m_monitorNr}});
    // A failed reload is no display with preset 1: the window keeps showing
    // (and editing) what it read last.
    if (answer.userType() != QMetaType::QVariantMap) {
        qDebug().noquote() << "ConfigWin: reading the settings of display" << m_monitorNr << "failed"
                           << (m_configRead ? "- the last ones read stay" : "");
        if (m_configRead)
            return;
    } else {
        m_configRead = true;
    }
    // Until the display's settings were read once, the editors, layouts,
    // preset arrows and the preview's elements would show defaults and write
    // them over what the display holds.
    m_settingsFrame->setEnabled(m_configRead);
    m_layoutPanel->setEnabled(m_configRead);
    const bool presets = m_configRead && !presetNumbers().isEmpty();
    m_left->setEnabled(presets);
    m_right->setEnabled(presets);
    m_preview->setEnabled(m_configRead);
    m_hint->setText(m_configRead ? tr("Click on element to configure...")
                                 : tr("Display settings could not be read"));
    // Signals are blocked while the editors are filled, so setting their indexes does not write
    // the values back; blockSignals returns the earlier state, which is restored afterwards.
    const bool blocked[] = {m_contextSwitch->blockSignals(true), m_frame->blockSignals(true),
                            m_dayBackground->blockSignals(true), m_textSize->blockSignals(true)};

    // After a failed first read this is an empty map: preset 1 and the editors' defaults are
    // shown, disabled.
    m_config = answer.toMap();
    // A missing or zero Preset reads as 1.
    m_currentPreset = std::max(m_config.value(QStringLiteral("Preset")).toInt(), 1);
    const int layoutNr = layoutOf(m_currentPreset);
    fillEditors();
    rebuildPreview();
    setBackground(m_monitorNr, m_config.value(QStringLiteral("DayBackground")).toString());
    showPresetName(m_currentPreset);

    m_contextSwitch->blockSignals(blocked[0]);
    m_frame->blockSignals(blocked[1]);
    m_dayBackground->blockSignals(blocked[2]);
    m_textSize->blockSignals(blocked[3]);
    // Emitted last, with the editors' signals restored, so the layout buttons get the loaded
    // preset's layout.
    emit newLayout(layoutNr);
}

void ConfigWin::fillEditors()
{
    // Index 0 is the true item: a missing ContextSwitch reads as false, "disabled", while a
    // missing Frame defaults to true, "show".
    m_contextSwitch->setCurrentIndex(m_config.value(QStringLiteral("ContextSwitch")).toBool() ? 0 : 1);
    const QString background = m_config.value(QStringLiteral("DayBackground")).toString();
    // Anything but empty or "white" selects "black".
    m_dayBackground->setCurrentIndex(background.isEmpty() || background == QLatin1String("white") ? 0 : 1);
    m_frame->setCurrentIndex(m_config.value(QStringLiteral("Frame"), true).toBool() ? 0 : 1);
    // Factor to percent: 1.25 gives 125; a missing, zero or negative factor shows 100.
    const int percent = truncated(100 * m_config.value(QStringLiteral("TextSizeFactor")).toDouble());
    m_textSize->setValue(percent > 0 ? percent : 100);
}

void ConfigWin::rebuildPreview()
{
    m_preview->buildMonitor(m_layoutType, m_monitorNr, m_config, m_previewWidth, m_previewHeight);
}

int ConfigWin::layoutOf(int preset) const
{
    // Layout of "Preset<n>" in m_config, "Preset3" for preset 3; a missing entry gives 1.
    const int layoutNr
        = m_config.value(QStringLiteral("Preset%1").arg(preset)).toMap().value(QStringLiteral("Layout")).toInt();
    return std::max(layoutNr, 1);
}

void ConfigWin::showPresetName(int preset)
{
    // The preset table is keyed by the preset number as text.
    const QString name
        = m_presets.value(QString::number(preset)).toMap().value(QStringLiteral("Name")).toString();
    m_presetName->setText(name.isEmpty() ? tr("Unknown") : name);
}

QList<int> ConfigWin::presetNumbers() const
{
    QList<int> numbers;
    for (auto it = m_presets.cbegin(); it != m_presets.cend(); ++it) {
        bool ok = false;
        const int number = it.key().toInt(&ok);
        // Keys that are not numbers, or below 1, are dropped; the rest are sorted ascending.
        if (ok && number >= 1)
            numbers << number;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void ConfigWin::PresetLeftClicked()
{
    const QList<int> numbers = presetNumbers();
    if (numbers.isEmpty() || !m_configRead)
        return;
    // The largest number below the current preset, wrapping to the last: with {1, 3, 7}, 3 goes to
    // 1 and 1 goes to 7; a current 5 that is not in the table goes to 3.
    int previous = numbers.last();
    for (int number : numbers) {
        if (number < m_currentPreset)
            previous = number;
    }
    m_currentPreset = previous;
    ChangePreset(m_currentPreset);
}

void ConfigWin::PresetRightClicked()
{
    const QList<int> numbers = presetNumbers();
    if (numbers.isEmpty() || !m_configRead)
        return;
    // Walking from the top, the last hit is the smallest number above the current one, wrapping to
    // the first: with {1, 3, 7}, 3 goes to 7 and 7 goes to 1.
    int next = numbers.first();
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        if (*it > m_currentPreset)
            next = *it;
    }
    m_currentPreset = next;
    ChangePreset(m_currentPreset);
}

void ConfigWin::ChangePreset(int preset)
{
    if (!m_available || !m_configRead)
        return;
    ServerInterface::callServer("writeMonitorConfig", {{QStringLiteral("monitorNr"), m_monitorNr},
                                                       {QStringLiteral("name"), QStringLiteral("Preset")},
                                                       {QStringLiteral("value"), preset}});
    // Element settings are read and written for the preset the preview shows.
    m_currentPreset = preset;
    m_config.insert(QStringLiteral("Preset"), preset);
    // The selection is cleared before the rebuild, since element numbers refer to the old preset's
    // layout.
    m_preview->clearSelection();
    rebuildPreview();
    showPresetName(preset);
    emit newLayout(layoutOf(preset));
}

void ConfigWin::changeLayout(int LayoutNr)
{
    if (!m_available)
        return;
    ServerInterface::callServer("writeMonitorLayout", {{QStringLiteral("monitorNr"), m_monitorNr},
                                                       {QStringLiteral("presetNr"), m_currentPreset},
                                                       {QStringLiteral("layoutNr"), LayoutNr}});
    // The local copy of this preset then holds only its layout number until the next load.
    m_config.insert(QStringLiteral("Preset%1").arg(m_currentPreset),
                    QVariantMap {{QStringLiteral("Layout"), LayoutNr}});
    m_preview->clearSelection();
    rebuildPreview();
    emit newLayout(LayoutNr);
}

void ConfigWin::ChangeElement(const QString &str)
{
    // selected() is 0 when no element is selected; nothing is written then.
    if (!m_available || !m_configRead || m_preview->selected() == 0)
        return;
    ServerInterface::callServer("writeElementConfig", {{QStringLiteral("monitorNr"), m_monitorNr},
                                                       {QStringLiteral("presetNr"), m_currentPreset},
                                                       {QStringLiteral("elementNr"), m_preview->selected()},
                                                       {QStringLiteral("name"), QStringLiteral("Element")},
                                                       {QStringLiteral("value"), str}});
    rebuildPreview();
}

void ConfigWin::SelectChanged(int selectedElement)
{
    // The preset shown is a default until the display's settings are read.
    if (!m_configRead && selectedElement != 0) {
        m_preview->clearSelection();
        return;
    }
    // Element 0 returns to the overview: strip hidden, panels back and any element menu handed to
    // the menu manager.
    if (selectedElement == 0) {
        m_strip->hide();
        m_layoutPanel->show();
        m_hint->show();
        m_settingsFrame->show();
        MenuManager::instance()->discard(m_elementMenu);
        m_elementMenu = nullptr;
        return;
    }

    m_layoutPanel->hide();
    m_hint->hide();
    m_settingsFrame->hide();
    m_strip->show();
    m_strip->raise();
    m_strip->repaint();
    // The change notice that led here may still run inside the old menu, or
    // the menu's own box may still be open.
    MenuManager::instance()->discard(m_elementMenu);
    m_elementMenu = nullptr;

    // Read for the preset the preview shows; a failed read gives an empty map and so an empty
    // element type.
    const QVariantMap settings = call("getElementConfig", {{QStringLiteral("layoutType"), m_layoutType},
                                                           {QStringLiteral("monitorNr"), m_monitorNr},
                                                           {QStringLiteral("presetNr"), m_currentPreset},
                                                           {QStringLiteral("elementNr"), selectedElement}});
    const QString type = settings.value(QStringLiteral("Element")).toString();
    auto *menu = new ElementMenu(type, m_monitorNr, m_currentPreset, selectedElement, settings, this);
    menu->setObjectName(QStringLiteral("ElementMenu"));
    menu->setStyleSheet(QStringLiteral("QFrame#ElementMenu { padding:6px; padding-top:12px; }"));
    // A 400-wide column 15 px from the right edge, x 865 on a 1280-wide page, 40 px shorter than
    // the page.
    menu->setGeometry(m_width - 415, 25, 400, std::max(m_height - 40, 1));
    // The menu deletes itself when closed; m_elementMenu is replaced on the next selection.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->show();
    menu->raise();
    // Each change reaches reloadConfig, which queues one load.
    connect(menu, &ElementMenu::SettingsChanged, this, &ConfigWin::reloadConfig);
    m_elementMenu = menu;
}

void ConfigWin::writeBGColor(const QString &text, const QString &key)
{
    // The combo's item text ("white" or "black") is written as it is, and the preview follows at
    // once.
    writeSetting(key, text);
    setBackground(m_monitorNr, text);
}

void ConfigWin::writeTextsize(const QString &text, const QString &key)
{
    writeSetting(key, text.toDouble() / 100.0);
}

void ConfigWin::writeSetting(const QString &name, const QVariant &value)
{
    if (!m_available)
        return;
    ServerInterface::callServer("writeMonitorConfig", {{QStringLiteral("monitorNr"), m_monitorNr},
                                                       {QStringLiteral("name"), name},
                                                       {QStringLiteral("value"), value}});
    // Mirrored locally so rebuilds show the edit without a reload.
    m_config.insert(name, value);
    rebuildPreview();
}

void ConfigWin::setBackground(int position, const QString &color)
{
    // For serials starting with "VEK" that have a backlight client, the client's current
    // background decides day or night and the colour is ignored; position is used only here.
    if (m_backlight && m_serial.startsWith(QLatin1String("VEK"))) {
        m_backlight->setPosition(position);
        m_preview->setBackground(m_backlight->background() == Day ? Day : Night);
        return;
    }
    // An empty day background is white, as the editor and the preview read it.
    const bool white = color.isEmpty() || color == QLatin1String("white");
    // E-paper displays use the mono variants of day and night.
    if (m_ePaper)
        m_preview->setBackground(white ? MonoDay : MonoNight);
    else
        m_preview->setBackground(white ? Day : Night);
}
