#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class FtpClient;
class QLabel;
class QProgressBar;
class QPushButton;
class UpdateChecker;

// The window the update page lays over itself to fetch the firmware
// archives the firmware folder lacks from the update cloud, one after the
// other. It cleans the folder and starts at once; its button (Cancel, then
// Close or Continue) closes it. An archive is kept only when it holds a
// whole gzip stream.
class DownloadWidget : public QWidget
{
    Q_OBJECT
public:
    DownloadWidget(UpdateChecker *checker, QWidget *parent = nullptr);
    ~DownloadWidget() override;

    QStringList queue() const { return m_queue; }

public slots:
    void start();
    void abort();
    void fileDone();
    void fileFailed();
    void transferProgress(qint64 readBytes, qint64 totalBytes);

private:
    QString m_folder;
    QStringList m_queue;
    QPointer<FtpClient> m_ftp;
    QProgressBar *m_progressBar;
    QLabel *m_titleLabel;
    QLabel *m_fileLabel;
    QPushButton *m_button;
};
