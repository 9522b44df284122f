/*
 * Builds the settings panel of one display element. A table maps the element type to either a
 * widget menu class or a QML page, and the first matching row is built with the element's address
 * and settings. Either kind of page has its change signal forwarded as the panel's SettingsChanged
 * signal. The built page fills the panel through a vertical layout without margins.
 */
#include "elementmenu.h"

#include "menumanager.h"
#include "picturemenu.h"
#include "plotmenu.h"
#include "valuemenu.h"
#include "videomenu.h"
#include "windmenu.h"

#include <QDebug>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QVBoxLayout>

namespace {

// Where an element sits: its display position, preset and element numbers, handed together to
// every builder.
struct Address
{
    int monitorNr;
    int presetNr;
    int elementNr;
};

// One instance per widget menu class, so the table can hold plain function pointers; each class
// takes the address and settings in its constructor and has a SettingChanged signal.
template<typename Menu>
QWidget *buildWidgetMenu(const Address &at, const QVariantMap &settings, QWidget *parent, ElementMenu *panel)
{
    auto *menu = new Menu(at.monitorNr, at.presetNr, at.elementNr, settings, parent);
    QObject::connect(menu, &Menu::SettingChanged, panel, &ElementMenu::SettingsChanged);
    return menu;
}

// A settings page of the program's QML engine, given the element's address
// and settings in the order the pages expect: the settings come last, so
// the page's reaction to them sees the address. Null when the document did
// not load.
QWidget *buildQmlPage(const QString &document, const Address &at, const QVariantMap &settings,
                      ElementMenu *panel)
{
    QQuickWidget *page = MenuManager::instance()->createQmlPage(document);
    if (!page)
        return nullptr;
    QQuickItem *root = page->rootObject();
    if (!root) {
        QStringList errors;
        for (const QQmlError &error : page->errors())
            errors << error.toString();
        qWarning().noquote() << "ElementMenu: the settings page" << document
                             << "did not load:" << errors.join(QStringLiteral("; "));
        // Returning null makes the constructor leave the panel without a layout.
        delete page;
        return nullptr;
    }
    root->setProperty("position", at.monitorNr);
    root->setProperty("presetNr", at.presetNr);
    root->setProperty("elementNr", at.elementNr);
    root->setProperty("config", settings);
    // String-based connect, because the QML root's signal is only known at run time; a page
    // without settingsChanged() gets no link, only a runtime warning.
    QObject::connect(root, SIGNAL(settingsChanged()), panel, SIGNAL(SettingsChanged()));
    return page;
}

} // namespace

ElementMenu::ElementMenu(const QString &elementType, int monitorNr, int presetNr, int elementNr,
                         const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
{
    using WidgetBuilder = QWidget *(*)(const Address &, const QVariantMap &, QWidget *, ElementMenu *);
    // A row holds either a widget builder or a QML document. SevenSegment reuses the value menu,
    // and VBarGauge reuses the bar gauge page.
    struct Row
    {
        QString type;
        WidgetBuilder widgetMenu; // null for a QML page
        QString document;
    };
    // The first row whose type matches, exactly and with letter case, wins.
    static const QList<Row> table {
        {QStringLiteral("Value"), &buildWidgetMenu<ValueMenu>, {}},
        {QStringLiteral("WindInstrument"), &buildWidgetMenu<WindMenu>, {}},
        {QStringLiteral("Plot2D"), &buildWidgetMenu<PlotMenu>, {}},
        {QStringLiteral("Video"), &buildWidgetMenu<VideoMenu>, {}},
        {QStringLiteral("Picture"), &buildWidgetMenu<PictureMenu>, {}},
        {QStringLiteral("Compass"), nullptr, QStringLiteral("elementmenu/CompassMenu.qml")},
        {QStringLiteral("Gauge"), nullptr, QStringLiteral("elementmenu/GaugeMenu.qml")},
        {QStringLiteral("BarGauge"), nullptr, QStringLiteral("elementmenu/BarGaugeMenu.qml")},
        {QStringLiteral("VBarGauge"), nullptr, QStringLiteral("elementmenu/BarGaugeMenu.qml")},
        {QStringLiteral("WindProfile"), nullptr, QStringLiteral("elementmenu/WindProfileMenu.qml")},
        {QStringLiteral("SevenSegment"), &buildWidgetMenu<ValueMenu>, {}},
        {QStringLiteral("AlarmList"), nullptr, QStringLiteral("elementmenu/AlarmListMenu.qml")},
        {QStringLiteral("Telltale"), nullptr, QStringLiteral("elementmenu/TelltaleMenu.qml")},
    };
    const Address at {monitorNr, presetNr, elementNr};
    QWidget *menu = nullptr;
    for (const Row &row : table) {
        if (row.type != elementType)
            continue;
        // A widget menu is created with the panel's parent, and adding it to the layout below
        // moves it into the panel.
        menu = row.widgetMenu ? row.widgetMenu(at, settings, parent, this)
                              : buildQmlPage(row.document, at, settings, this);
        break;
    }
    // An unknown type, or a QML page that failed to load, leaves the panel empty.
    if (!menu)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(menu);
}
