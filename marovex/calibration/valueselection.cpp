/*
 * A modal two-list picker over the server's value catalogue. The groups are fetched once. Changing
 * the group row refills the value list from the server, and clicking a value resolves its name to
 * an id and then closes the dialog. Preselection runs before the signals are connected, and
 * resizeEvent lays out both lists and the optional Cancel button by hand.
 */
#include "valueselection.h"

#include "serverinterface.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace {

// Height of the Cancel button, placed in a 32-pixel strip reserved under the group list.
const int CancelHeight = 30;
const int CancelSpace = 32;

} // namespace

ValueSelection::ValueSelection(int valueId, bool withCancel, bool factory, int height, QWidget *parent)
    : QDialog(parent)
    , m_factory(factory)
{
    setModal(true);
    setFocus(Qt::PopupFocusReason);
    resize(920, height);

    // Row i of the group list is m_groups[i]; changeGroup and preselect depend on that one-to-one
    // order.
    m_groups = ServerInterface::callServer("getValueGroups", {}).toStringList();
    m_groupList = new QListWidget(this);
    m_groupList->setObjectName(QStringLiteral("groupList"));
    m_groupList->addItems(m_groups);
    m_valueList = new QListWidget(this);
    m_valueList->setObjectName(QStringLiteral("valueList"));
    const QString listStyle = QStringLiteral("QWidget { font: 24px; }");
    m_groupList->setStyleSheet(listStyle);
    m_valueList->setStyleSheet(listStyle);

    // Preselection runs before the connects below, so its setCurrentRow calls do not trigger
    // changeGroup through the signal; preselect calls changeGroup itself.
    if (valueId > 0)
        preselect(valueId);

    connect(m_groupList, &QListWidget::currentRowChanged, this, &ValueSelection::changeGroup);
    connect(m_valueList, &QListWidget::itemClicked, this, &ValueSelection::valueSelected);

    if (withCancel) {
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->show();
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
}

void ValueSelection::preselect(int valueId)
{
    // Only the first entry of the value's comma-separated "Group" field is used to choose the
    // group row.
    const QVariantMap catalogue = ServerInterface::callServer("getValueConfig", {}).toMap();
    const QVariantMap entry = catalogue.value(QString::number(valueId)).toMap();
    const QStringList groups = entry.value(QStringLiteral("Group")).toString().split(QLatin1Char(','));
    if (groups.isEmpty() || m_groups.isEmpty())
        return;
    const QString name = entry.value(QStringLiteral("Name")).toString();
    for (int row = 0; row < m_groups.size(); ++row) {
        if (m_groups.at(row) != groups.first())
            continue;
        m_groupList->setCurrentRow(row);
        changeGroup(row);
        // Every item whose text equals the name is selected in turn, so with duplicate names the
        // last match stays current.
        for (int value = 0; value < m_valueList->count(); ++value) {
            if (m_valueList->item(value)->text() == name)
                m_valueList->setCurrentRow(value);
        }
    }
}

void ValueSelection::changeGroup(int groupindex)
{
    if (groupindex < 0 || groupindex >= m_groups.size())
        return;
    // The value list's signals are blocked while it is cleared and refilled from the server's
    // answer.
    const QSignalBlocker blocker(m_valueList);
    const QStringList names = ServerInterface::callServer("getGroupValues",
                                                          {{QStringLiteral("group"), m_groups.at(groupindex)},
                                                           {QStringLiteral("factory"), m_factory}})
                                  .toStringList();
    m_valueList->clear();
    m_valueList->addItems(names);
}

void ValueSelection::valueSelected(QListWidgetItem *item)
{
    // m_choosing stays true after a successful pick, so clicks that arrive during the server wait
    // or after the choice are dropped.
    if (!item || m_choosing)
        return;
    const QString name = item->text();
    m_choosing = true;
    // The server call and each emit may run code that deletes the dialog; after each one the
    // QPointer is checked before any member is touched.
    QPointer<ValueSelection> self(this);
    const int id
        = ServerInterface::callServer(
              "findValueByName", {{QStringLiteral("name"), name}, {QStringLiteral("factory"), m_factory}})
              .toInt();
    if (!self)
        return;
    // An unknown name (id 0 or less) emits nothing and releases the guard, so another value can be
    // clicked.
    if (id <= 0) {
        m_choosing = false;
        return;
    }
    emit valueChanged(id);
    if (!self)
        return;
    emit valueChanged(id, name);
    if (!self)
        return;
    accept();
}

// The group list takes the left third and the value list the rest at full height. E.g. at 920×600
// with Cancel: t = 306, the group list is 306×568, Cancel sits at y 568 with height 30, and the
// value list is 614×600.
void ValueSelection::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_groupList || !m_valueList)
        return;
    const int w = event->size().width();
    const int h = event->size().height();
    const int t = w / 3;
    m_groupList->setGeometry(0, 0, t, m_cancel ? h - CancelSpace : h);
    m_valueList->setGeometry(t, 0, w - t, h);
    if (m_cancel)
        m_cancel->setGeometry(0, h - CancelSpace, t, CancelHeight);
}
