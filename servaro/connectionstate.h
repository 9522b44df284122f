#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class udpHBClient;

// The status line above the service tool's tabs: what the heartbeat client
// hears (a Q9 device, displays, servers) in one text with its icon, first
// "Not connected" until a Q9 heartbeat, a change of the device list or the
// first check 6000 ms after construction; frozen on the warning once a
// first-generation display was heard.
class connectionState : public QWidget
{
    Q_OBJECT
public:
    connectionState(udpHBClient *client, QWidget *parent);

    QString text() const;
    // ":/icons/ok", ":/icons/warning" or ":/icons/error".
    QString iconName() const { return m_iconName; }

public slots:
    void changeConStat();
    void showIncompatible();

private:
    void setStatus(const QString &text, const QString &icon);

    udpHBClient *m_hbClient;
    bool m_incompatible = false;
    QLabel *m_statusLabel;
    QPushButton *m_iconButton;
    QString m_iconName;
};
