#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class BackgroundCheck;
class QFileDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class udpHBClient;

// One update tab of the service tool: the displays of one type ("PANOLA",
// "PANOLA2" or "MURO") as the heartbeat client hears them, one row each, and
// the upload of one update archive from the firmware folder to every ticked
// row at the same time. While uploads run the rows stay as they are; the tab
// lists again when the last started upload has ended (or none started).
class MonitorUpdate : public QWidget
{
    Q_OBJECT
public:
    MonitorUpdate(udpHBClient *client, const QString &kind, QWidget *parent);
    ~MonitorUpdate() override;

    QString kind() const { return m_kind; }
    // Uploads started and not yet reported complete.
    int running() const { return m_running; }
    // The archive's name is checked and the whole file read before a start.
    bool isChecking() const;

signals:
    void updateMon(QString filename);
    void abortMon();

public slots:
    void newMonitors();
    void startClicked();
    void fileSelected();
    void updateComplete();
    void updateStarted();

private:
    void fileChecked(const QString &file, bool good, const QString &reason);
    void refuseFile();
    void listen(bool on);
    void backToListing();

    udpHBClient *m_hbClient;
    QString m_kind;
    QPointer<QFileDialog> m_fileDialog;
    QLabel *m_statusLabel;
    QScrollArea *m_scrollArea;
    QPushButton *m_startButton;
    QPushButton *m_abortButton;
    QVBoxLayout *m_rowLayout;
    int m_running = 0;
    BackgroundCheck *m_check;
    QString m_checkedFile;
    QMetaObject::Connection m_listUpdated;
};
