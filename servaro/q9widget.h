#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QWidget>

#include <memory>

class BackgroundCheck;
class QFileDialog;
class QUdpSocket;
class udpHBClient;

class Ui_Q9Control;

namespace Veltora {
class QFtp;
}

// The "Q9 Setup and Update" page: the Q9 device the heartbeat client heard
// (serial and model, versions, address), the protocols of its two ports set
// by service datagrams (UDP 4021: [48, mode] and [49, mode]), its web page in
// the browser, and the upload of a Q9 update archive from the firmware
// folder by the device update FTP conversation. One upload at a time: the
// button is disabled while an archive is checked or sent.
class Q9Widget : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 servicePort = 4021; // of the port mode datagrams
        int resultMs = 4000; // "Updating..." stays at least this long
    };

    Q9Widget(QWidget *parent, udpHBClient *client);
    Q9Widget(QWidget *parent, udpHBClient *client, const Options &options);
    ~Q9Widget() override;

    // An archive is checked or sent.
    bool isBusy() const;

    // The mode of a port's combo box text: what the datagram carries.
    static int port1Mode(const QString &text);
    static int port2Mode(const QString &text);

public slots:
    void setMode1();
    void setMode2();
    void updateGUI();
    void openWebinterface();
    void startClicked();
    void fileSelected();
    void updateQ9(QString filename);
    void updateDataTransferProgress(qint64 readBytes, qint64 totalBytes);
    void ftpDone(bool error);

private:
    void sendMode(int command, int mode);
    void updateButton();
    void showFailure(const QString &reason);
    void refuseFile();

    std::unique_ptr<Ui_Q9Control> m_ui;
    Options m_options;
    QHostAddress m_address;
    QElapsedTimer m_resultTimer;
    QUdpSocket *m_socket;
    QPointer<QFileDialog> m_fileDialog;
    QPointer<Veltora::QFtp> m_ftp;
    udpHBClient *m_hbClient;
    BackgroundCheck *m_check;
    QString m_checkedFile;
    QHostAddress m_uploadHost;
    bool m_uploading = false;
};
