#pragma once

#include "udphbclient.h"

#include <QWidget>

class QPushButton;
class QTabWidget;
class connectionState;

// Servaro's one window: the status line, five tabs (the three display
// update tabs, the Q9 page and the server settings page) and the logo strip.
// The two Q9 tabs are enabled with the first Q9 heartbeat; the whole tab area
// is disabled for good once a first-generation display is heard.
class Mainwindow : public QWidget
{
    Q_OBJECT
public:
    Mainwindow();
    // Discovery where the settings say (tests bind a loopback address).
    explicit Mainwindow(const udpHBClient::Settings &settings);

    udpHBClient *client() const { return m_hbClient; }

public slots:
    void disableTabs();
    void enableTabs();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    udpHBClient *m_hbClient;
    QTabWidget *m_tabs;
    QPushButton *m_logoButton;
};
