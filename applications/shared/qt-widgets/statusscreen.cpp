/*
 * Builds a stack of full-window pages: index 0 is the connection page and 1 to 3 are the warning
 * message boxes, with a bottom bar placed over them by hand. The public slots pick a page, and for
 * the connection page its rich text, through showPage, which also raises the bar again. Closing
 * any warning box emits closeApplication; pressing the demo button emits startDemoMode.
 */
#include "statusscreen.h"

#include "overlaydialogbox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <mutex>

void StatusScreen::initResources()
{
    static std::once_flag once;
    // The artwork resource is registered only when the build defines
    // VELTORA_HAS_QTWIDGETS_ARTWORK, and call_once keeps repeated constructions from registering
    // it twice.
    std::call_once(once, [] {
#ifdef VELTORA_HAS_QTWIDGETS_ARTWORK
        Q_INIT_RESOURCE(qtwidgets_artwork);
#endif
    });
}

namespace {

// It ends with a newline, so it differs from the label's initial text, which displayDefault
// replaces at the end of the constructor.
const QString connectingText = QStringLiteral("Connecting...\n");

QFont pixelFont(const QFont &base, int pixelSize)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

// The labels and buttons start without a parent and become children when added to layouts. The
// bottom bar is a direct child outside m_pages, so the stack never sizes it.
StatusScreen::StatusScreen(QWidget *parent)
    : QWidget(parent)
    , m_statusLabel(new QLabel(QStringLiteral("Connecting...")))
    , m_demoButton(new QPushButton(QStringLiteral("Start Demo")))
    , m_logoButton(new QPushButton)
    , m_pages(new QStackedLayout(this))
    , m_bottomBar(new QWidget(this))
    , m_versionLabel(new QLabel(QStringLiteral("v") + QCoreApplication::applicationVersion()))
{
    initResources();

    m_pages->setAlignment(Qt::AlignCenter);
    m_pages->setContentsMargins(0, 0, 0, 0);
    // The black background and white text cascade to every child, including the warning boxes.
    setStyleSheet(QStringLiteral("QWidget { background-color: black; color: white; }"));

    // The bottom bar lies over every page: version on the left, demo button
    // on the right.
    auto *barLayout = new QHBoxLayout(m_bottomBar);
    barLayout->setContentsMargins(15, 15, 15, 15);
    barLayout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_versionLabel->setFont(pixelFont(m_versionLabel->font(), 17));
    m_versionLabel->setAlignment(Qt::AlignBottom);
    barLayout->addWidget(m_versionLabel);
    barLayout->addStretch(1);
    barLayout->addWidget(m_demoButton);
    m_bottomBar->show();

    // It stays hidden until the owner calls showDemoButton(true).
    m_demoButton->hide();
    m_demoButton->setFixedSize(200, 50);
    m_demoButton->setStyleSheet(QStringLiteral("QWidget { border-style: none; border-radius: 11px; "
                                               "background: darkgrey; font: 25px; color: white; }"));
    connect(m_demoButton, &QPushButton::pressed, this, &StatusScreen::startDemoMode);

    auto *connectionPage = new QWidget;
    auto *pageLayout = new QVBoxLayout(connectionPage);
    pageLayout->setAlignment(Qt::AlignCenter);
    pageLayout->setSpacing(40);
    pageLayout->setContentsMargins(0, 0, 0, 80);
    m_logoButton->setIcon(QIcon(QStringLiteral(":/images/logo.png")));
    m_logoButton->setStyleSheet(
        QStringLiteral("QPushButton { border:none; outline:none; background-color:transparent; }"));
    m_statusLabel->setFont(pixelFont(m_statusLabel->font(), 28));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::RichText);
    pageLayout->addStretch();
    pageLayout->addWidget(m_logoButton);
    pageLayout->addWidget(m_statusLabel);
    pageLayout->addStretch();
    // Pages are added in the order of Page, which showPage relies on: the connection page first,
    // then protocol, multiple servers and incompatible device.
    m_pages->addWidget(connectionPage);

    addWarningPage(QStringLiteral("<span style=\"color:#f66\">") + QCoreApplication::applicationName()
                   + QStringLiteral(" is not compatible with<br />the detected Veltora server.</span>"
                                    "<br /><br />Please update your software."));
    addWarningPage(QStringLiteral("<span style=\"color:#f66\">Multiple servers detected.</span><br /><br />"
                                  "Run Servaro<br />to select one server."));
    addWarningPage(QStringLiteral("<span style=\"color:#f66\">Incompatible Veltora device found.</span>"
                                  "<br /><br />Remove old hardware<br />from the network and restart."));

    displayDefault();
}

void StatusScreen::addWarningPage(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Close);
    auto *overlay = new OverlayDialogBox(box, this);
    // The box's finished signal also closes the overlay, so Close hides the page and asks the
    // owner to close the program.
    connect(overlay, &OverlayDialogBox::finished, this, &StatusScreen::closeApplication);
    m_pages->addWidget(overlay);
}

int StatusScreen::currentPage() const
{
    return m_pages->currentIndex();
}

QWidget *StatusScreen::page(int index) const
{
    return m_pages->widget(index);
}

QString StatusScreen::statusText() const
{
    return m_statusLabel->text();
}

bool StatusScreen::isDemoButtonShown() const
{
    // isHidden reads the button's own flag, so the result holds even while the status screen
    // itself is not on screen.
    return !m_demoButton->isHidden();
}

void StatusScreen::showPage(int page, const QString &statusText)
{
    // A null text keeps the label as it was, so a warning page leaves the connection page's last
    // text in place for when that page returns.
    if (!statusText.isNull())
        m_statusLabel->setText(statusText);
    m_pages->setCurrentIndex(page);
    // The bar stays above whichever page is current.
    m_bottomBar->raise();
}

void StatusScreen::displayDefault()
{
    showPage(ConnectionPage, connectingText);
}

void StatusScreen::displayLocalNetworkWarning()
{
    showPage(ConnectionPage,
             QStringLiteral("<span style=\"color:#f66\">No local network available.</span><br /><br />"
                            "Connect via Wifi or Ethernet to <br />find your Veltora system."));
}

void StatusScreen::displayTimeoutWarning()
{
    showPage(ConnectionPage,
             QStringLiteral("Connecting...<br /><br /><span style=\"color:#f66\">No Veltora "
                            "server found.</span><br />Check the network you are in."));
}

void StatusScreen::displayServerProtocolWarning()
{
    showPage(ProtocolWarningPage, QString());
}

void StatusScreen::displayMultipleServersWarning()
{
    showPage(MultipleServersPage, QString());
}

void StatusScreen::displayIncompatibleDeviceWarning()
{
    showPage(IncompatibleDevicePage, QString());
}

void StatusScreen::displayNetworkState(bool localNetwork, bool searching)
{
    // A missing network is checked first: (false, true) still shows the network warning.
    if (!localNetwork)
        displayLocalNetworkWarning();
    else if (searching)
        displayDefault();
    else
        displayTimeoutWarning();
}

void StatusScreen::showDemoButton(bool visible)
{
    m_demoButton->setVisible(visible);
}

void StatusScreen::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // The icon and the bar follow the window: at 800 x 480 the icon may be up to 560 x 144, and
    // the bar spans y 400 to 480.
    m_logoButton->setIconSize(QSize(int(w * 0.7), int(h * 0.3)));
    m_bottomBar->setGeometry(0, h - 80, w, 80);
    // Pages added after the bar would otherwise lie above it.
    m_bottomBar->raise();
    QWidget::resizeEvent(event);
}
