#pragma once

#include "updateinfo.h"

#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QWidget>

class BackgroundCheck;
class FtpClient;
class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;

// One device of the update page: a tick box with the device's text, its
// state and a bar for the upload and then the 60 s the device takes to
// install and restart. A row knows its device by serial: the first device
// given fixes it.
class DeviceUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceUpdateWidget(QWidget *parent = nullptr);
    // tickMs: one step of the countdown (1000 ms; tests shorten it).
    DeviceUpdateWidget(int tickMs, QWidget *parent);
    ~DeviceUpdateWidget() override;

    void setDevice(const UpdateInfo &info);
    void setImage(QString path);
    bool isChecked() const;

    QString serial() const { return m_serial; }
    QString image() const { return m_image; }
    // Sending or counting (or checking its archive before it sends).
    bool isBusy() const { return m_phase != Phase::Idle; }
    // What the last start ended with when it failed ("File not found.",
    // "Upload failed."); empty otherwise. The next start clears it.
    QString failure() const { return m_failure; }
    // A row made anew shows the failure its device had in the page's last run.
    void showFailure(const QString &text);

    // The tick box text of a device: type, serial, versions, address,
    // voltage and light in three lines.
    static QString deviceText(const UpdateInfo &info);

signals:
    void toggle();
    void updateStarted(QString serial);
    void updateComplete(QString serial);

public slots:
    void startUpdate();
    void abortUpdate();
    void updateDataTransferProgress(qint64 readBytes, qint64 totalBytes);
    void ftpDone();
    void timerCheck();

private slots:
    void uploadFailed();

private:
    enum class Phase { Idle, Checking, Sending, Counting };

    void imageChecked(bool good, const QString &reason);
    void sendImage();
    void toIdle();
    void fail(const QString &text);

    QString m_serial;
    QString m_image;
    QString m_failure;
    QHostAddress m_address;
    int m_countdown = 0;
    QTimer *m_timer;
    QPointer<FtpClient> m_ftp;
    QProgressBar *m_progressBar;
    QCheckBox *m_checkBox;
    QLabel *m_stateLabel;
    BackgroundCheck *m_imageCheck;
    Phase m_phase = Phase::Idle;
};
