/*
 * One row of a display list: a wrapping position spin box, a button that reports the position, a
 * backlight group box, a name field and a delete button shown after a delay. Each edit is written
 * straight through DisplayCall: position and name as instrument data keyed by serial, the group
 * keyed by position. setId re-reads the group and supplies a default name after a position change.
 * deleteInstrument asks for confirmation before deleting. QPointer checks after each blocking call
 * stop a method once the row itself has been deleted.
 */
#include "buttonmm.h"

#include "configcombobox2.h"
#include "displaycall.h"
#include "menumanager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace {

// Shown in the name field of a hardware display without a position; setId treats it as "no name
// typed".
const QString notSet = QStringLiteral("not set");
constexpr int GroupCount = 6;

// A backlight group a row can show: 1 to 6.
bool isGroup(int group)
{
    return group >= 1 && group <= GroupCount;
}

} // namespace

buttonMM::buttonMM(const QString &serial, const QVariantMap &instrument, const QString &text, bool isVirtual,
                   int group, QWidget *parent, int deleteDelayMs)
    : QWidget(parent)
    , m_position(instrument.value(QStringLiteral("Position")).toInt())
    , m_virtual(isVirtual)
    , m_serial(serial)
{
    setObjectName(QStringLiteral("tile_") + serial);
    setStyleSheet(QStringLiteral("QPushButton { color: white; background: #222222; border-width: 2px; "
                                 "border-style: outset; border-color: white; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);

    m_positionBox = new QSpinBox(this);
    m_positionBox->setObjectName(QStringLiteral("position"));
    m_positionBox->setWrapping(true);
    m_positionBox->setRange(0, 32);
    // Positions below 1 show as 0. The box wraps between 0 and 32.
    m_positionBox->setValue(m_position >= 1 ? m_position : 0);
    // A typed number is one position: written once when the editing ends,
    // not once per keystroke (the arrows still write at once).
    m_positionBox->setKeyboardTracking(false);
    m_positionBox->setFixedSize(110, 35);
    row->addWidget(m_positionBox);

    m_serialButton = new QPushButton(text, this);
    m_serialButton->setObjectName(QStringLiteral("serial"));
    QFont serialFont = m_serialButton->font();
    serialFont.setPixelSize(16);
    m_serialButton->setFont(serialFont);
    m_serialButton->setFixedSize(360, 36);
    connect(m_serialButton, &QPushButton::clicked, this, qOverload<>(&buttonMM::nclick));
    row->addWidget(m_serialButton);

    m_group = new ConfigComboBox2(QStringLiteral("Group"), this);
    m_group->setObjectName(QStringLiteral("group"));
    for (int g = 1; g <= GroupCount; ++g)
        m_group->addItem(tr("Group %1").arg(g));
    m_group->setFixedSize(180, 35);
    // A group the box cannot show reads as the first one.
    if (group > GroupCount) {
        qDebug().noquote() << "buttonMM:" << serial << "has backlight group" << group << "- shown as group 1";
        group = 1;
    }
    // Virtual screens and groups below 1 get a disabled box with no selection (index -1).
    if (group < 1 || m_virtual) {
        m_group->setEnabled(false);
        m_group->setCurrentIndex(-1);
    } else {
        m_group->setCurrentIndex(group - 1);
    }
    row->addWidget(m_group);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(20);
    m_name->setFixedSize(190, 35);
    m_name->setPlaceholderText(tr("set name"));
    const QString location = instrument.value(QStringLiteral("Location")).toString();
    // Keeps the name the box held, so setId can restore it in place of "not set".
    m_storedName = location;
    if (!location.isEmpty())
        m_name->setText(location);
    // A hardware display without a position shows "not set" in a disabled field instead of the
    // placeholder.
    if (m_position < 1 && !m_virtual) {
        m_name->setText(notSet);
        m_name->setEnabled(false);
    }
    row->addWidget(m_name);

    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setIcon(QIcon(QStringLiteral(":waste")));
    m_delete->setIconSize(QSize(35, 35));
    m_delete->setFixedSize(35, 35);
    m_delete->setStyleSheet(
        QStringLiteral("QPushButton { border:none; outline:none; background-color:transparent; }"));
    m_delete->hide();
    connect(m_delete, &QPushButton::clicked, this, &buttonMM::deleteInstrument);
    row->addWidget(m_delete);
    row->addStretch();
    adjustSize();

    // Only what was set up above may be shown: connected last, so building
    // the row writes nothing.
    connect(m_positionBox, qOverload<int>(&QSpinBox::valueChanged), this, &buttonMM::setId);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this, &buttonMM::GroupChanged);
    connect(m_name, &QLineEdit::textChanged, this, &buttonMM::changeName);

    // Virtual screens and displays the box does not see: an online hardware
    // display is never deleted from here.
    const bool deletable = text.contains(QLatin1String("Offline")) || !text.contains(QLatin1String("VEK-"));
    if (deletable)
        QTimer::singleShot(deleteDelayMs, m_delete, &QWidget::show);
}

int buttonMM::readGroup()
{
    // Reads the group for the current position. A missing answer converts to 0, so it and any
    // value outside 1..6 fall back to group 1.
    const int group
        = DisplayCall::call("getBacklightMonitorConfig", {{QStringLiteral("monitorNr"), m_position}})
              .toMap()
              .value(QStringLiteral("group"))
              .toInt();
    if (isGroup(group))
        return group;
    qDebug().noquote() << "buttonMM: position" << m_position
                       << "has no backlight group 1 to 6 - read as group 1";
    return 1;
}

void buttonMM::nclick()
{
    emit nclick(m_position);
}

void buttonMM::setId(int id)
{
    QPointer<buttonMM> self(this);
    // Set before the write, so the group read and name checks below already use the new position.
    m_position = id;
    DisplayCall::call("writeInstrumentData",
                      {{QStringLiteral("serial"), m_serial},
                       {QStringLiteral("name"), QStringLiteral("Position")},
                       {QStringLiteral("value"), id}});
    if (!self)
        return;
    // Position 0 is no display: it has no backlight group to read or write.
    if (id > 0 && m_group->isEnabled()) {
        const int group = readGroup();
        if (!self)
            return;
        // If the index actually changes, GroupChanged writes the group just read for the new
        // position.
        m_group->setCurrentIndex(group - 1);
        if (!self)
            return;
    }

    QString name = m_name->text();
    if (name == notSet) {
        // "not set" stands in for the name the box holds for the display:
        // that name comes back, as it is, without being written again.
        name = m_storedName;
        if (!name.isEmpty() && id != 0) {
            const QSignalBlocker blocker(m_name);
            m_name->setText(name);
        }
    }
    // Empty names and the generated "Instrument n" / "Screen n" names are replaced for a nonzero
    // position. Example: moving "Instrument 3" to 5 sets "Instrument 5", which changeName writes
    // because signals are not blocked here.
    const bool ownName = !name.isEmpty() && !name.startsWith(QLatin1String("Instrument "))
        && !name.startsWith(QLatin1String("Screen "));
    if (!ownName && id != 0) {
        m_name->setText((m_virtual ? QStringLiteral("Screen ") : QStringLiteral("Instrument "))
                        + QString::number(id));
        if (!self)
            return;
    }
    // The field is editable only for a real position; this also re-enables a field that was
    // disabled as "not set".
    m_name->setEnabled(m_position > 0);
}

void buttonMM::GroupChanged(int index)
{
    // Rows without a position, including one just moved to 0, write no group.
    if (m_position < 1) {
        qDebug().noquote() << "buttonMM:" << m_serial << "has no position - no backlight group written";
        return;
    }
    const int group = index + 1;
    if (!isGroup(group)) {
        qDebug().noquote() << "buttonMM: no backlight group 1 to 6 chosen for" << m_serial
                           << "- nothing written";
        return;
    }
    DisplayCall::call("writeBacklightMonitorGroup",
                      {{QStringLiteral("monitorNr"), m_position}, {QStringLiteral("group"), group}});
}

void buttonMM::changeName()
{
    // Runs on every text change, and m_storedName follows it so a later "not set" restores the
    // latest name.
    m_storedName = m_name->text();
    DisplayCall::call("writeInstrumentData",
                      {{QStringLiteral("serial"), m_serial},
                       {QStringLiteral("name"), QStringLiteral("Location")},
                       {QStringLiteral("value"), m_name->text()}});
}

void buttonMM::deleteInstrument()
{
    QPointer<buttonMM> self(this);
    QPointer<QMessageBox> box
        = new QMessageBox(QMessageBox::Warning, tr("Deleting screens"),
                          tr("Warning: This will delete all presets you modified for this screen!")
                              + QStringLiteral("\n\n") + tr("Do you want to continue?"),
                          QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("deleteWarning"));
    box->button(QMessageBox::Yes)->setText(tr("Yes"));
    box->button(QMessageBox::No)->setText(tr("No"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    // After exec, the guard's closedUnder check runs together with the self check before anything
    // is deleted.
    const MenuManager::ModalGuard guard(this);
    const int answer = box->exec();
    // The box is destroyed at once; if it already went with the row, the QPointer is null and
    // deleting null does nothing.
    delete box.data();
    if (!self || guard.closedUnder(answer == QMessageBox::Yes, QStringLiteral("deleteInstrument"))
        || answer != QMessageBox::Yes)
        return;
    // Deletes the instrument by serial, then closes the row and schedules its own deletion.
    DisplayCall::call("deleteInstrument", {{QStringLiteral("serial"), m_serial}});
    if (!self)
        return;
    close();
    deleteLater();
}
