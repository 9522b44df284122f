/*
 * Each row updates its device through the phases Idle, Checking, Sending and Counting. startUpdate
 * checks the file, then verifies the whole archive on a background check; imageChecked passes on
 * to sendImage, which uploads over FTP to the device's address. ftpDone then starts a countdown
 * that timerCheck advances once per tick until it emits updateComplete. A failed check or upload
 * goes through fail back to Idle and also emits updateComplete, while abortUpdate stops any phase
 * without emitting it. setDevice has to come first, because the serial and address it fixes are
 * what the signals carry and the upload targets.
 */
#include "deviceupdatewidget.h"

#include "backgroundcheck.h"
#include "firmwarearchive.h"
#include "ftpclient.h"
#include "transferprogress.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int countdownSeconds = 60;
const QString imageTarget = QStringLiteral("update/image");

// The first count characters, never half of a surrogate pair.
QString leadingCharacters(const QString &text, int count)
{
    // With count 8 and a high surrogate at index 7, count becomes 9, so the pair is kept whole and
    // 9 UTF-16 units are returned.
    if (text.size() > count && text.at(count - 1).isHighSurrogate())
        ++count;
    return text.left(count);
}

} // namespace

DeviceUpdateWidget::DeviceUpdateWidget(QWidget *parent)
    : DeviceUpdateWidget(1000, parent)
{
}

DeviceUpdateWidget::DeviceUpdateWidget(int tickMs, QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_progressBar(new QProgressBar(this))
    , m_checkBox(new QCheckBox(this))
    , m_stateLabel(new QLabel(this))
    , m_imageCheck(new BackgroundCheck(this))
{
    m_timer->setObjectName(QStringLiteral("timer"));
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_timer->setInterval(tickMs);
    m_progressBar->setTextVisible(false);
    m_progressBar->setValue(0);
    m_stateLabel->setTextFormat(Qt::PlainText);

    auto *state = new QVBoxLayout;
    state->addWidget(m_stateLabel);
    state->addWidget(m_progressBar);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox, 1);
    layout->addLayout(state);

    connect(m_timer, &QTimer::timeout, this, &DeviceUpdateWidget::timerCheck);
    connect(m_checkBox, &QCheckBox::toggled, this, &DeviceUpdateWidget::toggle);
    connect(m_imageCheck, &BackgroundCheck::finished, this,
            [this](bool good, const QString &reason, bool canceled) {
                // A check canceled by abortUpdate reports nothing, so an aborted row neither fails
                // nor starts sending.
                if (!canceled)
                    imageChecked(good, reason);
            });
}

DeviceUpdateWidget::~DeviceUpdateWidget()
{
    // An upload under way goes with the row; it reports nothing more.
    if (m_ftp)
        m_ftp->disconnect(this);
}

QString DeviceUpdateWidget::deviceText(const UpdateInfo &info)
{
    const QString two = QStringLiteral("  ");
    // MURO and TILO show no voltage; other types show one decimal, so 12.04 reads "12.0V".
    const QString voltage = info.type == QLatin1String("MURO") || info.type == QLatin1String("TILO")
                                ? QString()
                                : two + QString::number(info.supplyVoltage, 'f', 1) + QLatin1Char('V');
    const QString light = info.type.contains(QLatin1String("PANOLA"))
                              ? two + QString::number(info.ambientLux, 'f', 0) + QStringLiteral("Lux")
                              : QString();
    const QString firmware = info.firmwareVer.isEmpty() ? QStringLiteral("--") : info.firmwareVer;
    // An IPv4-mapped address loses its "::ffff:" prefix and shows in dotted form alone.
    return info.type + two + info.serial + two + info.applicationVer + QLatin1Char('\n') + two
           + QStringLiteral("FW") + two + firmware + QStringLiteral("    OS") + two
           + leadingCharacters(info.systemVer, 8) + QLatin1Char('\n') + two + QStringLiteral("IP") + two
           + info.host.toString().remove(QStringLiteral("::ffff:")) + two + voltage + two + light;
}

void DeviceUpdateWidget::setDevice(const UpdateInfo &info)
{
    // A row bound to a serial ignores every other device. Only the first info sets the tick from
    // updateNeeded, so later refreshes keep the user's choice.
    if (!m_serial.isEmpty() && m_serial != info.serial)
        return;
    if (m_serial.isEmpty())
        m_checkBox->setChecked(info.updateNeeded);
    m_serial = info.serial;
    m_address = info.host;
    m_checkBox->setText(deviceText(info));
}

void DeviceUpdateWidget::setImage(QString path)
{
    m_image = path;
}

bool DeviceUpdateWidget::isChecked() const
{
    return m_checkBox->isChecked();
}

void DeviceUpdateWidget::showFailure(const QString &text)
{
    m_failure = text;
    m_stateLabel->setText(text);
}

void DeviceUpdateWidget::fail(const QString &text)
{
    showFailure(text);
    toIdle();
}

void DeviceUpdateWidget::startUpdate()
{
    // A new start ends what the last one left standing, ticked or not.
    if (!m_failure.isEmpty() && m_phase == Phase::Idle) {
        m_failure.clear();
        m_stateLabel->clear();
    }
    if (!m_checkBox->isChecked())
        return;
    if (m_phase != Phase::Idle) {
        // A second start would cut the running upload short.
        qDebug().noquote() << "DeviceUpdateWidget: the update of" << m_serial << "is already under way";
        return;
    }
    // Only a regular file that holds a whole archive is sent. The check reads
    // all of it, on a thread of its own, as the first step of the sending: a
    // broken archive ends the update of this device with "File not found.".
    const QFileInfo file(m_image);
    // The size must exceed minimumFirmwareArchiveSize and links are refused. This early failure
    // emits neither updateStarted nor updateComplete.
    if (file.isSymLink() || !file.isFile() || file.size() <= minimumFirmwareArchiveSize) {
        fail(QStringLiteral("File not found."));
        qDebug().noquote() << "DeviceUpdateWidget: no update archive for" << m_serial << "at" << m_image;
        return;
    }
    m_phase = Phase::Checking;
    m_stateLabel->setText(QStringLiteral("Sending..."));
    m_checkBox->setEnabled(false);
    const QString path = m_image;
    // The path is copied into the task so that a later setImage cannot change what the running
    // check reads.
    m_imageCheck->start([path](QString *reason, const std::atomic_bool &cancel) {
        return verifyFirmwareArchive(path, reason, &cancel);
    });
    emit updateStarted(m_serial);
}

void DeviceUpdateWidget::imageChecked(bool good, const QString &reason)
{
    // Results that arrive once the row has left Checking, for example after an abort, are dropped.
    if (m_phase != Phase::Checking)
        return;
    if (!good) {
        qWarning().noquote() << "DeviceUpdateWidget: the update archive for" << m_serial << "is not usable:" << reason;
        fail(QStringLiteral("File not found."));
        emit updateComplete(m_serial);
        return;
    }
    sendImage();
}

void DeviceUpdateWidget::sendImage()
{
    // Any earlier client is destroyed before a new one is made. The QPointer then reads null, so
    // the destructor and abortUpdate only touch a live client.
    delete m_ftp.data();
    m_ftp = new FtpClient(this);
    connect(m_ftp, &FtpClient::uploadOk, this, &DeviceUpdateWidget::ftpDone);
    connect(m_ftp, &FtpClient::uploadProgress, this, &DeviceUpdateWidget::updateDataTransferProgress);
    connect(m_ftp, &FtpClient::uploadFail, this, &DeviceUpdateWidget::uploadFailed);
    m_phase = Phase::Sending;
    m_ftp->setHost(m_address.toString());
    m_ftp->uploadFile(m_image, imageTarget);
}

void DeviceUpdateWidget::abortUpdate()
{
    if (m_ftp) {
        // Disconnecting before abort keeps anything the dying client emits away from uploadFailed,
        // so an abort never reports updateComplete.
        m_ftp->disconnect(this);
        m_ftp->abort();
        delete m_ftp.data();
        m_stateLabel->setText(QStringLiteral("Aborted."));
    } else if (m_phase == Phase::Checking) {
        m_stateLabel->setText(QStringLiteral("Aborted."));
    }
    // The check is canceled in every phase; its result is then marked canceled and ignored.
    m_imageCheck->cancel();
    m_timer->stop();
    toIdle();
}

void DeviceUpdateWidget::toIdle()
{
    m_phase = Phase::Idle;
    clearTransferProgress(m_progressBar);
    m_checkBox->setEnabled(true);
}

void DeviceUpdateWidget::updateDataTransferProgress(qint64 readBytes, qint64 totalBytes)
{
    showTransferProgress(m_progressBar, readBytes, totalBytes);
}

void DeviceUpdateWidget::ftpDone()
{
    m_phase = Phase::Counting;
    m_stateLabel->setText(QStringLiteral("Updating..."));
    // The bar switches from upload bytes to the range 0..60 ticks and restarts at 0.
    m_countdown = 0;
    m_timer->start();
    m_progressBar->setRange(0, countdownSeconds);
    m_progressBar->setValue(0);
}

void DeviceUpdateWidget::uploadFailed()
{
    // The reason is read before fail, and m_ftp may already be null.
    const QString reason = m_ftp ? m_ftp->errorText() : QString();
    qWarning().noquote() << "DeviceUpdateWidget: the upload to" << m_serial << "failed:" << reason;
    fail(QStringLiteral("Upload failed."));
    emit updateComplete(m_serial);
}

void DeviceUpdateWidget::timerCheck()
{
    ++m_countdown;
    m_progressBar->setValue(m_countdown);
    // The 60th tick ends the wait, so with 1000 ms ticks the row frees itself 60 s after the
    // upload succeeded.
    if (m_countdown > countdownSeconds - 1) {
        m_timer->stop();
        m_phase = Phase::Idle;
        m_checkBox->setEnabled(true);
        emit updateComplete(m_serial);
    }
}
