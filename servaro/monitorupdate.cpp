/*
 * Drives one display update tab: the heartbeat client's screens of one type become
 * MonitorUpdateWidget rows, and one chosen archive is offered to them all. Start opens a file
 * dialog; an accepted file must carry the type's name, is then verified on a BackgroundCheck, and
 * if good is broadcast to the rows through updateMon. Rows report updateStarted and
 * updateComplete, which m_running counts. While the count is above zero or a check runs, Start is
 * ignored, and while uploads run the rows are frozen by dropping the listUpdated connection.
 * backToListing restores the listing and the Start button.
 */
#include "monitorupdate.h"

#include "backgroundcheck.h"
#include "firmwarearchive.h"
#include "monitorupdatewidget.h"
#include "udphbclient.h"
#include "updatechecker.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

MonitorUpdate::MonitorUpdate(udpHBClient *client, const QString &kind, QWidget *parent)
    : QWidget(parent)
    , m_hbClient(client)
    , m_kind(kind)
    , m_statusLabel(new QLabel(this))
    , m_scrollArea(new QScrollArea(this))
    , m_startButton(new QPushButton(QStringLiteral("&Start Update"), this))
    , m_abortButton(new QPushButton(QStringLiteral("&Abort Update"), this))
    , m_check(new BackgroundCheck(this))
{
    // Has no parent until setWidget hands it to the scroll area, which then owns it.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("devlist"));
    m_rowLayout = new QVBoxLayout(rows);
    m_rowLayout->setContentsMargins(4, 4, 4, 4);
    m_rowLayout->setSpacing(9);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setStyleSheet(QStringLiteral(
        "QScrollArea { background-color: transparent; } QWidget#devlist { background-color: transparent; }"));
    m_scrollArea->setMaximumWidth(730);
    m_scrollArea->setWidget(rows);
    auto *layout = new QVBoxLayout(this);
    // The top margin of 60 leaves room for the status label, which is placed by absolute geometry
    // at y 18 to 48.
    layout->setContentsMargins(10, 60, 10, 10);
    layout->addWidget(m_scrollArea);

    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setGeometry(20, 18, 400, 30);
    QFont statusFont = m_statusLabel->font();
    statusFont.setPointSize(14);
    m_statusLabel->setFont(statusFont);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_abortButton->setObjectName(QStringLiteral("abortButton"));
    // Start and Abort share one place; only one of them is shown at a time.
    m_startButton->setGeometry(720, 26, 150, 40);
    m_abortButton->setGeometry(720, 26, 150, 40);
    m_startButton->hide();
    m_abortButton->hide();

    connect(m_startButton, &QPushButton::clicked, this, &MonitorUpdate::startClicked);
    connect(m_abortButton, &QPushButton::clicked, this, &MonitorUpdate::abortMon);
    connect(m_check, &BackgroundCheck::finished, this, [this](bool good, const QString &reason, bool canceled) {
        // A canceled check reports nothing; the result belongs to m_checkedFile, which was set
        // when the check was started.
        if (!canceled)
            fileChecked(m_checkedFile, good, reason);
    });
    listen(true);
    newMonitors();
}

MonitorUpdate::~MonitorUpdate() = default;

bool MonitorUpdate::isChecking() const
{
    return m_check->isRunning();
}

void MonitorUpdate::listen(bool on)
{
    // The stored connection keeps repeated listen(true) calls from adding a second connection.
    if (on && !m_listUpdated)
        m_listUpdated = connect(m_hbClient, &udpHBClient::listUpdated, this, &MonitorUpdate::newMonitors);
    else if (!on && m_listUpdated)
        disconnect(m_listUpdated);
}

void MonitorUpdate::newMonitors()
{
    // Removes every old row and the trailing stretch; the stretch has no widget, and deleting a
    // null pointer does nothing.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int rows = 0;
    const QList<ScreenDevice> screens = m_hbClient->screenList();
    for (const ScreenDevice &screen : screens) {
        // Exact match: the PANOLA tab skips PANOLA2 screens.
        if (screen.type != m_kind)
            continue;
        auto *row = new MonitorUpdateWidget(screen, this);
        row->setObjectName(QStringLiteral("monitorRow_") + screen.address.toString());
        m_rowLayout->addWidget(row);
        connect(this, &MonitorUpdate::updateMon, row, &MonitorUpdateWidget::updateMonitor);
        connect(this, &MonitorUpdate::abortMon, row, &MonitorUpdateWidget::abortUpdate);
        connect(row, &MonitorUpdateWidget::updateStarted, this, &MonitorUpdate::updateStarted);
        connect(row, &MonitorUpdateWidget::updateComplete, this, &MonitorUpdate::updateComplete);
        connect(m_hbClient, &udpHBClient::screenUpdated, row, &MonitorUpdateWidget::updateCounter);
        ++rows;
    }
    m_rowLayout->addStretch();
    if (rows == 0) {
        m_startButton->hide();
        // For MURO this reads "No muro devices available for update."
        m_statusLabel->setText(QStringLiteral("No ") + m_kind.toLower()
                               + QStringLiteral(" devices available for update."));
    } else {
        m_startButton->show();
        m_statusLabel->setText(QStringLiteral("Select device for software update:"));
    }
}

void MonitorUpdate::startClicked()
{
    if (m_running > 0 || isChecking())
        return;
    // For PANOLA2 the filter matches *panola2-update*.tar.gz.
    const QString filter = QStringLiteral("Veltora Instrument Update (*") + m_kind.toLower()
                           + QStringLiteral("-update*.tar.gz)");
    // Replaces any dialog left from an earlier click; deleting a null pointer does nothing.
    delete m_fileDialog.data();
    m_fileDialog = new QFileDialog(this, QStringLiteral("Open Update File"), firmwareFolder().absolutePath(), filter);
    m_fileDialog->setObjectName(QStringLiteral("fileDialog"));
    m_fileDialog->setFileMode(QFileDialog::ExistingFile);
    m_fileDialog->setOption(QFileDialog::HideNameFilterDetails);
    connect(m_fileDialog, &QFileDialog::accepted, this, &MonitorUpdate::fileSelected);
    m_fileDialog->show();
}

void MonitorUpdate::fileSelected()
{
    if (!m_fileDialog)
        return;
    const QString file = m_fileDialog->selectedFiles().value(0);
    qDebug().noquote() << "Chosen screen update file:" << file;
    // The dialog is not modal, so the running state is checked again when a file is accepted.
    if (m_running > 0 || isChecking()) {
        qDebug().noquote() << "MonitorUpdate: an update or a check runs already; the file is not taken";
        return;
    }
    // The archive's own name must be one of this type's, and it must hold
    // one whole gzip stream: read on a thread of its own.
    const QFileInfo info(file);
    // For PANOLA, a name containing panola-update passes while one with panola2-update does not,
    // since the type must be followed directly by "-update".
    if (!info.exists() || !info.fileName().contains(m_kind.toLower() + QStringLiteral("-update"))) {
        qDebug().noquote() << "MonitorUpdate: not a" << m_kind.toLower() << "update archive:" << file;
        return refuseFile();
    }
    m_checkedFile = file;
    // Stays disabled until fileChecked re-enables it, whatever the result.
    m_startButton->setEnabled(false);
    m_check->start([file](QString *reason, const std::atomic_bool &cancel) {
        return verifyFirmwareArchive(file, reason, &cancel);
    });
}

void MonitorUpdate::fileChecked(const QString &file, bool good, const QString &reason)
{
    m_startButton->setEnabled(true);
    if (!good) {
        qWarning().noquote() << "MonitorUpdate: the update archive" << file << "is not usable:" << reason;
        return refuseFile();
    }
    // The rows stay as they are while the uploads run.
    listen(false);
    m_startButton->hide();
    m_abortButton->show();
    // The check below counts only the starts that rows report with updateStarted while this signal
    // is delivered.
    emit updateMon(file);
    if (m_running == 0) {
        qDebug().noquote() << "MonitorUpdate: no" << m_kind << "update started (no row ticked or none could read"
                           << file << ")";
        // No row started, so the list is live again at once.
        backToListing();
    }
}

void MonitorUpdate::refuseFile()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Firmware Update"), QStringLiteral("This is not a valid file."),
                    QMessageBox::Cancel, this);
    box.exec();
}

void MonitorUpdate::updateStarted()
{
    ++m_running;
    qDebug() << "Updates started:" << m_running;
}

void MonitorUpdate::updateComplete()
{
    --m_running;
    qDebug() << "Updates remaining:" << m_running;
    if (m_running == 0)
        backToListing();
}

void MonitorUpdate::backToListing()
{
    // Rows are not rebuilt here; device list changes made during the run show at the next
    // listUpdated.
    listen(true);
    m_abortButton->hide();
    m_startButton->show();
}
