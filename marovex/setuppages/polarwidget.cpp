/*
 * Lists the server's polar tables in a combo box, with each table's sailId as item data, and
 * selects the table the server marks active. Picking an entry sends its sailId as the new active
 * table. The label tells whether any table exists.
 */
#include "polarwidget.h"

#include "serverinterface.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>

PolarWidget::PolarWidget(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_comboBox(new QComboBox(this))
{
    m_label->setGeometry(50, 20, 700, 100);
    QFont font = m_label->font();
    font.setPixelSize(30);
    m_label->setFont(font);
    m_comboBox->setGeometry(50, 140, 700, 80);
    m_comboBox->setStyleSheet(QStringLiteral("QComboBox { font-size: 46px; border-width: 2px; } "
                                             "QComboBox::down-arrow { width:90px; } "
                                             "QComboBox::drop-down { width:90px; }"));
    getItems();
    // Set after getItems, since the text depends on whether any table was found.
    m_label->setText(
        m_comboBox->count() > 0
            ? tr("Select Polar configuration.\nUse the Veltora Curvista to manage polars.")
            : tr("No Polar configuration available.\nUse the Veltora Curvista to manage polars."));
}

void PolarWidget::getItems()
{
    // Disconnected while refilling, so clearing, adding and selecting do not send
    // setActivePolarTable.
    disconnect(m_comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PolarWidget::setActive);
    m_comboBox->clear();
    qDebug() << "get polar tables";
    const QVariantMap tables = ServerInterface::callServer("getPolarTables", {}).toMap();
    int active = -1;
    for (const QVariant &value : tables) {
        const QVariantMap table = value.toMap();
        qDebug() << "Polar Table: " << table;
        // Only the first table marked active is selected.
        if (active < 0 && table.value(QStringLiteral("active")).toInt() != 0)
            active = m_comboBox->count();
        m_comboBox->addItem(table.value(QStringLiteral("name")).toString(),
                            table.value(QStringLiteral("sailId")).toInt());
    }
    // The server's active table is the current entry; nothing is written.
    if (active >= 0)
        m_comboBox->setCurrentIndex(active);
    m_comboBox->setEnabled(!tables.isEmpty());
    connect(m_comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PolarWidget::setActive);
}

void PolarWidget::setActive(int)
{
    // The int argument is unused; the id comes from the current item's data.
    const int id = m_comboBox->currentData().toInt();
    qDebug() << "Polar Table: setting active sail to" << id;
    ServerInterface::callServer("setActivePolarTable", {{QStringLiteral("sailID"), id}});
}
