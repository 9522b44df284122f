#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class BackgroundCheck;
class FtpClient;
class SettingsArchiveDownload;
class QFileDialog;
class QUdpSocket;
class udpHBClient;

class Ui_ServerControl;

namespace Veltora {
class QFtp;
}

// The "Q9 Configuration" page: backup, restore and factory reset of the
// settings of the server that the heartbeat client names. The server is
// told by service datagrams (UDP 4021: [7] pack, [8] apply, [15 + name]
// reset) and the archive "/media/veltora-server-settings.tar.gz" moves by
// FTP through an FtpClient: a transfer that stalls fails.
//
// A backup first removes an earlier archive from the server, so that only
// the one packed now can arrive; it is fetched by a SettingsArchiveDownload:
// one that is not one whole gzip stream is not ready yet and is tried again.
// It is written to the chosen name + ".part" and takes the chosen name only
// when whole. A restore takes only a whole gzip file and asks first; a
// factory reset goes only to the Q9 device whose name it carries. The buttons stay disabled while a backup
// or a restore runs.
class ServerWidget : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 servicePort = 4021;
        int repeatMs = 100; // a datagram is sent again this much later
        int attemptDelayMs = 1000; // before each download attempt
        int attempts = 15;
        int stallMs = 30000; // an FTP conversation that stays silent this long fails
    };

    ServerWidget(QWidget *parent, udpHBClient *client);
    ServerWidget(QWidget *parent, udpHBClient *client, const Options &options);
    ~ServerWidget() override;

    // A backup or a restore runs.
    bool isBusy() const { return m_busy; }

    // Byte 15, the name in Latin-1 ("?" for other characters), zero bytes
    // up to 17 bytes.
    static QByteArray factoryResetDatagram(const QString &name);

public slots:
    void updateGUI();
    void startBackup();
    void startRestore();
    void startFactoryReset();
    void sendBackup();
    void sendRestore();
    void sendFactoryReset();
    void uploadFile(QString fileName);
    void uploadFinished();
    void downloadFile(QString fileName);
    void downloadFinished();

private:
    void setButtonsEnabled(bool enabled);
    void setBusy();
    void endBackup();
    void endRestore();
    void removeStaleArchive();
    void requestBackup();
    void restoreChecked(QString fileName, bool whole, const QString &reason);
    bool askToRestore(const QString &fileName);
    QString serverText() const;
    void restoreDialogState(QFileDialog *dialog) const;
    void storeDialogState(const QFileDialog *dialog) const;
    void sendDatagram(const QByteArray &datagram, const QHostAddress &to);
    void showBox(int icon, const QString &title, const QString &text);

    std::unique_ptr<Ui_ServerControl> m_ui;
    Options m_options;
    QHostAddress m_address;
    QString m_serverName;
    QString m_backupFolder;
    QUdpSocket *m_socket;
    udpHBClient *m_hbClient;
    FtpClient *m_ftp;
    SettingsArchiveDownload *m_archive;
    bool m_busy = false;

    QMetaObject::Connection m_listUpdated;
    BackgroundCheck *m_check;
    QPointer<Veltora::QFtp> m_remover; // of the earlier archive
    QString m_chosenName; // of the backup under way
    QString m_restoreName; // under check
    QString m_resetName; // the Q9 device's name and address of the last confirmed reset
    QHostAddress m_resetAddress;
};
