#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SettingsDialog;
}

// The server's operating services: the simulation mode and the recording of
// raw sensor data. Both live on the server; the page reads them when it is
// built and when a recording ends.
class SettingsDialog : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

public slots:
    void change_Simulation();
    void change_Recording();

private:
    // Reads the options and the mode; *read turns false when a read failed.
    void loadSimulation(bool *read);
    // After a failed read both editors stay off, the reason as their tooltip.
    void showReadFailure();

    std::unique_ptr<Ui::SettingsDialog> ui;
};
