/*
 * Builds the main window around one heartbeat client that requests periodically and is shared by
 * the status line and every tab. The status line, the tab area and the logo strip are stacked
 * vertically. The Q9 and server tabs start disabled; enableTabs turns them on when a Q9 beacon
 * arrives and the client reports a Q9. An incompatible device disables the whole tab area, and
 * nothing here enables it again.
 */
#include "mainwindow.h"

#include "connectionstate.h"
#include "monitorupdate.h"
#include "q9widget.h"
#include "servaroresources.h"
#include "serverwidget.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Values are tab indices and follow the order of the addTab calls below, so a new tab must keep
// both in step.
enum Tab { ScreenTab, Panola2Tab, MuroTab, Q9Tab, ServerTab };

} // namespace

Mainwindow::Mainwindow()
    : Mainwindow(udpHBClient::Settings())
{
}

Mainwindow::Mainwindow(const udpHBClient::Settings &settings)
    : QWidget(nullptr)
    , m_hbClient(nullptr)
    , m_tabs(new QTabWidget(this))
    , m_logoButton(new QPushButton(this))
{
    initServaroResources();
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - v") + QApplication::applicationVersion());
    setMinimumSize(770, 500);
    resize(900, 640);

    // Created before the status line and tabs, which all receive this one client.
    m_hbClient = new udpHBClient(udpHBClient::RequestPeriodically, settings, this);
    connect(m_hbClient, &udpHBClient::incompatibleDevice, this, &Mainwindow::disableTabs);
    connect(m_hbClient, &udpHBClient::q9BeaconReceived, this, &Mainwindow::enableTabs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(1);
    auto *status = new connectionState(m_hbClient, this);
    status->setObjectName(QStringLiteral("connectionState"));
    layout->addWidget(status);
    layout->addWidget(m_tabs);
    layout->addWidget(m_logoButton);

    m_tabs->setObjectName(QStringLiteral("tabs"));
    // The three display tabs differ only in the type string that selects which screens they list.
    m_tabs->addTab(new MonitorUpdate(m_hbClient, QStringLiteral("PANOLA"), this), QStringLiteral("Screen Updates"));
    m_tabs->addTab(new MonitorUpdate(m_hbClient, QStringLiteral("PANOLA2"), this), QStringLiteral("Panola2 Updates"));
    m_tabs->addTab(new MonitorUpdate(m_hbClient, QStringLiteral("MURO"), this), QStringLiteral("Muro Updates"));
    m_tabs->addTab(new Q9Widget(this, m_hbClient), QStringLiteral("Q9 Setup and Update"));
    m_tabs->addTab(new ServerWidget(this, m_hbClient), QStringLiteral("Q9 Configuration"));
    m_tabs->setTabEnabled(Q9Tab, false);
    m_tabs->setTabEnabled(ServerTab, false);

    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    m_logoButton->setText(QString());
    m_logoButton->setStyleSheet(
        QStringLiteral("QPushButton { border:none; outline:none; background-color:black; }"));
    m_logoButton->setIcon(QIcon(QStringLiteral(":/icons/logo")));
}

void Mainwindow::disableTabs()
{
    m_tabs->setEnabled(false);
}

void Mainwindow::enableTabs()
{
    // A beacon while hasQ9() is false leaves the tabs as they are; nothing here disables them
    // again.
    if (!m_hbClient->hasQ9())
        return;
    m_tabs->setTabEnabled(Q9Tab, true);
    m_tabs->setTabEnabled(ServerTab, true);
}

void Mainwindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The logo scales with the window width at a fixed height of 70 pixels.
    m_logoButton->setIconSize(QSize(width(), 70));
}
