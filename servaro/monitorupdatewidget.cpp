/*
 * Builds and drives one row of an update tab. The constructor lays out a tick box, a progress bar
 * and a state label at fixed positions and fills them from the ScreenDevice. updateCounter
 * refreshes the row only for heartbeats of its own address. updateMonitor starts a DeviceUpload on
 * a ticked row and emits updateStarted; ftpDone or abortUpdate end the run, and reportComplete
 * emits updateComplete once for it, guarded by m_counted. A store that broke or was aborted has
 * its partial image removed, with the tab as parent of that cleanup so it outlives the row.
 */
#include "monitorupdatewidget.h"

#include "deviceupload.h"
#include "qftp.h"
#include "transferprogress.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>

namespace {

// The first count characters, never half of a surrogate pair.
QString leadingCharacters(const QString &text, int count)
{
    // Keeps a high surrogate with its low half. For text of 10 UTF-16 units with a high surrogate
    // at index 7 and count 8, count becomes 9 so the pair stays whole. Text no longer than count
    // comes back whole.
    if (text.size() > count && text.at(count - 1).isHighSurrogate())
        ++count;
    return text.left(count);
}

// Starts from the widget's own font, so family and style stay and only the size changes, set in
// pixels.
QFont pixelFont(const QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

MonitorUpdateWidget::MonitorUpdateWidget(const ScreenDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_progressBar(new QProgressBar(this))
    , m_checkBox(new QCheckBox(this))
    , m_stateLabel(new QLabel(this))
    , m_tab(parent)
    , m_device(device)
{
    // The fixed geometries place the three children side by side within 690 pixels: tick box from
    // x 10, bar from 300, label from 580.
    setFixedSize(690, 37);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setText(QStringLiteral("---"));
    // New rows start ticked, so updateMonitor uploads to every row the user has not unticked.
    m_checkBox->setChecked(true);
    m_checkBox->setStyleSheet(QStringLiteral("QCheckBox { spacing: 12px; }"));
    m_checkBox->setFont(pixelFont(m_checkBox, 12));
    m_checkBox->setGeometry(10, 2, 290, 36);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(300, 4, 270, 32);
    m_progressBar->setValue(0);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_stateLabel->setText(QStringLiteral("---"));
    // Plain text keeps the two-line supply or state text from being read as rich text.
    m_stateLabel->setTextFormat(Qt::PlainText);
    m_stateLabel->setGeometry(580, 1, 100, 36);
    m_stateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stateLabel->setFont(pixelFont(m_stateLabel, 12));
    showDevice(device);
}

MonitorUpdateWidget::~MonitorUpdateWidget()
{
    // An upload under way goes with the row (its data connection is reset);
    // it reports nothing more.
    if (m_ftp)
        m_ftp->disconnect(this);
}

QString MonitorUpdateWidget::deviceText(const ScreenDevice &device)
{
    const QString first = device.serial + QLatin1Char(' ')
                          + (device.landscape ? QStringLiteral("(LS)") : QStringLiteral("(PO)"))
                          + QStringLiteral("  IP = ") + device.address.toString().remove(QStringLiteral("::ffff:"))
                          + QStringLiteral("  ") + (device.server ? QStringLiteral("[Server]") : QString());
    // The OS version is cut to 8 characters by leadingCharacters, without splitting a surrogate
    // pair.
    const QString second = QStringLiteral("APP ") + device.applicationVersion + QStringLiteral("  FW ")
                           + device.firmwareVersion + QStringLiteral("  OS ")
                           + leadingCharacters(device.systemVersion, 8);
    return first + QLatin1Char('\n') + second;
}

QString MonitorUpdateWidget::supplyText(const ScreenDevice &device)
{
    return QString::number(device.supplyVoltage, 'f', 1) + QStringLiteral(" V\n")
           + QString::number(device.ambientLight, 'f', 1) + QStringLiteral(" Lux");
}

void MonitorUpdateWidget::showDevice(const ScreenDevice &device)
{
    // A row that ran keeps the outcome of its run until the tab rebuilds it.
    if (device.type.contains(QLatin1String("PANOLA")) && !m_ran)
        m_stateLabel->setText(supplyText(device));
    // The device's texts are plain text: an ampersand is no mnemonic.
    m_checkBox->setText(deviceText(device).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void MonitorUpdateWidget::updateCounter(ScreenDevice dev)
{
    // Heartbeats for every display reach every row; only the row whose address matches takes the
    // new data.
    if (dev.address != m_device.address)
        return;
    m_device = dev;
    showDevice(dev);
}

void MonitorUpdateWidget::updateMonitor(QString filename)
{
    // Cleared on every row, ticked or not; an unticked row that has not run gets its supply text
    // back at the next heartbeat.
    m_stateLabel->clear();
    if (!m_checkBox->isChecked())
        return;
    // Set before the start can fail, so a failure text also stays over later heartbeats.
    m_ran = true;
    // A connection left from an earlier run is silenced before deletion so its done signal cannot
    // reach ftpDone.
    if (m_ftp) {
        m_ftp->disconnect(this);
        delete m_ftp.data();
    }
    clearTransferProgress(m_progressBar);
    m_progressBar->setFormat(QStringLiteral("%p%"));

    QString reason;
    m_ftp = DeviceUpload::start(m_device.address, filename, this, &reason);
    // A failed start emits neither signal, so the tab's count of running uploads does not change.
    if (!m_ftp)
        return showFailure(reason);
    connect(m_ftp, &Veltora::QFtp::done, this, &MonitorUpdateWidget::ftpDone);
    connect(m_ftp, &Veltora::QFtp::dataTransferProgress, this, &MonitorUpdateWidget::updateDataTransferProgress);
    m_stateLabel->setText(QStringLiteral("Downloading..."));
    // Pairs this updateStarted with exactly one updateComplete from reportComplete.
    m_counted = true;
    emit updateStarted();
}

void MonitorUpdateWidget::abortUpdate()
{
    if (!m_ftp)
        return;
    // Read before the connection is closed: only a counted run whose store had begun leaves a
    // partial image to remove.
    const bool broken = m_counted && DeviceUpload::storeBegan(m_ftp);
    // Disconnecting first keeps signals from clearing and closing the connection away from ftpDone
    // and the progress slot.
    m_ftp->disconnect(this);
    m_ftp->clearPendingCommands();
    m_ftp->close();
    delete m_ftp.data();
    m_stateLabel->setText(QStringLiteral("Aborted."));
    clearTransferProgress(m_progressBar);
    if (broken)
        removePartialImage();
    reportComplete();
}

void MonitorUpdateWidget::updateDataTransferProgress(qint64 readBytes, qint64 totalBytes)
{
    showTransferProgress(m_progressBar, readBytes, totalBytes);
}

void MonitorUpdateWidget::ftpDone(bool error)
{
    if (error) {
        const QString reason = DeviceUpload::failureReason(m_ftp);
        // A failure after the store began leaves part of the image on the device, so that part is
        // removed before the reason is shown.
        if (DeviceUpload::storeBegan(m_ftp))
            removePartialImage();
        showFailure(reason);
    } else {
        // A clean end shows Updating...; m_ran keeps showDevice from replacing it until the tab
        // rebuilds the row.
        m_stateLabel->setText(QStringLiteral("Updating..."));
    }
    reportComplete();
}

void MonitorUpdateWidget::showFailure(const QString &reason)
{
    qWarning().noquote() << "MonitorUpdateWidget: the update of" << m_device.serial << "at"
                         << m_device.address.toString() << "failed:" << reason;
    DeviceUpload::showFailure(m_stateLabel, m_progressBar, reason);
}

void MonitorUpdateWidget::removePartialImage()
{
    // The tab deletes its rows when the next list comes: the cleanup must
    // not go with this one.
    DeviceUpload::removePartialImage(m_device.address, m_tab ? m_tab.data() : static_cast<QObject *>(this));
}

void MonitorUpdateWidget::reportComplete()
{
    // A second end for the same run, or an end without a counted start, emits nothing, so the
    // tab's count stays exact.
    if (!m_counted)
        return;
    m_counted = false;
    emit updateComplete();
}
