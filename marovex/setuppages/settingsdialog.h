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
    void loadSimulation();

    std::unique_ptr<Ui::SettingsDialog> ui;
};
