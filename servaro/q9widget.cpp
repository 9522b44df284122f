/*
 * Drives the Q9 page. updateGUI copies the heartbeat client's Q9 device into the labels and port
 * combo boxes, and a user's choice in a box sends a two-byte mode datagram to the device's service
 * port. An update runs startClicked, fileSelected, the BackgroundCheck of the archive on a worker
 * thread, updateQ9 and ftpDone in that order. m_uploading and the running check together make
 * isBusy, which disables the update button and refuses new starts. After a successful send,
 * Updating... stays at least resultMs and is cleared by the first later beacon with the device
 * present; a failure text stays.
 */
#include "q9widget.h"

#include "ui_q9control.h"

#include "backgroundcheck.h"
#include "deviceupload.h"
#include "firmwarearchive.h"
#include "qftp.h"
#include "serverports.h"
#include "transferprogress.h"
#include "udphbclient.h"
#include "updatechecker.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUdpSocket>
#include <QUrl>

namespace {

// The first byte of a port mode datagram, one per port; the second byte is the mode from port1Mode
// or port2Mode.
constexpr int Port1Command = 48;
constexpr int Port2Command = 49;

QString shownAddress(const QHostAddress &address)
{
    return address.toString().remove(QStringLiteral("::ffff:"));
}

} // namespace

// Delegates with default Options: service port 4021 and 4000 ms for the result.
Q9Widget::Q9Widget(QWidget *parent, udpHBClient *client)
    : Q9Widget(parent, client, Options())
{
}

Q9Widget::Q9Widget(QWidget *parent, udpHBClient *client, const Options &options)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_Q9Control>())
    , m_options(options)
    , m_socket(new QUdpSocket(this))
    , m_hbClient(client)
    , m_check(new BackgroundCheck(this))
{
    m_ui->setupUi(this);
    // The port boxes stay disabled until a beacon reports the device present.
    m_ui->comboBox_port1->setEnabled(false);
    m_ui->comboBox_port2->setEnabled(false);
    m_ui->resultLabel->clear();
    m_ui->progressBar->setTextVisible(false);
    connect(client, &udpHBClient::q9BeaconReceived, this, &Q9Widget::updateGUI);
    connect(m_ui->comboBox_port1, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode1);
    connect(m_ui->comboBox_port2, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode2);
    connect(m_ui->UpdateFirmware, &QPushButton::pressed, this, &Q9Widget::startClicked);
    connect(m_ui->webButton, &QPushButton::pressed, this, &Q9Widget::openWebinterface);
    // The check's verdict: a canceled check does nothing, a bad archive is logged, the button
    // updated and the file refused, a good one is sent. On the good path updateQ9 updates the
    // button itself.
    connect(m_check, &BackgroundCheck::finished, this, [this](bool good, const QString &reason, bool canceled) {
        if (canceled)
            return;
        if (!good) {
            qWarning().noquote() << "Q9Widget: the update archive" << m_checkedFile << "is not usable:" << reason;
            updateButton();
            return refuseFile();
        }
        updateQ9(m_checkedFile);
    });
}

Q9Widget::~Q9Widget()
{
    // Silences a live upload so its later signals cannot call into a destroyed page.
    if (m_ftp)
        m_ftp->disconnect(this);
}

bool Q9Widget::isBusy() const
{
    return m_uploading || m_check->isRunning();
}

void Q9Widget::updateButton()
{
    m_ui->UpdateFirmware->setEnabled(!isBusy());
}

int Q9Widget::port1Mode(const QString &text)
{
    // Maps combo text to the mode the datagram carries; any other text, an empty box included,
    // gives 0.
    if (text == QLatin1String("NMEA0183-HS"))
        return 6;
    if (text == QLatin1String("Nexus FDX"))
        return 5;
    if (text == QLatin1String("Seatalk"))
        return 4;
    return 0;
}

int Q9Widget::port2Mode(const QString &text)
{
    // Unknown or empty text gives 0, as for port 1.
    if (text == QLatin1String("NMEA0183-HS"))
        return 2;
    if (text == QLatin1String("B&G Fastnet"))
        return 1;
    return 0;
}

void Q9Widget::setMode1()
{
    const int mode = port1Mode(m_ui->comboBox_port1->currentText());
    qDebug() << "Setting Q9 Port1 mode to" << mode;
    // sendMode drops the datagram while no device address is known.
    sendMode(Port1Command, mode);
}

void Q9Widget::setMode2()
{
    const int mode = port2Mode(m_ui->comboBox_port2->currentText());
    qDebug() << "Setting Q9 Port2 mode to" << mode;
    sendMode(Port2Command, mode);
}

void Q9Widget::sendMode(int command, int mode)
{
    if (m_address.isNull()) {
        qDebug() << "Q9Widget: no Q9 device known, the port mode is not sent";
        return;
    }
    // Two bytes, command then mode: port 2 set to B&G Fastnet sends [49, 1].
    QByteArray datagram;
    datagram.append(char(command));
    datagram.append(char(mode));
    m_socket->writeDatagram(datagram, m_address, m_options.servicePort);
}

void Q9Widget::updateGUI()
{
    // The address is taken on every beacon, so the mode datagrams and the web page use the latest
    // one reported.
    const Q9Device device = m_hbClient->q9Device();
    m_address = device.address;
    m_ui->comboBox_port1->setEnabled(device.present);
    m_ui->comboBox_port2->setEnabled(device.present);
    if (device.present) {
        // Clears the result once resultMs has passed since a successful send; this runs only while
        // the device is present.
        if (m_resultTimer.isValid() && m_resultTimer.elapsed() > m_options.resultMs) {
            m_ui->resultLabel->clear();
            m_ui->progressBar->setTextVisible(false);
            m_resultTimer.invalidate();
        }
        m_ui->label_serial->setText(
            QStringLiteral("%1   (%2)").arg(device.serial, udpHBClient::q9ModelName(device.modelCode)));
        m_ui->label_version->setText(
            QStringLiteral("%1   (FW %2)").arg(device.applicationVersion, device.firmwareVersion));
        m_ui->label_model->setText(shownAddress(device.address));
    } else {
        m_ui->label_serial->setText(QStringLiteral("no device found"));
        m_ui->label_version->clear();
        m_ui->label_model->clear();
    }

    // Only a choice by the user sends a datagram.
    disconnect(m_ui->comboBox_port1, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode1);
    // Device mode to box index: 0→0, 6→1, 4→2, 5→3, and -1 clears the selection. port1Mode maps
    // the item text back, so this table and the box's item order have to agree.
    switch (device.port1Mode) {
    case 0:
        m_ui->comboBox_port1->setCurrentIndex(0);
        break;
    case 6:
        m_ui->comboBox_port1->setCurrentIndex(1);
        break;
    case 4:
        m_ui->comboBox_port1->setCurrentIndex(2);
        break;
    case 5:
        m_ui->comboBox_port1->setCurrentIndex(3);
        break;
    case -1:
        m_ui->comboBox_port1->setCurrentIndex(-1);
        break;
    default:
        break; // unknown: the box stays as it is
    }
    connect(m_ui->comboBox_port1, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode1);

    disconnect(m_ui->comboBox_port2, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode2);
    // Port 2 modes 0 to 2 are the box indexes themselves; any other value clears the selection.
    m_ui->comboBox_port2->setCurrentIndex(device.port2Mode >= 0 && device.port2Mode <= 2 ? device.port2Mode : -1);
    connect(m_ui->comboBox_port2, qOverload<int>(&QComboBox::currentIndexChanged), this, &Q9Widget::setMode2);
}

void Q9Widget::openWebinterface()
{
    // No device heard yet: nothing to open.
    if (m_address.isNull())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(shownAddress(m_address));
    const quint16 port = ServerPorts::httpPort();
    if (port != ServerPorts::defaultHttpPort)
        url.setPort(port);
    url.setPath(QStringLiteral("/"));
    QDesktopServices::openUrl(url);
}

void Q9Widget::startClicked()
{
    if (m_address.isNull())
        return;
    if (isBusy()) {
        // A new upload would cut the running one off mid-store.
        qDebug() << "Q9Widget: an update of the Q9 device runs; the press is ignored";
        return;
    }
    // A dialog still open from an earlier press is deleted, so only one dialog is connected to
    // fileSelected.
    delete m_fileDialog.data();
    m_fileDialog = new QFileDialog(this, QStringLiteral("Open Update File"), firmwareFolder().absolutePath(),
                                   QStringLiteral("Veltora Q9 Update (*q9-update*.tar.gz)"));
    m_fileDialog->setObjectName(QStringLiteral("fileDialog"));
    m_fileDialog->setFileMode(QFileDialog::ExistingFile);
    m_fileDialog->setOption(QFileDialog::HideNameFilterDetails);
    connect(m_fileDialog, &QFileDialog::accepted, this, &Q9Widget::fileSelected);
    // Shown, not executed: the dialog is non-modal and fileSelected runs on accepted.
    m_fileDialog->show();
}

void Q9Widget::fileSelected()
{
    // Guards against the dialog having been deleted since it was accepted.
    if (!m_fileDialog)
        return;
    // value(0) gives an empty string when nothing was selected, and the existence test below
    // refuses it.
    const QString file = m_fileDialog->selectedFiles().value(0);
    qDebug().noquote() << "Chosen Q9 update file:" << file;
    // Tested again because the dialog is non-modal and a check or upload may have begun since the
    // press.
    if (isBusy()) {
        qDebug() << "Q9Widget: an update of the Q9 device runs; the file is not taken";
        return;
    }
    // The archive's own name must be a Q9 update's, and it must hold one
    // whole gzip stream: read on a thread of its own.
    const QFileInfo info(file);
    if (!info.exists() || !info.fileName().contains(QLatin1String("q9-update")))
        return refuseFile();
    // Carries the name to the finished handler, which sends it when the check is good.
    m_checkedFile = file;
    // The lambda holds its own copy of the name; cancel lets the check stop reading early.
    m_check->start([file](QString *reason, const std::atomic_bool &cancel) {
        return verifyFirmwareArchive(file, reason, &cancel);
    });
    // The running check makes isBusy true, which disables the button.
    updateButton();
}

void Q9Widget::refuseFile()
{
    // A modal warning with only a Cancel button; returns once it is dismissed.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Firmware Update"), QStringLiteral("This is not a valid file."),
                    QMessageBox::Cancel, this);
    box.exec();
}

void Q9Widget::updateQ9(QString filename)
{
    m_ui->resultLabel->clear();
    // Covers direct calls of this public slot, which bypass the isBusy tests of the button path.
    if (m_uploading) {
        qDebug() << "Q9Widget: an update of the Q9 device runs; the archive is not sent";
        return;
    }
    // An earlier, finished connection is silenced and deleted before the new one.
    if (m_ftp) {
        m_ftp->disconnect(this);
        delete m_ftp.data();
    }
    // Invalidated so updateGUI cannot clear the new Downloading... text.
    m_resultTimer.invalidate();
    clearTransferProgress(m_ui->progressBar);
    m_ui->progressBar->setFormat(QStringLiteral("%p%"));
    m_ui->resultLabel->setText(QStringLiteral("Downloading..."));

    // The device's address now, not the page's copy.
    m_uploadHost = m_hbClient->q9Device().address;
    // A null address ends as a failure on the page; showFailure updates the button.
    if (m_uploadHost.isNull())
        return showFailure(QStringLiteral("no Q9 device is heard"));
    QString reason;
    m_ftp = DeviceUpload::start(m_uploadHost, filename, this, &reason);
    if (!m_ftp)
        return showFailure(reason);
    connect(m_ftp, &Veltora::QFtp::done, this, &Q9Widget::ftpDone);
    connect(m_ftp, &Veltora::QFtp::dataTransferProgress, this, &Q9Widget::updateDataTransferProgress);
    // Set only after a successful start, so a failed start never leaves the page busy.
    m_uploading = true;
    updateButton();
    qDebug() << "Updates started";
}

void Q9Widget::updateDataTransferProgress(qint64 readBytes, qint64 totalBytes)
{
    showTransferProgress(m_ui->progressBar, readBytes, totalBytes);
}

void Q9Widget::ftpDone(bool error)
{
    // Cleared first on both paths, so isBusy is false before the failure or result shows.
    m_uploading = false;
    if (error) {
        // Removal goes to m_uploadHost, the host that took the store, even if the heartbeat
        // address has changed since.
        if (DeviceUpload::storeBegan(m_ftp))
            DeviceUpload::removePartialImage(m_uploadHost, this);
        // showFailure updates the button, so this path needs no call of its own.
        return showFailure(DeviceUpload::failureReason(m_ftp));
    }
    m_ui->resultLabel->setText(QStringLiteral("Updating..."));
    m_ui->progressBar->setTextVisible(false);
    // Starts the minimum display time that updateGUI measures.
    m_resultTimer.start();
    updateButton();
    qDebug() << "Updates send";
}

void Q9Widget::showFailure(const QString &reason)
{
    qWarning().noquote() << "Q9Widget: the update of the Q9 device failed:" << reason;
    DeviceUpload::showFailure(m_ui->resultLabel, m_ui->progressBar, reason);
    updateButton();
}
