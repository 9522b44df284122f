#include "settingsdialog.h"
#include "ui_settingsdialog.h"

#include "menumanager.h"
#include "serverinterface.h"

#include <QDebug>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {

const QString offMode = QStringLiteral("off");

// The service's value; *read turns false when the server gave no answer.
QVariant readService(const char *name, bool *read)
{
    bool answered = false;
    const QVariant value = ServerInterface::callServer(
        "getService", {{QStringLiteral("name"), QString::fromLatin1(name)}}, &answered);
    if (!answered) {
        qDebug() << "SettingsDialog: reading the service" << name << "failed";
        *read = false;
    }
    return value;
}

void writeService(const char *name, const QVariant &value)
{
    ServerInterface::callServer(
        "writeService",
        {{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("value"), value}});
}

// No simulation runs: the server's empty mode or the page's own "off".
bool noSimulation(const QString &mode)
{
    return mode.isEmpty() || mode == offMode;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SettingsDialog>())
{
    ui->setupUi(this);
    bool read = true;
    loadSimulation(&read);
    const bool recording = readService("RawDataLogging", &read).toBool();
    ui->comboBox_Simulation->setEnabled(!recording);
    ui->checkBox_Recording->setChecked(recording);
    if (!read)
        showReadFailure();

    connect(ui->checkBox_Recording, &QCheckBox::stateChanged, this, &SettingsDialog::change_Recording);
    connect(ui->comboBox_Simulation, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::change_Simulation);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::showReadFailure()
{
    // Shown as read, nothing could be changed from a guess of the server's state.
    const QString reason = tr("The settings could not be read from the server.");
    for (QWidget *editor : {static_cast<QWidget *>(ui->comboBox_Simulation),
                            static_cast<QWidget *>(ui->checkBox_Recording)}) {
        editor->setEnabled(false);
        editor->setToolTip(reason);
    }
}

void SettingsDialog::loadSimulation(bool *read)
{
    const QSignalBlocker blocker(ui->comboBox_Simulation);
    QStringList options;
    const QVariantMap offered = readService("SimulationOptions", read).toMap();
    for (const QVariant &option : offered)
        options << option.toString();
    if (!options.contains(offMode))
        options.prepend(offMode);
    qDebug() << "Simulation options" << options;

    const QString mode = readService("Simulation", read).toString();
    ui->comboBox_Simulation->clear();
    ui->comboBox_Simulation->addItems(options);
    const int current = options.indexOf(mode);
    if (current >= 0)
        ui->comboBox_Simulation->setCurrentIndex(current);
    ui->checkBox_Recording->setEnabled(noSimulation(mode));
}

void SettingsDialog::change_Simulation()
{
    const QString mode = ui->comboBox_Simulation->currentText();
    qDebug() << "changed simulation to" << mode;
    ui->checkBox_Recording->setEnabled(mode == offMode);
    writeService("Simulation", mode);
}

void SettingsDialog::change_Recording()
{
    const bool recording = ui->checkBox_Recording->isChecked();
    if (recording) {
        const MenuManager::ModalGuard guard(this);
        const auto answer = QMessageBox::warning(
            this, tr("Delete recorded data"),
            tr("Warning: This will delete previously recorded data!\n\nDo you want to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The page closed meanwhile: its question goes with it, and a yes is
        // told as not carried out.
        if (guard.closedUnder(answer == QMessageBox::Yes, tr("Delete recorded data")))
            return;
        if (answer != QMessageBox::Yes) {
            // Unticked, the slot runs again and writes false. While its own
            // click is handled, a check box takes a plain setChecked without
            // noting the state it reported, and would then stay silent at the
            // next tick; setCheckState notes it and reports the unticking.
            ui->checkBox_Recording->setCheckState(Qt::Unchecked);
            return;
        }
    } else {
        bool read = true;
        loadSimulation(&read);
        if (!read) {
            // Unticked as asked; the mode is unknown, so nothing more is offered.
            writeService("RawDataLogging", false);
            showReadFailure();
            return;
        }
    }
    qDebug() << "changed raw data log to" << (recording ? "true" : "false");
    ui->comboBox_Simulation->setEnabled(!recording);
    writeService("RawDataLogging", recording);
}
