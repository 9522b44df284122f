#include "downloadwidget.h"

#include "firmwarearchive.h"
#include "ftpclient.h"
#include "transferprogress.h"
#include "updatechecker.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString cloudFolder = QStringLiteral("/firmware/");

} // namespace

DownloadWidget::DownloadWidget(UpdateChecker *checker, QWidget *parent)
    : QWidget(parent)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry((parent ? parent->rect() : rect()).adjusted(10, 10, -10, -10));

    m_titleLabel = new QLabel(QStringLiteral("Downloading files necessary to update your Veltora devices:"), frame);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setGeometry(50, 20, frame->width(), 50);
    m_fileLabel = new QLabel(frame);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setGeometry(60, 80, frame->width() - 100, 32);
    for (QLabel *label : {m_titleLabel, m_fileLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_progressBar = new QProgressBar(frame);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(170, 120, 270, 32);
    m_progressBar->setTextVisible(false);
    m_button = new QPushButton(QStringLiteral("Cancel"), frame);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setGeometry(50, 120, 100, 32);
    connect(m_button, &QPushButton::clicked, this, &QWidget::close);

    const QDir folder = firmwareFolder();
    m_folder = folder.absolutePath() + QLatin1Char('/');
    m_checker = checker;
    // The folder is cleaned only once the cloud answers an archive's request
    // with success (cleanFolder): with the cloud out of reach, or answering
    // with an error page, the table may be an older one than that of the
    // archives in the folder, and nothing could be fetched in their place.
    if (checker)
        m_queue = checker->missingFiles(folder, false);
    qDebug() << "Downloading update files:" << m_queue;

    m_ftp = new FtpClient(this);
    const QUrl cloud = cloudBaseUrl();
    if (!cloud.isValid())
        qWarning() << "DownloadWidget: no update cloud host is set; nothing can be fetched";
    m_ftp->setUrl(cloud);
    // Another Marovex of the user may clean the folder meanwhile.
    m_ftp->setLockPartFile(true);
    // An archive takes its name only once the whole of it has been checked.
    m_ftp->setPartCheck([](const QString &path, QString *reason, const std::atomic_bool &cancel) {
        return verifyFirmwareArchive(path, reason, &cancel);
    });
    connect(m_ftp, &FtpClient::downloadOk, this, &DownloadWidget::fileDone);
    connect(m_ftp, &FtpClient::downloadFail, this, &DownloadWidget::fileFailed);
    connect(m_ftp, &FtpClient::downloadAccepted, this, &DownloadWidget::cleanFolder);
    connect(m_ftp, &FtpClient::downloadProgress, this, &DownloadWidget::transferProgress);

    start();
}

DownloadWidget::~DownloadWidget()
{
    // The transfer ends with the window; it reports nothing more.
    if (m_ftp)
        m_ftp->disconnect(this);
    abort();
}

void DownloadWidget::start()
{
    if (m_queue.isEmpty())
        return;
    const QString name = m_queue.constFirst();
    m_fileLabel->setText(name);
    m_ftp->downloadFile(cloudFolder + name, m_folder + name);
}

void DownloadWidget::cleanFolder()
{
    if (m_cleaned || !m_checker || m_queue.isEmpty())
        return;
    m_cleaned = true;
    // The part file being written stays.
    const QString part = QFileInfo(FtpClient::partFileName(m_folder + m_queue.constFirst())).fileName();
    qDebug() << "DownloadWidget: the cloud sends an archive; cleaning the firmware folder";
    m_checker->missingFiles(QDir(m_folder), true, {part});
}

void DownloadWidget::transferProgress(qint64 readBytes, qint64 totalBytes)
{
    if (readBytes <= 0)
        return;
    showTransferProgress(m_progressBar, readBytes, totalBytes);
    // The size only when the cloud announced it.
    if (totalBytes > 0 && !m_fileLabel->text().contains(QLatin1Char('(')))
        m_fileLabel->setText(m_fileLabel->text() + QStringLiteral(" (%1MB)").arg(totalBytes / 1048576));
}

void DownloadWidget::fileDone()
{
    if (m_queue.isEmpty())
        return;
    qDebug() << "Download finished for:" << m_queue.constFirst();
    m_queue.removeFirst();
    if (!m_queue.isEmpty()) {
        start();
        return;
    }
    m_fileLabel->setText(QStringLiteral("Finished."));
    m_progressBar->setTextVisible(false);
    m_button->setText(QStringLiteral("Continue"));
}

void DownloadWidget::fileFailed()
{
    qDebug().noquote() << "Download failed for:" << m_queue.value(0) << (m_ftp ? m_ftp->errorText() : QString());
    m_fileLabel->setText(QStringLiteral("File download failed."));
    clearTransferProgress(m_progressBar);
    m_button->setText(QStringLiteral("Close"));
}

void DownloadWidget::abort()
{
    if (m_ftp)
        m_ftp->abort();
    m_fileLabel->setText(QStringLiteral("Canceled."));
    clearTransferProgress(m_progressBar);
}
