/*
 * Keeps a status label and a borderless icon button in step through setStatus. changeConStat
 * derives the message from the heartbeat client's Q9 flag, screen list, multiple-server flag and
 * server address. It runs on each Q9 beacon, on each list update, and once 6000 ms after
 * construction. showIncompatible sets a flag that makes every later changeConStat return at once,
 * so its warning stays.
 */
#include "connectionstate.h"

#include "servaroresources.h"
#include "udphbclient.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const QString okIcon = QStringLiteral(":/icons/ok");
const QString warningIcon = QStringLiteral(":/icons/warning");
const QString errorIcon = QStringLiteral(":/icons/error");

} // namespace

connectionState::connectionState(udpHBClient *client, QWidget *parent)
    : QWidget(parent)
    , m_hbClient(client)
    , m_statusLabel(new QLabel(this))
    , m_iconButton(new QPushButton(this))
{
    initServaroResources();
    setFixedHeight(50);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    QFont font = m_statusLabel->font();
    font.setPixelSize(16);
    m_statusLabel->setFont(font);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    m_iconButton->setStyleSheet(QStringLiteral("QPushButton{border:none}"));
    m_iconButton->setIconSize(QSize(26, 26));
    setStatus(QStringLiteral("Not connected"), errorIcon);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_iconButton);
    layout->addWidget(m_statusLabel);
    layout->addSpacing(40);
    layout->addStretch();

    connect(client, &udpHBClient::q9BeaconReceived, this, &connectionState::changeConStat);
    connect(client, &udpHBClient::listUpdated, this, &connectionState::changeConStat);
    connect(client, &udpHBClient::incompatibleDevice, this, &connectionState::showIncompatible);
    // Looked at without any news after 6000 ms.
    QTimer::singleShot(6000, this, &connectionState::changeConStat);
}

QString connectionState::text() const
{
    return m_statusLabel->text();
}

void connectionState::changeConStat()
{
    if (m_incompatible)
        return;
    // The order matters: with screens present, multiple servers warn before the address is looked
    // at, so a known address still warns then. Q9 absent, screens present, one server and a null
    // address give "Connection ok, but no Q9 found".
    const bool q9 = m_hbClient->hasQ9();
    const bool displays = !m_hbClient->screenList().isEmpty();
    const QString ok = QStringLiteral("Connection ok");
    if (q9 && !displays)
        setStatus(QStringLiteral("Q9 connection ok, no screens connected"), okIcon);
    else if (!q9 && !displays)
        setStatus(QStringLiteral("Connection problem, check your network settings"), errorIcon);
    else if (m_hbClient->hasMultipleServers())
        setStatus(ok + QStringLiteral(", but multiple servers configured"), warningIcon);
    else if (!m_hbClient->serverAddress().isNull())
        setStatus(ok, okIcon);
    else
        setStatus(ok + QStringLiteral(", but no Q9 found"), warningIcon);
}

void connectionState::showIncompatible()
{
    m_incompatible = true;
    setStatus(QStringLiteral("Found Gen1 devices, contact support for suitable software"), warningIcon);
}

void connectionState::setStatus(const QString &text, const QString &icon)
{
    m_statusLabel->setText(text);
    // m_iconName starts empty, so the first call always sets an icon; later calls with the same
    // name replace only the text.
    if (icon != m_iconName) {
        m_iconName = icon;
        m_iconButton->setIcon(QIcon(icon));
    }
}
