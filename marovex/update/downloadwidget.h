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
// other. It starts at once; its button (Cancel, then Close or Continue)
// closes it. An archive is kept only when it holds a whole gzip stream. The
// folder's stale archives and partial files go only once the cloud has
// answered an archive's request with success (2xx) and its first bytes:
// without a cloud host, with no answer (a boat at sea) or with an error page,
// nothing is deleted, and an archive newer than the versions table's is never
// deleted.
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
    // Once per window, when the cloud first sends an archive.
    void cleanFolder();

    QPointer<UpdateChecker> m_checker;
    bool m_cleaned = false;
    QString m_folder;
    QStringList m_queue;
    QPointer<FtpClient> m_ftp;
    QProgressBar *m_progressBar;
    QLabel *m_titleLabel;
    QLabel *m_fileLabel;
    QPushButton *m_button;
};
