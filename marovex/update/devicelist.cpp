/*
 * The device update page. Its rows are built from the UpdateChecker's list, one DeviceUpdateWidget
 * per device. The page's startUpdate and abortUpdate signals reach every row, and the rows report
 * back through updateStarted and updateComplete. m_running holds the serials being updated, or the
 * download marker while the download window is open. While it is non-empty, rebuilding, toggling
 * and starting are refused. m_runDevices and m_failures count one run for the status line.
 * GlobalState's update mode and update-starting flags are shared with other update pages through
 * holder sets, so that each flag is cleared only when no page still holds it.
 */
#include "devicelist.h"

#include "deviceupdatewidget.h"
#include "downloadwidget.h"
#include "globalstate.h"
#include "menumanager.h"
#include "serverinterface.h"
#include "serverports.h"
#include "updatechecker.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stands in m_running while the download window is open, so the page counts as running until that
// window is destroyed.
const QString downloadMarker = QStringLiteral("download");
const QString greyButtonStyle = QStringLiteral(
    "QPushButton { background:transparent; color:grey; border:1px solid rgba(127,127,127,140); font-size:18px; }");
// The pages that hold a state of GlobalState for their update: it is
// cleared once none does (a page that is deleted late must not clear it
// under a newer page's update).
struct StateHolders
{
    void (GlobalState::*set)(bool);
    const char *name;
    QSet<const DeviceList *> pages;
};
// Shared by every DeviceList, so two pages that overlap agree on one flag.
StateHolders updateModeHolders {&GlobalState::setUpdateMode, "UpdateMode", {}};
StateHolders updateStartHolders {&GlobalState::setUpdateStarting, "UpdateStarting", {}};

void holdState(StateHolders &holders, const DeviceList *page, bool hold)
{
    if (hold) {
        // Holding twice adds the page once, and the flag is set true every time.
        holders.pages.insert(page);
        (GlobalState::instance()->*holders.set)(true);
        return;
    }
    // Releasing a flag the page never held, or releasing it twice, does nothing. For example, if
    // pages A and B hold the flag, A's release keeps it on and B's release turns it off.
    if (!holders.pages.remove(page))
        return;
    if (holders.pages.isEmpty())
        (GlobalState::instance()->*holders.set)(false);
    else
        qDebug() << "DeviceList:" << holders.name << "stays on for another update page";
}

} // namespace

DeviceList::DeviceList(UpdateChecker *checker, QWidget *parent)
    : DeviceList(checker, Options(), parent)
{
}

DeviceList::DeviceList(UpdateChecker *checker, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_checker(checker)
    , m_options(options)
    , m_statusLabel(new QLabel(this))
    , m_scrollArea(new QScrollArea(this))
    , m_startButton(new QPushButton(QStringLiteral("&Start Update"), this))
    , m_abortButton(new QPushButton(QStringLiteral("&Abort Update"), this))
    , m_releaseNotesButton(new QPushButton(QStringLiteral("Release Notes"), this))
    , m_supportButton(new QPushButton(QStringLiteral("Q9 Support"), this))
    , m_rowLayout(new QVBoxLayout)
{
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_abortButton->setObjectName(QStringLiteral("abortButton"));
    m_releaseNotesButton->setObjectName(QStringLiteral("releaseNotesButton"));
    m_supportButton->setObjectName(QStringLiteral("supportButton"));

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("rows"));
    rows->setLayout(m_rowLayout);
    m_rowLayout->setContentsMargins(4, 4, 4, 4);
    m_rowLayout->setSpacing(9);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    m_scrollArea->setMaximumWidth(750);
    m_scrollArea->setWidget(rows);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 60, 10, 10);
    layout->addWidget(m_scrollArea);

    QFont statusFont = m_statusLabel->font();
    statusFont.setPixelSize(20);
    m_statusLabel->setFont(statusFont);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setText(QStringLiteral("Scanning network for devices..."));
    m_startButton->hide();
    m_abortButton->hide();
    for (QPushButton *button : {m_releaseNotesButton, m_supportButton}) {
        button->setFlat(true);
        button->setStyleSheet(greyButtonStyle);
    }

    connect(m_startButton, &QPushButton::clicked, this, &DeviceList::startClicked);
    // Every row aborts before the page resets.
    connect(m_abortButton, &QPushButton::clicked, this, &DeviceList::abortUpdate);
    connect(m_abortButton, &QPushButton::clicked, this, &DeviceList::abortClicked);
    connect(m_releaseNotesButton, &QPushButton::clicked, this, &DeviceList::showReleaseNotes);
    connect(m_supportButton, &QPushButton::clicked, this, &DeviceList::openWebinterface);
    if (m_checker) {
        connect(m_checker, &UpdateChecker::listChanged, this, &DeviceList::newDevices);
        connect(m_checker, &UpdateChecker::listUpdated, this, &DeviceList::refreshDevices);
        connect(m_checker, &UpdateChecker::stateChanged, this, &DeviceList::resultChanged);
    }
    // The rows and the status line are filled once here, then again on each signal from the
    // checker.
    newDevices();
    resultChanged();
}

DeviceList::~DeviceList()
{
    // The download window reports its end to the page: not to one that is
    // going.
    if (m_download) {
        m_download->disconnect(this);
        delete m_download.data();
    }
    // These releases affect GlobalState only if this page still holds the flags.
    holdUpdateMode(false);
    holdUpdateStart(false);
}

void DeviceList::holdUpdateMode(bool hold)
{
    holdState(updateModeHolders, this, hold);
}

void DeviceList::holdUpdateStart(bool hold)
{
    holdState(updateStartHolders, this, hold);
}

void DeviceList::registerPage(const Options &options)
{
    // The options are captured by value. Each build of the page takes the menu manager's current
    // checker.
    MenuManager::instance()->registerPage(QStringLiteral("update"), [options](QWidget *pageStack) -> QWidget * {
        return new DeviceList(MenuManager::instance()->updateChecker(), options, pageStack);
    });
}

DownloadWidget *DeviceList::downloadWindow() const
{
    return m_download.data();
}

QList<DeviceUpdateWidget *> DeviceList::rows() const
{
    QList<DeviceUpdateWidget *> result;
    // Layout items without a DeviceUpdateWidget, such as the closing stretch, are skipped.
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        if (auto *row = qobject_cast<DeviceUpdateWidget *>(m_rowLayout->itemAt(i)->widget()))
            result << row;
    }
    return result;
}

// The buttons share one column at the right edge. Width 800 gives x 600, right edge 749 and a
// status label ending at 619. Any width above 989 pins them at 790 to 939, with the label ending
// at 809.
void DeviceList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    int x = w - 200;
    int r = w - 51;
    int l = w - 181;
    if (x > 789) {
        x = 790;
        r = 939;
        l = 809;
    }
    const QRect button(QPoint(x, 28), QPoint(r, 67));
    m_startButton->setGeometry(button);
    m_abortButton->setGeometry(button);
    m_statusLabel->setGeometry(QRect(QPoint(20, 18), QPoint(l, 47)));
    m_releaseNotesButton->setGeometry(QRect(QPoint(x, 88), QPoint(r, 127)));
    m_supportButton->setGeometry(QRect(QPoint(x, 148), QPoint(r, 187)));
}

void DeviceList::newDevices()
{
    // Rows that are updating are never torn down while a run is on.
    if (!m_running.isEmpty())
        return;
    // Every item is removed, the stretch included. An item without a widget deletes a null
    // pointer, which does nothing.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_checker)
        return;
    const QDir folder = firmwareFolder();
    const QList<UpdateInfo> devices = m_checker->updateInfo();
    for (const UpdateInfo &info : devices) {
        const QString name = m_checker->imageFileName(info.type);
        auto *row = new DeviceUpdateWidget(m_options.tickMs, m_scrollArea->widget());
        row->setObjectName(QStringLiteral("deviceRow_") + info.serial);
        row->setDevice(info);
        // When the checker names no file for the type, the row is given the folder itself.
        row->setImage(name.isEmpty() ? folder.absolutePath() : folder.absoluteFilePath(name));
        // Failures of the last run reappear on the rebuilt rows.
        if (m_failures.contains(info.serial))
            row->showFailure(m_failures.value(info.serial));
        m_rowLayout->addWidget(row);
        qDebug() << info.type << "update:" << name;
        connect(this, &DeviceList::startUpdate, row, &DeviceUpdateWidget::startUpdate);
        connect(this, &DeviceList::abortUpdate, row, &DeviceUpdateWidget::abortUpdate);
        connect(row, &DeviceUpdateWidget::toggle, this, &DeviceList::toggleDevice);
        connect(row, &DeviceUpdateWidget::updateStarted, this, &DeviceList::updateStarted);
        connect(row, &DeviceUpdateWidget::updateComplete, this, &DeviceList::updateComplete);
    }
    // The stretch keeps the rows packed at the top of the scroll area.
    m_rowLayout->addStretch();
}

void DeviceList::refreshDevices()
{
    if (!m_checker)
        return;
    const QList<UpdateInfo> devices = m_checker->updateInfo();
    for (DeviceUpdateWidget *row : rows()) {
        // Rows that are not checked keep what they show.
        if (!row->isChecked())
            continue;
        for (const UpdateInfo &info : devices)
            row->setDevice(info);
    }
}

void DeviceList::resultChanged()
{
    const UpdateChecker::UpdateState state = m_checker ? m_checker->state() : UpdateChecker::NoDevicesFound;
    qDebug() << "checking state changed:"
             << QMetaEnum::fromType<UpdateChecker::UpdateState>().valueToKey(int(state));
    switch (state) {
    case UpdateChecker::UpdatesRequired:
        m_startButton->show();
        m_statusLabel->setText(QStringLiteral("Veltora devices ready for updates:"));
        break;
    case UpdateChecker::SystemUpToDate:
        m_startButton->hide();
        m_statusLabel->setText(QStringLiteral("All detected Veltora devices are up-to-date."));
        break;
    case UpdateChecker::NoDevicesFound:
        m_startButton->hide();
        m_statusLabel->setText(QStringLiteral("No Veltora products found."));
        break;
    case UpdateChecker::CheckRunning:
        // While the checker is running, the button and the text stay as they are.
        break;
    }
    // Once the run is over its failures stand in the status line.
    if (m_running.isEmpty() && !m_failures.isEmpty())
        m_statusLabel->setText(failureText());
}

QString DeviceList::failureText() const
{
    const int total = m_runDevices.size();
    // For example, one failure among three devices reads "Update failed for 1 of 3 devices."; a
    // total of one says "device".
    return QStringLiteral("Update failed for %1 of %2 %3.")
        .arg(m_failures.size())
        .arg(total)
        .arg(total == 1 ? QStringLiteral("device") : QStringLiteral("devices"));
}

void DeviceList::beginRun()
{
    // Counts and failures cover only the run that starts now.
    m_runDevices.clear();
    m_failures.clear();
}

void DeviceList::noteDevice(const QString &serial, const QString &failure)
{
    // A serial is counted once, however often it is noted. A later non-empty failure replaces the
    // earlier one.
    if (!m_runDevices.contains(serial))
        m_runDevices.append(serial);
    if (!failure.isEmpty())
        m_failures.insert(serial, failure);
}

void DeviceList::toggleDevice()
{
    // While devices update the rows are frozen: a tick starts nothing then.
    if (!m_running.isEmpty())
        return;
    for (DeviceUpdateWidget *row : rows()) {
        if (row->isChecked()) {
            m_startButton->show();
            // The failure text of the last run is not overwritten.
            if (m_failures.isEmpty())
                m_statusLabel->setText(QStringLiteral("Selected devices will be updated:"));
            return;
        }
    }
    // With no row checked, the state from the checker decides the button and the text again.
    resultChanged();
}

void DeviceList::startClicked()
{
    // The hidden button means that no update is offered, as after a retry on the checker's signal.
    if (m_startButton->isHidden()) {
        // During the checker's first check the start waits for its end, once.
        if (m_checker && m_checker->running() && !m_deferredStart) {
            // The connection is dropped before the retry and cleared, so the retry may defer once
            // more if the checker is still running. The update-start flag is released after the
            // retry, and that release does nothing if the retry has already released it.
            m_deferredStart = connect(m_checker, &UpdateChecker::runningChanged, this, [this] {
                disconnect(m_deferredStart);
                m_deferredStart = {};
                startClicked();
                holdUpdateStart(false);
            });
            holdUpdateStart(true);
        }
        return;
    }
    if (!m_running.isEmpty()) {
        qDebug() << "DeviceList: start ignored, already running:" << m_running;
        return;
    }
    const QDir folder = firmwareFolder();
    // Without a checker nothing counts as missing, and the start goes ahead.
    const QStringList missing = m_checker ? m_checker->missingFiles(folder, false) : QStringList();
    qDebug() << "Update folder:" << folder.absolutePath();
    if (missing.isEmpty()) {
        beginRun();
        emit startUpdate();
        // A row whose archive is missing or short refuses at once and takes
        // no part in the run; its failure counts all the same.
        for (DeviceUpdateWidget *row : rows()) {
            if (!row->failure().isEmpty())
                noteDevice(row->serial(), row->failure());
        }
        // Nothing started: the status line tells this run's outcome, not the
        // last one's.
        if (m_running.isEmpty())
            resultChanged();
        return;
    }
    // The update-start flag is held while the box is open. The scope guard releases it on every
    // return below.
    holdUpdateStart(true);
    const auto asked = qScopeGuard([this] { holdUpdateStart(false); });
    const MenuManager::ModalGuard guard(this);
    const auto answer = QMessageBox::warning(
        this, QStringLiteral("Device update"),
        QStringLiteral("No Veltora update files installed yet.\nDo you want to download them now?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Closed for another box meanwhile: a Yes downloads nothing, and is told.
    if (guard.closedUnder(answer == QMessageBox::Yes, QStringLiteral("download of the update files")))
        return;
    // The answer stands for the program's own download offer: no second
    // question after it, whatever the download does.
    emit GlobalState::instance()->updateDownloadAnswered();
    // No leaves the page as it is. Only Yes opens the download window.
    if (answer == QMessageBox::Yes)
        startDownload();
}

void DeviceList::updateStarted(QString serial)
{
    m_startButton->hide();
    m_abortButton->show();
    m_running.append(serial);
    // Counted with no failure, so the device enters the run's total.
    noteDevice(serial);
    qDebug() << "Updates started:" << m_running;
    holdUpdateMode(true);
}

void DeviceList::updateComplete(QString serial)
{
    for (const DeviceUpdateWidget *row : rows()) {
        // The row's failure is recorded before its serial leaves m_running.
        if (row->serial() == serial && !row->failure().isEmpty())
            noteDevice(serial, row->failure());
    }
    m_running.removeAll(serial);
    qDebug() << "Updates remaining:" << m_running;
    if (!m_running.isEmpty())
        return;
    m_abortButton->hide();
    resultChanged();
    holdUpdateMode(false);
    // The rebuild waits for the event loop. Rebuilding now would delete the row whose
    // updateComplete is still being delivered. Both timers are bound to the page and are dropped
    // with it.
    QTimer::singleShot(0, this, &DeviceList::newDevices);
    QTimer::singleShot(m_options.closeDelayMs, this, &DeviceList::closeApplication);
}

void DeviceList::abortClicked()
{
    qDebug() << "Updates finished or aborted.";
    // The running list is emptied at once, whatever the rows still do. The same slot runs when the
    // download window is destroyed.
    m_running.clear();
    m_statusLabel->show();
    // This undoes the hiding done by startDownload.
    m_scrollArea->show();
    m_abortButton->hide();
    resultChanged();
    holdUpdateMode(false);
    // Deferred for the same reason as in updateComplete.
    QTimer::singleShot(0, this, &DeviceList::newDevices);
}

void DeviceList::startDownload()
{
    if (!m_running.isEmpty()) {
        qDebug() << "DeviceList: download not started, already running:" << m_running;
        return;
    }
    // Failures of an earlier run are dropped, so a later status line does not count them.
    beginRun();
    auto *download = new DownloadWidget(m_checker, this);
    // m_download is a QPointer, so it empties itself once the window closes and deletes itself.
    m_download = download;
    download->setAttribute(Qt::WA_DeleteOnClose);
    download->setGeometry(rect());
    download->setAutoFillBackground(true);
    download->setBackgroundRole(QPalette::Window);
    download->show();
    // Destroying the window, by closing it or through the page's destructor, restores the page
    // through abortClicked. The destructor disconnects the window first.
    connect(download, &QObject::destroyed, this, &DeviceList::abortClicked);
    m_running.append(downloadMarker);
    m_statusLabel->hide();
    m_scrollArea->hide();
    m_startButton->hide();
    holdUpdateMode(true);
}

void DeviceList::showReleaseNotes()
{
    const QUrl url = releaseNotesUrl();
    // No address is set: only a warning is logged, nothing opens.
    if (!url.isValid()) {
        qWarning() << "DeviceList: no release notes address is set";
        return;
    }
    QDesktopServices::openUrl(url);
}

void DeviceList::openWebinterface()
{
    const QHostAddress server = ServerInterface::serverAddress();
    if (server.isNull()) {
        qWarning() << "DeviceList: no server address for the web interface";
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // An IPv4-mapped IPv6 address, "::ffff:" followed by a dotted address, becomes the plain
    // dotted form.
    url.setHost(server.toString().remove(QStringLiteral("::ffff:")));
    // The port is written only when it differs from the default, so the usual case gives a URL
    // without a port.
    if (const quint16 port = ServerPorts::httpPort(); port != ServerPorts::defaultHttpPort)
        url.setPort(port);
    url.setPath(QStringLiteral("/"));
    QDesktopServices::openUrl(url);
}
