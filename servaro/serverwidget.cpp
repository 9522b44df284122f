/*
 * Drives the server settings page: backup, restore and factory reset of the server the heartbeat
 * client reports. Each is started by a button and kept exclusive by m_busy, which holds all three
 * buttons off until endBackup or endRestore. A backup removes any old archive on the server by
 * FTP, sends the backup datagram, then has SettingsArchiveDownload fetch the archive into the
 * chosen file. A restore checks the chosen file as whole gzip on a worker thread, asks for
 * confirmation, uploads it to the archive path and sends the restore datagram. Every datagram goes
 * to the service port and is sent twice, repeatMs apart.
 */
#include "serverwidget.h"

#include "ui_servercontrol.h"

#include "backgroundcheck.h"
#include "firmwarearchive.h"
#include "ftpclient.h"
#include "qftp.h"
#include "serverports.h"
#include "settingsarchivedownload.h"
#include "udphbclient.h"
#include "updatesettings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>

namespace {

// The one server path both directions use: backups download this file and restores upload to it.
const QString archivePath = QStringLiteral("/media/veltora-server-settings.tar.gz");
// QSettings group and key under which the file dialogs' state is kept between runs.
const QString dialogGroup = QStringLiteral("Dialogs");
const QString dialogKey = QStringLiteral("settings");
const QString nameFilter = QStringLiteral("Veltora Settings Backup (*.tar.gz)");
const QString downloadFailedTitle = QStringLiteral("Backup download failed!");
const QString noAccessText = QStringLiteral("Can not access backup on server.\nTry again when a server is available.");
const QString uploadFailedTitle = QStringLiteral("Settings upload failed!");
const QString uploadFailedText = QStringLiteral("Can not upload to system.\nTry again when server is available.");

} // namespace

ServerWidget::ServerWidget(QWidget *parent, udpHBClient *client)
    : ServerWidget(parent, client, Options())
{
}

ServerWidget::ServerWidget(QWidget *parent, udpHBClient *client, const Options &options)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_ServerControl>())
    , m_options(options)
    , m_socket(nullptr)
    , m_hbClient(client)
    , m_ftp(new FtpClient(this))
    , m_archive(new SettingsArchiveDownload(this))
    , m_check(new BackgroundCheck(this))
{
    m_ui->setupUi(this);
    // The buttons stay off until updateGUI finds a server address.
    setButtonsEnabled(false);
    // The connection is kept so startBackup can detach list updates and endBackup restore them.
    m_listUpdated = connect(client, &udpHBClient::listUpdated, this, &ServerWidget::updateGUI);
    connect(client, &udpHBClient::q9BeaconReceived, this, &ServerWidget::updateGUI);

    // Only a whole archive is the backup: one still being written, or cut
    // short, is not ready yet.
    m_ftp->setStallTimeout(m_options.stallMs);
    m_archive->setClient(m_ftp);
    m_archive->setAttempts(m_options.attempts);
    m_archive->setAttemptDelay(m_options.attemptDelayMs);
    connect(m_archive, &SettingsArchiveDownload::finished, this, &ServerWidget::downloadFinished);
    // Both upload outcomes go to uploadFinished, which tells them apart by errorCode.
    connect(m_ftp, &FtpClient::uploadOk, this, &ServerWidget::uploadFinished);
    connect(m_ftp, &FtpClient::uploadFail, this, &ServerWidget::uploadFinished);
    // Backups default to the documents folder when it exists, else the home folder, with a
    // trailing slash for the dialog.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_backupFolder = (!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath())
                     + QLatin1Char('/');

    m_socket = new QUdpSocket(this);
    connect(m_ui->backupButton, &QPushButton::clicked, this, &ServerWidget::startBackup);
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &ServerWidget::startRestore);
    connect(m_ui->factoryButton, &QPushButton::clicked, this, &ServerWidget::startFactoryReset);
    // A finished check, unless canceled, goes on to restoreChecked with the name kept in
    // m_restoreName.
    connect(m_check, &BackgroundCheck::finished, this, [this](bool whole, const QString &reason, bool canceled) {
        if (!canceled)
            restoreChecked(m_restoreName, whole, reason);
    });
    // First fill from what the client has already heard.
    updateGUI();
}

ServerWidget::~ServerWidget()
{
    // A backup under way leaves no part file behind: the client removes it.
    m_archive->disconnect(this);
    // The download is silenced and deleted before the client it uses, so nothing either emits
    // while going reaches this page.
    delete m_archive;
    m_ftp->disconnect(this);
    delete m_ftp;
    delete m_check; // waits for a running check
}

QByteArray ServerWidget::factoryResetDatagram(const QString &name)
{
    // Byte 15, the name's Latin-1 bytes, then zeros up to 17 bytes: name "Q9-01" gives 1 + 5 = 6
    // bytes and 11 zeros. A longer name is not cut.
    QByteArray datagram(1, char(15));
    datagram += name.toLatin1();
    if (datagram.size() < 17)
        datagram.append(QByteArray(17 - datagram.size(), '\0'));
    return datagram;
}

void ServerWidget::setButtonsEnabled(bool enabled)
{
    m_ui->backupButton->setEnabled(enabled);
    m_ui->restoreButton->setEnabled(enabled);
    m_ui->factoryButton->setEnabled(enabled);
}

void ServerWidget::updateGUI()
{
    // The name comes only from a present Q9 device; otherwise it stays empty and the label says no
    // server is configured.
    m_serverName.clear();
    const Q9Device &q9 = m_hbClient->q9Device();
    if (q9.present)
        m_serverName = q9.serial;
    m_address = m_hbClient->serverAddress();
    m_ui->label_CurrentServer->setText(m_serverName.isEmpty()
                                          ? QStringLiteral("No server configured.")
                                          : QStringLiteral("Current server:  ") + m_serverName);
    // Only switches the buttons on; switching them off is left to setBusy.
    if (m_busy || m_address.isNull())
        return;
    setButtonsEnabled(true);
}

QString ServerWidget::serverText() const
{
    // Falls back to the address text when no Q9 name is known.
    return m_serverName.isEmpty() ? m_address.toString() : m_serverName;
}

void ServerWidget::showBox(int icon, const QString &title, const QString &text)
{
    // icon takes a QMessageBox::Icon value; plain text keeps file names and server names literal.
    QMessageBox box(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ServerWidget::restoreDialogState(QFileDialog *dialog) const
{
    QSettings settings;
    settings.beginGroup(dialogGroup);
    // A state that fails to restore, or a directory that is empty, "." or missing, is replaced by
    // the backup folder.
    const bool restored = dialog->restoreState(settings.value(dialogKey).toByteArray());
    const QDir folder = dialog->directory();
    if (!restored || folder.path().isEmpty() || folder.path() == QLatin1String(".") || !folder.exists())
        dialog->setDirectory(m_backupFolder);
}

void ServerWidget::storeDialogState(const QFileDialog *dialog) const
{
    QSettings settings;
    settings.beginGroup(dialogGroup);
    // Called only after an accepted dialog, so canceling leaves the last saved folder.
    settings.setValue(dialogKey, dialog->saveState());
}

void ServerWidget::sendDatagram(const QByteArray &datagram, const QHostAddress &to)
{
    // A null target sends nothing.
    if (to.isNull())
        return;
    m_socket->writeDatagram(datagram, to, m_options.servicePort);
}

void ServerWidget::startFactoryReset()
{
    if (m_address.isNull())
        return;
    // The reset names the server it is for; only the Q9 device reports that
    // name, so it goes to the Q9 device that gave it.
    const QString name = m_serverName;
    // The target is the Q9 device's own address, not m_address, and only while that device is
    // present.
    const QHostAddress target = m_hbClient->q9Device().present ? m_hbClient->q9Device().address : QHostAddress();
    if (name.isEmpty() || target.isNull()) {
        qDebug() << "ServerWidget: no factory reset without the name of a Q9 device";
        showBox(QMessageBox::Warning, QStringLiteral("Factory Reset"),
                QStringLiteral("No Q9 device is heard, so the name of the server is not known.\n"
                               "The factory reset needs it: nothing was sent."));
        return;
    }
    // No is the default button, so Enter alone does not reset.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Factory Reset"),
                    QStringLiteral("Warning: All settings will be deleted from the server %1.\nDo you want to continue?")
                        .arg(name),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    // Kept so the repeat repeatMs later sends the same reset to the same device even if updateGUI
    // changes m_serverName meanwhile.
    m_resetName = name;
    m_resetAddress = target;
    sendFactoryReset();
    QTimer::singleShot(m_options.repeatMs, this, &ServerWidget::sendFactoryReset);
}

void ServerWidget::sendFactoryReset()
{
    // Nothing is sent before a confirmed reset.
    if (m_resetName.isEmpty())
        return;
    sendDatagram(factoryResetDatagram(m_resetName), m_resetAddress);
}

void ServerWidget::sendBackup()
{
    sendDatagram(QByteArray(1, char(7)), m_address);
}

void ServerWidget::sendRestore()
{
    sendDatagram(QByteArray(1, char(8)), m_address);
}

void ServerWidget::setBusy()
{
    // updateGUI will not enable the buttons again until endBackup or endRestore clears m_busy.
    m_busy = true;
    setButtonsEnabled(false);
}

void ServerWidget::startBackup()
{
    if (m_address.isNull() || m_busy)
        return;
    // Local time in ISO form with colons turned into dashes, so the proposal is a usable file
    // name.
    const QString proposal = QStringLiteral("veltora-settings-backup-")
                             + QDateTime::currentDateTime().toString(Qt::ISODate).replace(QLatin1Char(':'),
                                                                                          QLatin1Char('-'));
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("backupDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    // Appends tar.gz when the typed name lacks it.
    dialog.setDefaultSuffix(QStringLiteral("tar.gz"));
    restoreDialogState(&dialog);
    dialog.selectFile(proposal);
    // Canceling leaves m_busy unset and the page as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    storeDialogState(&dialog);
    m_chosenName = dialog.selectedFiles().constFirst();
    qDebug().noquote() << "ServerWidget: backup into" << m_chosenName;

    setBusy();
    // List updates are detached for the backup; Q9 beacons still call updateGUI, which only
    // refreshes labels while busy.
    disconnect(m_listUpdated);
    // The chain goes on through requestBackup, downloadFile and downloadFinished; every end passes
    // endBackup.
    removeStaleArchive();
}

void ServerWidget::removeStaleArchive()
{
    // An archive of an earlier backup or restore must not pass for this
    // one: it goes first (a missing one, 550, is fine).
    delete m_remover.data();
    // A fresh connection each time, with the stall timeout as its limit.
    m_remover = new Veltora::QFtp(this);
    m_remover->setTimeout(m_options.stallMs);
    // Commands are queued now and run in order once connected: login, remove, close; done reports
    // the whole queue.
    m_remover->connectToHost(m_address.toString(), ServerPorts::ftpPort());
    m_remover->login(QStringLiteral("ftp"), UpdateSettings::ftpPassword());
    m_remover->remove(archivePath);
    m_remover->close();
    connect(m_remover, &Veltora::QFtp::done, this, [this](bool error) {
        Veltora::QFtp *remover = m_remover;
        // Cleared before deleteLater so a new backup cannot delete it twice; deleteLater keeps the
        // object usable for lastReplyCode and errorString below.
        m_remover = nullptr;
        remover->deleteLater();
        // Reply 550 means no archive was there, which counts as removed.
        if (error && remover->lastReplyCode() != 550) {
            qWarning().noquote() << "ServerWidget: the earlier archive cannot be removed:" << remover->errorString();
            showBox(QMessageBox::Critical, downloadFailedTitle, noAccessText);
            return endBackup();
        }
        requestBackup();
    });
}

void ServerWidget::requestBackup()
{
    sendBackup();
    QTimer::singleShot(m_options.repeatMs, this, &ServerWidget::sendBackup);
    // The download starts attemptDelayMs after the first request, leaving the server time to write
    // the archive.
    QTimer::singleShot(m_options.attemptDelayMs, this, [this] { downloadFile(m_chosenName); });
}

void ServerWidget::downloadFile(QString fileName)
{
    m_ftp->setHost(m_address.toString());
    // A refused start leaves no download to finish, so the backup ends here.
    if (!m_archive->start(archivePath, fileName)) {
        showBox(QMessageBox::Critical, downloadFailedTitle, noAccessText);
        endBackup();
    }
}

void ServerWidget::downloadFinished()
{
    qDebug() << "download finished";
    // Each listed result shows its own box; every path then ends the backup.
    switch (m_archive->result()) {
    case SettingsArchiveDownload::Saved:
        showBox(QMessageBox::Information, QStringLiteral("Backup download complete!"),
                QStringLiteral("Settings backup complete."));
        break;
    case SettingsArchiveDownload::NotReady:
        showBox(QMessageBox::Warning, downloadFailedTitle,
                QStringLiteral("Veltora server was not able to backup your settings."));
        break;
    case SettingsArchiveDownload::FileFailed:
        // The local file could not be written or take the chosen name.
        showBox(QMessageBox::Critical, QStringLiteral("Unable to create backup!"),
                FtpClient::partFileName(m_chosenName) + QLatin1Char('\n') + m_archive->errorText());
        break;
    case SettingsArchiveDownload::NoAccess:
        showBox(QMessageBox::Critical, downloadFailedTitle, noAccessText);
        break;
    }
    endBackup();
}

void ServerWidget::endBackup()
{
    m_chosenName.clear();
    m_busy = false;
    // Reconnects list updates only when startBackup had detached them, so a second call adds no
    // duplicate connection.
    if (!m_listUpdated)
        m_listUpdated = connect(m_hbClient, &udpHBClient::listUpdated, this, &ServerWidget::updateGUI);
    updateGUI();
}

void ServerWidget::startRestore()
{
    if (m_address.isNull() || m_busy)
        return;
    QFileDialog dialog(this, QStringLiteral("Choose file to Restore"));
    dialog.setObjectName(QStringLiteral("restoreDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    restoreDialogState(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    storeDialogState(&dialog);
    const QString fileName = dialog.selectedFiles().constFirst();
    // Only a whole gzip file can be a settings archive; the check reads it
    // all, on a thread of its own.
    setBusy();
    // The name waits here for the check's finished handler.
    m_restoreName = fileName;
    m_check->start([fileName](QString *reason, const std::atomic_bool &cancel) {
        return verifyGzipFile(fileName, 0, reason, &cancel);
    });
}

void ServerWidget::restoreChecked(QString fileName, bool whole, const QString &reason)
{
    m_restoreName.clear();
    if (!whole) {
        qWarning().noquote() << "ServerWidget: not restored:" << fileName << "is no settings backup:" << reason;
        showBox(QMessageBox::Warning, QStringLiteral("Restore Settings"),
                QStringLiteral("This is not a settings backup (a whole gzip file):\n%1").arg(fileName));
        return endRestore();
    }
    // A No, or an address lost during the check, ends the restore without an upload.
    if (!askToRestore(fileName) || m_address.isNull())
        return endRestore();
    uploadFile(fileName);
}

bool ServerWidget::askToRestore(const QString &fileName)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Restore Settings"),
                    QStringLiteral("All settings of the server %1 will be replaced by those of\n%2.\nDo you want to "
                                   "continue?")
                        .arg(serverText(), fileName),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ServerWidget::uploadFile(QString fileName)
{
    m_ftp->setHost(m_address.toString());
    // The outcome arrives by uploadOk or uploadFail in uploadFinished.
    m_ftp->uploadFile(fileName, archivePath);
}

void ServerWidget::uploadFinished()
{
    if (m_ftp->errorCode() != QNetworkReply::NoError) {
        qDebug().noquote() << "upload error:" << m_ftp->errorText();
        showBox(QMessageBox::Critical, uploadFailedTitle, uploadFailedText);
        return endRestore();
    }
    // The restore datagram goes only after a whole upload, twice like the others.
    sendRestore();
    QTimer::singleShot(m_options.repeatMs, this, &ServerWidget::sendRestore);
    // The box blocks until dismissed, but the event loop it runs still fires the repeat timer.
    showBox(QMessageBox::Information, QStringLiteral("Backup upload complete!"), QStringLiteral("Settings upload complete."));
    endRestore();
}

void ServerWidget::endRestore()
{
    // Unlike endBackup, no list connection is restored: a restore never detaches it.
    m_busy = false;
    updateGUI();
}
