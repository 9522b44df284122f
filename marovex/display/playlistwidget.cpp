/*
 * Edits an element's playlist in a window with fixed geometry. The left list offers names plus a
 * trailing "Custom URL" entry, and the right list holds the element's entries. Each right-hand
 * item shows its entry with the password masked and keeps the real text under Qt::UserRole. Every
 * change to the right list ends in save(), which writes the whole list and emits listWritten. An
 * accepted close emits readyReload through Reload().
 */
#include "playlistwidget.h"

#include "askmedialocation.h"
#include "marovexdisplayresources.h"
#include "menumanager.h"
#include "menuparts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

PlaylistWidget::PlaylistWidget(const QString &settingName, QVariantMap &settings, const QStringList &offered,
                               int monitorNr, int presetNr, int elementNr, QWidget *parent)
    : QWidget(parent)
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
    , m_settingName(settingName)
    , m_offered(new QListWidget(this))
    , m_selected(new QListWidget(this))
{
    // Loads the arrow icons before the buttons below ask for them.
    initMarovexDisplayResources();
    setGeometry(100, 200, 780, 470);

    auto *all = new QLabel(QStringLiteral("All Files"), this);
    all->setGeometry(20, 0, 332, 50);
    m_offered->setObjectName(QStringLiteral("All Files"));
    m_offered->setGeometry(20, 50, 332, 361);
    m_offered->addItems(offered);
    // Appended after the offered names, so it is always the last row.
    m_offered->addItem(QStringLiteral("Custom URL"));
    m_offered->setCurrentRow(0);

    auto *chosen = new QLabel(QStringLiteral("Selected Files"), this);
    chosen->setGeometry(426, 0, 332, 50);
    m_selected->setObjectName(QStringLiteral("Selected Files"));
    m_selected->setGeometry(426, 50, 332, 361);
    for (const QVariant &entry : settings[settingName].toList()) {
        const QString text = entry.toString();
        // Empty stored entries are dropped here, so the next save no longer writes them.
        if (!text.isEmpty())
            m_selected->addItem(selectedItem(text));
    }
    // Selects the first row. On an empty list, no row becomes current.
    m_selected->setCurrentRow(0);

    struct Button
    {
        const char *text;
        const char *icon;
        int y;
        void (PlaylistWidget::*slot)();
    };
    // The buttons are stacked about 74 pixels apart in the gap between the lists. "E" has no icon
    // and is shown as text.
    const Button buttons[] = {{"E", nullptr, 50, &PlaylistWidget::editPressed},
                              {"up", ":up_arrow", 125, &PlaylistWidget::upPressed},
                              {"down", ":down_arrow", 199, &PlaylistWidget::downPressed},
                              {"right", ":right_arrow", 273, &PlaylistWidget::rightPressed},
                              {"left", ":left_arrow", 347, &PlaylistWidget::leftPressed}};
    for (const Button &entry : buttons) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(entry.text));
        if (entry.icon)
            button->setIcon(QIcon(QLatin1String(entry.icon)));
        else
            button->setText(QLatin1String(entry.text));
        button->setGeometry(357, entry.y, 64, 64);
        button->setIconSize(QSize(48, 48));
        connect(button, &QPushButton::clicked, this, entry.slot);
    }

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setGeometry(650, 425, 100, 30);
    // The close event reports readyReload(), however the window closes.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

QListWidgetItem *PlaylistWidget::selectedItem(const QString &entry)
{
    // Shown without its password; the entry itself goes to the server.
    auto *item = new QListWidgetItem(MenuParts::forDisplay(entry));
    item->setData(Qt::UserRole, entry);
    return item;
}

void PlaylistWidget::Reload()
{
    emit readyReload();
}

void PlaylistWidget::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // readyReload is emitted only when the close is accepted, whether it comes from the Close
    // button or the frame.
    if (event->isAccepted())
        Reload();
}

void PlaylistWidget::save()
{
    QStringList entries;
    for (int row = 0; row < m_selected->count(); ++row)
        entries << m_selected->item(row)->data(Qt::UserRole).toString();
    MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, m_settingName, entries);
    emit listWritten(entries);
}

void PlaylistWidget::editPressed()
{
    QListWidgetItem *item = m_selected->currentItem();
    if (!item)
        return;
    const MenuManager::ModalGuard guard(this);
    const QString text = askMediaLocation(item->data(Qt::UserRole).toString());
    // The current item is checked again after the dialog, and a missing one cancels the edit.
    if (guard.closedUnder(!text.isEmpty(), QStringLiteral("writeElementConfig")) || text.isEmpty()
        || !m_selected->currentItem())
        return;
    m_selected->currentItem()->setText(MenuParts::forDisplay(text));
    m_selected->currentItem()->setData(Qt::UserRole, text);
    save();
}

void PlaylistWidget::swapCurrent(int offset)
{
    const int row = m_selected->currentRow();
    const int target = row + offset;
    // Row 0 with offset -1 gives target -1, and nothing moves. On the last row, offset +1 reaches
    // count and also stops.
    if (row < 0 || target < 0 || target >= m_selected->count())
        return;
    // Taking and reinserting moves the item itself, so its UserRole data goes with it.
    QListWidgetItem *item = m_selected->takeItem(row);
    m_selected->insertItem(target, item);
    m_selected->setCurrentRow(target);
    save();
}

void PlaylistWidget::upPressed()
{
    swapCurrent(-1);
}

void PlaylistWidget::downPressed()
{
    swapCurrent(1);
}

void PlaylistWidget::rightPressed()
{
    // A full list of MaxEntries, or no offered row, ignores the press without a message.
    if (m_selected->count() >= MaxEntries || !m_offered->currentItem())
        return;
    QString text = m_offered->currentItem()->text();
    // Any offered name containing "Custom" asks for a location instead of being added as it
    // stands.
    if (text.contains(QLatin1String("Custom"))) {
        // Stored as typed: Qt's normalised form turns a file name into a host.
        const MenuManager::ModalGuard guard(this);
        text = askMediaLocation(QString());
        if (guard.closedUnder(!text.isEmpty(), QStringLiteral("writeElementConfig")) || text.isEmpty())
            return;
    }
    // The new entry goes above the current row, or at the top when none is current, and becomes
    // the current row.
    const int row = qMax(m_selected->currentRow(), 0);
    m_selected->insertItem(row, selectedItem(text));
    m_selected->setCurrentRow(row);
    save();
}

void PlaylistWidget::leftPressed()
{
    const int row = m_selected->currentRow();
    if (row < 0)
        return;
    // takeItem hands over ownership, so the item is deleted here.
    delete m_selected->takeItem(row);
    // The entry that moved up takes the row; none after the last.
    m_selected->setCurrentRow(row < m_selected->count() ? row : -1);
    save();
}
