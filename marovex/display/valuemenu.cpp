/*
 * Builds the value element's settings tab. Three switches write their key through writeElement.
 * AngleIndicator is written as a setting shared by all Value elements, and the other two for this
 * element alone. The value selection dialog writes a new ValueID the same way. The colour button
 * writes into the value's own configuration through writeID, and only while the value ID is 1 or
 * more. Every write emits SettingChanged.
 */
#include "valuemenu.h"

#include "configcombobox2.h"
#include "menumanager.h"
#include "menuparts.h"
#include "serverinterface.h"
#include "valueselection.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

ValueMenu::ValueMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
    , m_valueId(settings.value(QStringLiteral("ValueID")).toInt())
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
    , m_color(settings.value(QStringLiteral("Color")).toString())
    , m_tabs(new QTabWidget(this))
{
    auto *box = new QGroupBox(QString(), m_tabs);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(20, 20, 20, 20);

    auto *name = MenuParts::label(settings.value(QStringLiteral("Name")).toString(), box, true);
    name->setObjectName(QStringLiteral("Name"));
    name->setWordWrap(true);
    auto *select = new QPushButton(QStringLiteral("Select Value"), box);
    select->setObjectName(QStringLiteral("Select Value"));
    auto *color = new QPushButton(QStringLiteral("Change Color"), box);
    color->setObjectName(QStringLiteral("Change Color"));
    // Without a value there is no value configuration to colour.
    color->setEnabled(m_valueId >= 1);

    auto *inverted = MenuParts::toggle(QStringLiteral("Inverted"), QStringLiteral("on"), true, QStringLiteral("off"),
                                       false, settings.value(QStringLiteral("Inverted")).toBool(), box);
    auto *indicator
        = MenuParts::toggle(QStringLiteral("AngleIndicator"), QStringLiteral("on"), true, QStringLiteral("off"),
                            false, settings.value(QStringLiteral("AngleIndicator")).toBool(), box);
    // The key is NoDescription, but the first item is "show" with data false. A stored true
    // therefore makes "hide" current and stores true again when chosen.
    auto *description
        = MenuParts::toggle(QStringLiteral("NoDescription"), QStringLiteral("show"), false, QStringLiteral("hide"),
                            true, !settings.value(QStringLiteral("NoDescription")).toBool(), box);

    grid->addWidget(name, 5, 0, 1, 2);
    grid->setRowMinimumHeight(5, 50);
    grid->addWidget(select, 6, 0);
    grid->addWidget(color, 7, 0);
    grid->setRowMinimumHeight(8, 30);
    grid->addWidget(MenuParts::label(QStringLiteral("Invert Background"), box), 9, 0);
    grid->addWidget(inverted, 9, 1);
    grid->setRowMinimumHeight(10, 10);
    grid->addWidget(MenuParts::label(QStringLiteral("Direction Indicator"), box), 11, 0);
    grid->addWidget(indicator, 11, 1);
    grid->setRowMinimumHeight(12, 10);
    grid->addWidget(MenuParts::label(QStringLiteral("Value Description"), box), 13, 0);
    grid->addWidget(description, 13, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 14, 0, 1, 2);

    m_tabs->addTab(box, QStringLiteral("Value Settings"));
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{font:22px;}"));

    // valueChanged hands over the key and the item's data, so each switch stores true or false,
    // not its label.
    for (ConfigComboBox2 *toggle : {inverted, indicator, description})
        connect(toggle, &ConfigComboBox2::valueChanged, this, &ValueMenu::writeElement);
    connect(select, &QPushButton::clicked, this, &ValueMenu::openValueSelection);
    connect(color, &QPushButton::clicked, this, &ValueMenu::openColorSelection);
}

void ValueMenu::writeElement(QString key, QVariant value)
{
    // Only this key goes out without the element's address.
    if (key == QLatin1String("AngleIndicator")) {
        // Every "Value" element shows the indicator or none.
        ServerInterface::callServer("writeElementGlobal", {{QStringLiteral("element"), QStringLiteral("Value")},
                                                           {QStringLiteral("name"), key},
                                                           {QStringLiteral("value"), value}});
    } else {
        MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, key, value);
    }
    emit SettingChanged();
}

void ValueMenu::writeID(QString key, QString text)
{
    // Without a selected value there is no value configuration to write into, so nothing is sent
    // or reported.
    if (m_valueId < 1)
        return;
    ServerInterface::callServer("writeValueConfig", {{QStringLiteral("valueID"), m_valueId},
                                                     {QStringLiteral("name"), key},
                                                     {QStringLiteral("value"), text}});
    emit SettingChanged();
}

void ValueMenu::selectValue(int valueid)
{
    // The new ID is written as an integer for this element alone.
    writeElement(QStringLiteral("ValueID"), valueid);
}

void ValueMenu::openValueSelection()
{
    auto *dialog = new ValueSelection(m_valueId, true, false, height(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    connect(dialog, qOverload<int>(&ValueSelection::valueChanged), this, &ValueMenu::selectValue);
}

void ValueMenu::openColorSelection()
{
    if (m_valueId < 1)
        return;
    const MenuManager::ModalGuard guard(this);
    const QColor color = QColorDialog::getColor(m_color, this, QString());
    // A cancelled dialog gives an invalid colour, and choosing the stored colour again is no
    // change. Neither is written.
    const bool changed = color.isValid() && color != m_color;
    // closedUnder is evaluated first, so the guard always learns whether a write was pending.
    if (guard.closedUnder(changed, QStringLiteral("writeValueConfig")) || !changed)
        return;
    // name() gives "#rrggbb" text, so pure red is written as "#ff0000".
    writeID(QStringLiteral("Color"), color.name());
}

void ValueMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the tab widget, so it is resized to fill the menu.
    m_tabs->resize(size());
}
