/*
 * Builds a one-tab picture settings menu that writes each change straight to the server. The
 * Stretch switch goes through writeElement. The Change button opens a media-location dialog, and
 * its answer is written as a one-entry list. That list is then copied into the local settings and
 * shown again through Reload. Both paths end in SettingChanged.
 */
#include "picturemenu.h"

#include "askmedialocation.h"
#include "configcombobox2.h"
#include "menumanager.h"
#include "menuparts.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

PictureMenu::PictureMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
    , m_settings(settings)
    , m_tabs(new QTabWidget(this))
{
    auto *box = new QGroupBox(QString(), m_tabs);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(20);
    auto *change = new QPushButton(QStringLiteral("Change"), box);
    change->setObjectName(QStringLiteral("Change"));
    m_sourceLabel = MenuParts::textBlock(QStringLiteral("Picture"), box);
    // The first item is "off", so it is current when Stretch is false or absent.
    auto *stretch = MenuParts::toggle(QStringLiteral("Stretch"), QStringLiteral("off"), false, QStringLiteral("on"),
                                      true, !settings.value(QStringLiteral("Stretch")).toBool(), box);
    grid->addWidget(MenuParts::label(QStringLiteral("File or URL"), box), 0, 0);
    grid->addWidget(change, 0, 1);
    // The source label spans rows 1 to 10, so a long wrapped address has room.
    grid->addWidget(m_sourceLabel, 1, 0, 10, 2);
    grid->setRowMinimumHeight(2, 30);
    grid->addWidget(MenuParts::label(QStringLiteral("Stretch Image"), box), 3, 0);
    grid->addWidget(stretch, 3, 1);
    m_tabs->addTab(box, QStringLiteral("Picture Settings"));
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{font:22px;}"));
    connect(change, &QPushButton::clicked, this, &PictureMenu::openDialog);
    connect(stretch, &ConfigComboBox2::valueChanged, this, &PictureMenu::writeElement);
    // Fills the label from the settings passed in, before any change is made.
    Reload();
}

void PictureMenu::writeElement(QString name, QVariant value)
{
    MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, name, value);
    emit SettingChanged();
}

void PictureMenu::Reload()
{
    const QVariantList entries = m_settings[QStringLiteral("Picture")].toList();
    // With no entries, the label is cleared and m_source keeps whatever it held.
    if (entries.isEmpty()) {
        m_sourceLabel->setText(QString());
        return;
    }
    qDebug() << "Playlist entries:" << MenuParts::forLog(entries.first());
    // Only the first entry counts: the picture is stored as a list but has one source.
    m_source = entries.first().toString();
    m_sourceLabel->setText(m_source.isEmpty() ? QString()
                                              : QStringLiteral("  ") + MenuParts::forDisplay(m_source)
                                                  + QLatin1Char('\n'));
}

void PictureMenu::openDialog()
{
    const MenuManager::ModalGuard guard(this);
    const QString text = askMediaLocation(m_source);
    // closedUnder is evaluated before the empty check, so it always receives whether a write was
    // pending. The menu returns both when the guard reports it closed and when the answer is
    // empty.
    if (guard.closedUnder(!text.isEmpty(), QStringLiteral("writeElementConfig")) || text.isEmpty())
        return;
    const QStringList picture {text};
    MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, QStringLiteral("Picture"), picture);
    // The local copy is updated first because Reload reads only m_settings.
    m_settings[QStringLiteral("Picture")] = picture;
    Reload();
    emit SettingChanged();
}

void PictureMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the tab widget, so it is sized by hand to fill the menu.
    m_tabs->resize(size());
}
