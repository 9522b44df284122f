#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

// The full-window page a program shows while it has no usable server: the
// logo, the program version, the connection state, a "Start Demo" button the
// owner shows on demand, and three warning pages. It decides nothing itself:
// the owner calls the slot that matches the connection state.
class StatusScreen : public QWidget
{
    Q_OBJECT
public:
    enum Page { ConnectionPage = 0, ProtocolWarningPage, MultipleServersPage, IncompatibleDevicePage };

    explicit StatusScreen(QWidget *parent = nullptr);

    // Makes the logo available as :/images/logo.png and :/icons/Veltora_logo.png
    // (the constructor does it too).
    static void initResources();

    // For the owner's checks and the tests.
    int currentPage() const;
    QWidget *page(int index) const;
    QString statusText() const;
    bool isDemoButtonShown() const;
    QPushButton *demoButton() const { return m_demoButton; }
    QPushButton *logoButton() const { return m_logoButton; }
    QWidget *bottomBar() const { return m_bottomBar; }
    QLabel *versionLabel() const { return m_versionLabel; }

signals:
    void startDemoMode();
    void closeApplication();

public slots:
    void displayDefault();
    void displayLocalNetworkWarning();
    void displayTimeoutWarning();
    void displayServerProtocolWarning();
    void displayIncompatibleDeviceWarning();
    void displayMultipleServersWarning();
    void showDemoButton(bool visible);
    // The connection page for the network state: without a local network
    // its warning; with one "Connecting..." while the owner still looks for
    // the server (or has it), else the warning that no server was found.
    void displayNetworkState(bool localNetwork, bool searching);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addWarningPage(const QString &text);
    void showPage(int page, const QString &statusText);

    QLabel *m_statusLabel;
    QPushButton *m_demoButton;
    QPushButton *m_logoButton;
    QStackedLayout *m_pages;
    QWidget *m_bottomBar;
    QLabel *m_versionLabel;
};
