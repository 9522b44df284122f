/*
 * Holds the program-wide interface state in one lazily built GlobalState object, together with the
 * look each mode implies and the HMAC tokens signed with a key from QSettings. Each setter
 * compares first and only signals a real change, so bindings in QML and widget connections fire
 * once per change. Day mode is the only state that reaches outside the object: it swaps the
 * application palette and style sheet before the flag changes. The PIN setter emits a second
 * signal when a lock is first set. reset() brings back the initial values without any signals.
 */
#include "globalstate.h"

#include "displayhelpers.h"
#include "udphbclient.h"
#include "unit.h"

#include <QApplication>
#include <QDebug>
#include <QMessageAuthenticationCode>
#include <QPalette>
#include <QSettings>

#include <algorithm>
#include <cctype>

namespace {

// Rules shared by both looks; styleSheet() always puts this text first and the day or night part
// after it.
const char commonSheet[]
    = "QPushButton { font-size: 20px; background: white; outline: none; border: 1px solid #555555; "
      "border-radius: 2px; }\n"
      "QSpinBox, QDoubleSpinBox { font-size: 24px; background: white; border: 1px solid #555555; "
      "border-radius: 2px; padding-left: 4px; }\n"
      "QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right; width: 33px; "
      "height: 33px; }\n"
      "QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: top left; width: 33px; "
      "height: 33px; }\n"
      "QGroupBox { color: white; border: 1px solid white; border-radius: 2px; }\n"
      "QLineEdit { background: white; padding-left: 3px; }\n"
      "QCheckBox { spacing: 10px; }\n"
      "QCheckBox::indicator { width: 18px; height: 18px; }\n"
      "QComboBox { background: white; font-size: 24px; border: 1px solid #555555; border-radius: 3px; "
      "padding: 1px 18px 1px 4px; min-width: 2em; text-align: left; }\n"
      "QComboBox::item { background: #D3D3D3; color: black; }\n"
      "QComboBox:editable { background: white; }\n"
      "QComboBox:!editable, QComboBox::drop-down:editable { background: qlineargradient(x1: 0, y1: 0, "
      "x2: 0, y2: 1, stop: 0 #E1E1E1, stop: 0.4 #DDDDDD, stop: 0.5 #D8D8D8, stop: 1.0 #D3D3D3); }\n"
      "QComboBox:!editable:on, QComboBox::drop-down:editable:on { background: qlineargradient(x1: 0, "
      "y1: 0, x2: 0, y2: 1, stop: 0 #D3D3D3, stop: 0.4 #D8D8D8, stop: 0.5 #DDDDDD, stop: 1.0 #E1E1E1); }\n"
      "QComboBox:on { font-size: 24px; padding-top: 3px; padding-left: 4px; }\n"
      "QComboBox::drop-down { background: white; subcontrol-origin: padding; subcontrol-position: top "
      "right; width: 36px; border-left-width: 1px; border-left-color: #A9A9A9; border-left-style: solid; "
      "border-top-right-radius: 3px; border-bottom-right-radius: 3px; }\n"
      "QComboBox::down-arrow:enabled { image: url(:down_arrow_small_bl); }\n"
      "QComboBox::down-arrow:!enabled { image: url(:down_arrow_small); }\n"
      "QComboBox::down-arrow:on { top: 1px; left: 1px; }\n"
      "QComboBox QAbstractItemView { border: 2px solid #A9A9A9; border-radius: 3px; "
      "selection-background-color: #D3D3D3; }\n";

// Night additions. QGroupBox here adds only a background, so it does not clash with the common
// QGroupBox rule.
const char nightSheet[]
    = "QDialog { background-color: #505050; color: white; }\n"
      "QTableWidget { color: #BEBEBE; gridline-color: white; }\n"
      "QTabWidget { font-size: 20px; border: none; }\n"
      "QTabBar::tab { color: #BEBEBE; background-color: transparent; padding: 4px 13px 6px 13px; }\n"
      "QTabBar::tab::selected { color: white; }\n"
      "QListWidget { background-color: black; color: white; border: 1px solid #A9A9A9; border-radius: 2px; "
      "padding: 4px; }\n"
      "QListWidget:item:selected { color: white; background: #33AB33; }\n"
      "QGroupBox { background-color: #464646; }\n";

const char daySheet[]
    = "QDialog { background-color: #f6f6f6; color: black; }\n"
      "QTableWidget { color: #BEBEBE; gridline-color: black; }\n"
      "QTabWidget { font-size: 20px; }\n"
      "QTabBar::tab { color: #BEBEBE; background-color: transparent; padding: 4px 13px 6px 13px; }\n"
      "QTabBar::tab::selected { color: black; }\n"
      "QListWidget { background-color: white; color: black; border: 1px solid #A9A9A9; border-radius: 2px; "
      "padding: 4px; }\n"
      "QListWidget:item:selected { color: black; background: #33AB33; }\n"
      "QGroupBox { background-color: #f6f6f6; }\n";

// Builds a palette that differs from the default only in the window background and text brushes.
QPalette windowPalette(const QColor &background, const QColor &foreground)
{
    QPalette palette;
    // Every colour group is set: active, inactive and disabled windows look the same.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto colorGroup = QPalette::ColorGroup(group);
        palette.setBrush(colorGroup, QPalette::Window, QBrush(background, Qt::SolidPattern));
        palette.setBrush(colorGroup, QPalette::WindowText, QBrush(foreground, Qt::SolidPattern));
    }
    return palette;
}

// The configured token key: 32 bytes, or empty (and why, without the key).
QByteArray authTokenKey()
{
    // Read fresh on each call, so a key changed in the settings applies to the next token without
    // a restart. Surrounding whitespace is ignored.
    const QString text = QSettings().value(GlobalState::authTokenKeySetting()).toString().trimmed();
    if (text.isEmpty()) {
        qWarning().noquote() << "GlobalState: no authentication token key is configured ("
                + GlobalState::authTokenKeySetting() + ")";
        return {};
    }
    const QByteArray latin = text.toLatin1();
    // The cast to uchar keeps std::isxdigit defined for bytes above 127. toLatin1() turns
    // characters outside Latin-1 into '?', which fails this test.
    const bool hexOnly
        = std::all_of(latin.cbegin(), latin.cend(), [](char c) { return std::isxdigit(uchar(c)); });
    // Exactly 64 hex digits, which fromHex turns into 32 bytes at two digits per byte. Neither
    // warning prints the value itself.
    if (text.size() != 64 || !hexOnly) {
        qWarning().noquote() << "GlobalState: the authentication token key ("
                + GlobalState::authTokenKeySetting() + ") is not 64 hexadecimal digits";
        return {};
    }
    return QByteArray::fromHex(latin);
}

} // namespace

GlobalState *GlobalState::instance()
{
    // A function-local static with a private constructor: built on the first call, then the same
    // object for the life of the process.
    static GlobalState state;
    return &state;
}

QString GlobalState::authTokenKeySetting()
{
    return QStringLiteral("Pairing/key");
}

QPalette GlobalState::palette(bool day)
{
    return day ? windowPalette(Qt::white, Qt::black) : windowPalette(Qt::black, Qt::white);
}

QString GlobalState::styleSheet(bool day)
{
    return QLatin1String(commonSheet) + QLatin1String(day ? daySheet : nightSheet);
}

void GlobalState::reset()
{
    // Matches the in-class initialisers, including m_lockJudged being true. Nothing is emitted and
    // the palette is left alone, so listeners keep the old values.
    m_dayMode = false;
    m_demoMode = false;
    m_devMode = false;
    m_updateMode = false;
    m_updateStarting = false;
    m_lockJudged = true;
    m_tabletMode = false;
    m_modelCode = 0;
    m_pin.clear();
    m_features.clear();
}

bool GlobalState::supportsFeature(const QString &feature) const
{
    // The empty name always counts as supported. Any other name needs an exact, case-sensitive
    // entry in the list from setFeatures().
    return feature.isEmpty() || m_features.contains(feature, Qt::CaseSensitive);
}

QColor GlobalState::adjustColor(const QColor &color) const
{
    return m_dayMode ? adaptColorDay(color) : adaptColorNight(color);
}

double GlobalState::convertToUnit(double data, int unit) const
{
    // The unit number goes through Unit to its code, which is narrowed to 8 bits for convertUnit.
    return convertUnit(data, std::uint8_t(Unit(unit).code()));
}

QString GlobalState::modelName(int modelCode) const
{
    return udpHBClient::q9ModelName(modelCode);
}

QString GlobalState::unitName(int unit) const
{
    return QString::fromLatin1(Unit(unit).name());
}

QString GlobalState::formatValue(double value, const QVariantMap &config) const
{
    return formatByValueConfig(value, config);
}

QString GlobalState::pairingMarker()
{
    return QStringLiteral(VELTORA_PAIRING_MARKER);
}

QString GlobalState::generateAuthToken(const QString &text) const
{
    const QByteArray key = authTokenKey();
    // With no usable key the token is the empty string, never a hash under an empty key.
    if (key.isEmpty())
        return QString();
    // A SHA-256 HMAC is 32 bytes, so toHex gives 64 lower-case digits.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

void GlobalState::setDayMode(bool day)
{
    if (day == m_dayMode)
        return;
    // Palette and style sheet exist only under a QApplication. Under a plain core application the
    // flag and signal still change.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(palette(day));
        qApp->setStyleSheet(styleSheet(day));
    }
    // Set after the look has switched, so DayModeChanged listeners see the new palette.
    m_dayMode = day;
    emit DayModeChanged();
}

void GlobalState::setDemoMode(bool demo)
{
    // The same pattern as the other setters: an equal value returns before any signal.
    if (demo == m_demoMode)
        return;
    m_demoMode = demo;
    emit DemoModeChanged();
}

void GlobalState::setDevMode(bool on)
{
    if (on == m_devMode)
        return;
    m_devMode = on;
    emit DevModeChanged();
}

void GlobalState::setUpdateMode(bool on)
{
    if (on == m_updateMode)
        return;
    m_updateMode = on;
    emit UpdateModeChanged();
}

void GlobalState::setUpdateStarting(bool on)
{
    if (on == m_updateStarting)
        return;
    m_updateStarting = on;
    emit UpdateStartingChanged();
}

void GlobalState::setLockJudged(bool judged)
{
    if (judged == m_lockJudged)
        return;
    m_lockJudged = judged;
    emit LockJudgedChanged();
}

void GlobalState::setTabletMode(bool on)
{
    if (on == m_tabletMode)
        return;
    m_tabletMode = on;
    emit TabletModeChanged();
}

void GlobalState::setModelCode(int code)
{
    if (code == m_modelCode)
        return;
    m_modelCode = code;
    emit ModelCodeChanged();
}

void GlobalState::setFeatures(const QStringList &features)
{
    // No comparison and no signal. QML reads features through supportsFeature() calls, not a
    // property.
    m_features = features;
}

void GlobalState::setPin(const QString &pin)
{
    if (pin == m_pin)
        return;
    // Only empty to non-empty counts as locking. For example, "" to "1234" emits PinChanged and
    // then settingsLocked, while "1234" to "5678" or to "" emits PinChanged only.
    const bool locking = m_pin.isEmpty() && !pin.isEmpty();
    m_pin = pin;
    emit PinChanged();
    if (locking)
        emit settingsLocked();
}
