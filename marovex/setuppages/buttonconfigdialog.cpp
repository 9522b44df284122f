/*
 * Edits, for each hardware button, the action the server stores and the one setting that action
 * takes. loadButtons fetches the button ids. showButton fetches the chosen button's record and
 * shows the action with a field, checkbox or value picker that fits it. The do* slots write each
 * change straight back to the server as one key. Signal blockers keep these refills from counting
 * as user edits, so filling the widgets never writes. Two buttons ask first, then clear the
 * server's alarm states or forced screen modes.
 */
#include "buttonconfigdialog.h"
#include "ui_buttonconfigdialog.h"

#include "menumanager.h"
#include "serverinterface.h"
#include "valueselection.h"

#include <QDebug>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

// One entry of the action list: code is the value the server stores under "Action" and the combo
// item's data; text is the translatable label.
struct Action
{
    const char *code;
    const char *text;
};

// In the order of the action combo box.
const Action actionTable[] = {
    {"none", QT_TRANSLATE_NOOP("ButtonConfigDialog", " --- ")},
    {"next-preset", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Next preset")},
    {"previous-preset", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Previous preset")},
    {"toggle-standby", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Toggle standby mode")},
    {"toggle-sleep", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Toggle sleep mode")},
    {"raise-backlight", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Raise backlight")},
    {"lower-backlight", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Lower backlight")},
    {"trigger-mob", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Trigger Man Overboard")},
    {"reset-trip", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Reset trip log")},
    {"log-event", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Log event")},
    {"value-alarm", QT_TRANSLATE_NOOP("ButtonConfigDialog", "Alarm for value")},
    {"general-alarm", QT_TRANSLATE_NOOP("ButtonConfigDialog", "General alarm")},
};

// A QRegularExpressionValidator must match the whole input, so positions take only digits, commas
// and spaces ("1, 3" passes, "1;3" does not), and a group takes at most one digit from 1 to 6
// within spaces, which also lets the field be empty.
const QRegularExpression positionsText(QStringLiteral("[0-9, ]*"));
const QRegularExpression groupText(QStringLiteral(" *[1-6]? *"));

// With no params the answer's map keys are the button ids; with a "buttonID" the answer is that
// button's record.
QVariant buttonConfig(const QVariantMap &params)
{
    return ServerInterface::callServer("getButtonConfig", params);
}

// Each call stores a single key of one button's record.
void writeButton(const QString &id, const QString &name, const QVariant &value)
{
    ServerInterface::callServer(
        "writeButtonConfig",
        {{QStringLiteral("buttonID"), id}, {QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
}

// Writes an empty map as the named runtime entry.
void writeRuntime(const char *name)
{
    ServerInterface::callServer(
        "writeRuntimeData",
        {{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("value"), QVariantMap()}});
}

// Yes only while the page is still open once the question is answered; a
// yes on a page that the program closed meanwhile is told.
bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    const MenuManager::ModalGuard guard(parent);
    const bool yes
        = QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
    return yes && !guard.closedUnder(yes, title);
}

} // namespace

ButtonConfigDialog::ButtonConfigDialog(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ButtonConfigDialog>())
{
    ui->setupUi(this);
    // Items are added in table order, so a combo row equals the table index and findData on a code
    // finds its row.
    for (const Action &action : actionTable)
        ui->comboBox_action->addItem(tr(action.text), QString::fromLatin1(action.code));

    connect(ui->comboBox_ID, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ButtonConfigDialog::doButtonChanged);
    connect(ui->comboBox_action, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ButtonConfigDialog::doActionChanged);
    connect(ui->lineEdit_pos, &QLineEdit::editingFinished, this, &ButtonConfigDialog::doPositionChanged);
    // loadButtons runs after the two combo connections but blocks their signals itself, so filling
    // the widgets at start writes nothing.
    loadButtons();
    connect(ui->refreshButton, &QPushButton::clicked, this, &ButtonConfigDialog::loadButtons);
    connect(ui->resetButton, &QPushButton::clicked, this, &ButtonConfigDialog::resetAlarms);
    connect(ui->modeButton, &QPushButton::clicked, this, &ButtonConfigDialog::resetModes);
    connect(ui->pushButton, &QPushButton::clicked, this, &ButtonConfigDialog::openValueSelection);
    connect(ui->checkBox, &QCheckBox::stateChanged, this, &ButtonConfigDialog::doContextChanged);
}

ButtonConfigDialog::~ButtonConfigDialog() = default;

QString ButtonConfigDialog::currentId() const
{
    // An index past the list, as after an empty load, gives an empty id.
    return m_ids.value(m_index);
}

void ButtonConfigDialog::loadButtons()
{
    // Clearing and refilling the id combo would otherwise fire doButtonChanged, and setting the
    // action would fire doActionChanged and write.
    const QSignalBlocker idBlocker(ui->comboBox_ID);
    const QSignalBlocker actionBlocker(ui->comboBox_action);
    const QSignalBlocker lineBlocker(ui->lineEdit_pos);
    ui->comboBox_ID->clear();
    // A map's keys come in ascending text order.
    m_ids = buttonConfig({}).toMap().keys();
    // addItems on an empty combo leaves row 0 current, which matches m_index.
    m_index = 0;
    // With no buttons only the notice label stays and the action combo is disabled; m_record is
    // emptied so openValueSelection finds no ValueID.
    if (m_ids.isEmpty()) {
        ui->label_5->show();
        ui->label_4->hide();
        ui->checkBox->hide();
        ui->pushButton->hide();
        ui->lineEdit_pos->hide();
        ui->comboBox_action->setEnabled(false);
        m_record.clear();
        return;
    }
    ui->comboBox_ID->addItems(m_ids);
    ui->comboBox_action->setEnabled(true);
    ui->label_5->hide();
    showButton();
}

void ButtonConfigDialog::doButtonChanged()
{
    m_index = ui->comboBox_ID->currentIndex();
    showButton();
}

void ButtonConfigDialog::showButton()
{
    const QSignalBlocker actionBlocker(ui->comboBox_action);
    const QSignalBlocker lineBlocker(ui->lineEdit_pos);
    const QSignalBlocker checkBlocker(ui->checkBox);

    // The record is fetched anew each time, so after every write the widgets show what the server
    // holds.
    m_record = buttonConfig({{QStringLiteral("buttonID"), currentId()}}).toMap();
    QString action = m_record.value(QStringLiteral("Action")).toString();
    qDebug() << currentId() << m_index << "action =" << action;
    // The global preset actions have no row of their own and are shown as the plain preset rows;
    // nothing is written unless the user changes the action.
    if (action == QLatin1String("next-global-preset"))
        action = QStringLiteral("next-preset");
    else if (action == QLatin1String("previous-global-preset"))
        action = QStringLiteral("previous-preset");
    // findData gives -1 for a code not in the table, and qMax turns that into row 0, " --- ".
    ui->comboBox_action->setCurrentIndex(qMax(0, ui->comboBox_action->findData(action)));

    // Every optional control is hidden and the line edit emptied first, so only the controls the
    // action needs are shown.
    ui->label_4->hide();
    ui->checkBox->hide();
    ui->pushButton->hide();
    ui->lineEdit_pos->hide();
    ui->lineEdit_pos->clear();
    ui->lineEdit_pos->setValidator(nullptr);

    // An empty pattern means free text with no validator.
    const auto showField = [this](const QString &heading, const QString &text, const QString &placeholder,
                                  const QRegularExpression &accepted) {
        ui->label_4->setText(heading);
        ui->label_4->show();
        if (accepted.pattern().isEmpty())
            ui->lineEdit_pos->setValidator(nullptr);
        else
            ui->lineEdit_pos->setValidator(new QRegularExpressionValidator(accepted, ui->lineEdit_pos));
        ui->lineEdit_pos->setText(text);
        ui->lineEdit_pos->setPlaceholderText(placeholder);
        ui->lineEdit_pos->show();
    };

    if (action == QLatin1String("next-preset") || action == QLatin1String("previous-preset")
        || action == QLatin1String("toggle-sleep") || action == QLatin1String("toggle-standby")) {
        showField(tr("Positions (ex: 1,2,3)"), m_record.value(QStringLiteral("Positions")).toString(),
                  tr("all screens"), positionsText);
    } else if (action == QLatin1String("raise-backlight") || action == QLatin1String("lower-backlight")) {
        showField(tr("Backlight Group (ex: 1)"), m_record.value(QStringLiteral("Group")).toString(),
                  QStringLiteral("1"), groupText);
    } else if (action == QLatin1String("log-event") || action == QLatin1String("general-alarm")) {
        QString description = m_record.value(QStringLiteral("Description")).toString();
        // An empty description gets a default from the button's combo text, with "Button " in
        // front unless it starts with "Modbus" ("4" becomes "Button 4", "Modbus 2" stays).
        // doPositionChanged then stores it, since setting the text sends no editingFinished.
        const bool fillDefault = description.isEmpty();
        if (fillDefault) {
            description = ui->comboBox_ID->currentText();
            if (!description.startsWith(QLatin1String("Modbus")))
                description.prepend(QStringLiteral("Button "));
        }
        showField(tr("Description"), description, QString(), QRegularExpression());
        if (fillDefault)
            doPositionChanged();
    } else if (action == QLatin1String("value-alarm")) {
        QString buttonText = tr("Select Value");
        const bool alarmState = m_record.value(QStringLiteral("AlarmState")).toBool();
        const int valueId = m_record.value(QStringLiteral("ValueID")).toInt();
        // A ValueID of 0 or less counts as none chosen and keeps "Select Value" on the button;
        // otherwise the button shows the value's name from the server.
        if (valueId > 0) {
            buttonText = ServerInterface::callServer("getValueConfig", {{QStringLiteral("valueID"), valueId}})
                             .toMap()
                             .value(QStringLiteral("Name"))
                             .toString();
        }
        ui->label_4->setText(tr("Value"));
        ui->label_4->show();
        // The checkbox signal is blocked here, so showing the stored state writes nothing.
        ui->checkBox->setChecked(alarmState);
        ui->checkBox->show();
        ui->pushButton->setText(buttonText);
        ui->pushButton->show();
    }
}

void ButtonConfigDialog::doActionChanged()
{
    // The item data is the action code from actionTable.
    const QString code = ui->comboBox_action->currentData().toString();
    qDebug() << "Writing action = " << code;
    writeButton(currentId(), QStringLiteral("Action"), code);
    // Redrawing shows the field of the new action together with that action's stored setting.
    showButton();
}

void ButtonConfigDialog::doPositionChanged()
{
    // The key follows the current action; every action not named below, " --- " included, falls to
    // Positions.
    const QString code = ui->comboBox_action->currentData().toString();
    QString text = ui->lineEdit_pos->text().trimmed();
    QString key = QStringLiteral("Positions");
    if (code == QLatin1String("log-event") || code == QLatin1String("general-alarm")) {
        key = QStringLiteral("Description");
    } else if (code == QLatin1String("value-alarm")) {
        key = QStringLiteral("ValueID");
    } else if (code.contains(QLatin1String("backlight"))) {
        key = QStringLiteral("Group");
        // The group field may be left empty; it is then stored as group 1, the placeholder shown.
        if (text.isEmpty())
            text = QStringLiteral("1");
    }
    qDebug() << "Writing" << key << text;
    writeButton(currentId(), key, text);
    // A new ValueID changes the name on the picker button, so the record is shown again.
    if (key == QLatin1String("ValueID"))
        showButton();
}

void ButtonConfigDialog::doContextChanged(int state)
{
    // Partially checked (1) counts as active, as does checked (2).
    const bool active = state > 0;
    qDebug() << "Writing alarmstate = " << (active ? "true" : "false");
    writeButton(currentId(), QStringLiteral("AlarmState"), active);
}

void ButtonConfigDialog::openValueSelection()
{
    // The picker opens on the stored value; with no record the id is 0.
    const int valueId = m_record.value(QStringLiteral("ValueID")).toInt();
    auto *picker = new ValueSelection(valueId, true, false, height(), this);
    // The picker is deleted when closed; only its valueChanged reaches this page, through
    // selectValue.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, qOverload<int>(&ValueSelection::valueChanged), this, &ButtonConfigDialog::selectValue);
    picker->open();
}

void ButtonConfigDialog::selectValue(int valueid)
{
    // The id goes into the hidden line edit without the previous validator. doPositionChanged then
    // reads it and, because the action is value-alarm, stores it as ValueID.
    ui->lineEdit_pos->setValidator(nullptr);
    ui->lineEdit_pos->setText(QString::number(valueid));
    doPositionChanged();
}

void ButtonConfigDialog::resetAlarms()
{
    if (!askYesNo(this, tr("Reset alarms"), tr("Reset all alarm states?")))
        return;
    // Alarm states are reset on the server, and the runtime "AlarmState" is replaced by an empty
    // map.
    ServerInterface::callServer("resetValueAlarm", {});
    writeRuntime("AlarmState");
}

void ButtonConfigDialog::resetModes()
{
    if (!askYesNo(this, tr("Reset modes"), tr("Reset individual screen modes?")))
        return;
    // Both forced modes are cleared, standby first, then sleep.
    writeRuntime("ForceStandby");
    writeRuntime("ForceSleep");
}
