#include "settingsdialog.h"
#include "ui_settingsdialog.h"

#include "serverinterface.h"

#include <QDebug>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {

const QString offMode = QStringLiteral("off");

QVariant readService(const char *name)
{
    return ServerInterface::callServer("getService", {{QStringLiteral("name"), QString::fromLatin1(name)}});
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
    loadSimulation();
    const bool recording = readService("RawDataLogging").toBool();
    ui->comboBox_Simulation->setEnabled(!recording);
    ui->checkBox_Recording->setChecked(recording);

    connect(ui->checkBox_Recording, &QCheckBox::stateChanged, this, &SettingsDialog::change_Recording);
    connect(ui->comboBox_Simulation, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::change_Simulation);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::loadSimulation()
{
    const QSignalBlocker blocker(ui->comboBox_Simulation);
    QStringList options;
    const QVariantMap offered = readService("SimulationOptions").toMap();
    for (const QVariant &option : offered)
        options << option.toString();
    if (!options.contains(offMode))
        options.prepend(offMode);
    qDebug() << "Simulation options" << options;

    const QString mode = readService("Simulation").toString();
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
        const auto answer = QMessageBox::warning(
            this, tr("Delete recorded data"),
            tr("Warning: This will delete previously recorded data!\n\nDo you want to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            // Unticked, the slot runs again and writes false. While its own
            // click is handled, a check box takes a plain setChecked without
            // noting the state it reported, and would then stay silent at the
            // next tick; setCheckState notes it and reports the unticking.
            ui->checkBox_Recording->setCheckState(Qt::Unchecked);
            return;
        }
    } else {
        loadSimulation();
    }
    qDebug() << "changed raw data log to" << (recording ? "true" : "false");
    ui->comboBox_Simulation->setEnabled(!recording);
    writeService("RawDataLogging", recording);
}
