#pragma once

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class DeviceUpdateWidget;
class DownloadWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class UpdateChecker;

// What tests shorten: the page's timers.
struct DeviceListOptions
{
    int tickMs = 1000; // one step of a row's 60-step countdown
    int closeDelayMs = 2000; // closeApplication after the last completion
};

// Marovex's page "update": every device the update checker knows, one row
// each, the choice of devices to update, the firmware download when
// archives are missing, and the uploads with each device's countdown.
// While devices update or archives are fetched it holds GlobalState's
// UpdateMode, so that the window stays on the page while devices restart;
// while a start waits or asks, UpdateStarting.
class DeviceList : public QWidget
{
    Q_OBJECT
public:
    using Options = DeviceListOptions;

    DeviceList(UpdateChecker *checker, QWidget *parent = nullptr);
    DeviceList(UpdateChecker *checker, const Options &options, QWidget *parent = nullptr);
    ~DeviceList() override;

    // Fills the menu manager's row "update" with this page on the menu
    // manager's update checker.
    static void registerPage(const Options &options = Options());

    QStringList running() const { return m_running; }
    QList<DeviceUpdateWidget *> rows() const;
    DownloadWidget *downloadWindow() const;

signals:
    void startUpdate();
    void abortUpdate();
    void closeApplication();

public slots:
    void startClicked();
    void abortClicked();
    void startDownload();
    void showReleaseNotes();
    void openWebinterface();
    void toggleDevice();
    void newDevices();
    void refreshDevices();
    void resultChanged();
    void updateComplete(QString serial);
    void updateStarted(QString serial);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A new run (an update or a download) forgets what the last one failed.
    void beginRun();
    // Notes a device of the run, and its failure when it has one.
    void noteDevice(const QString &serial, const QString &failure = QString());
    QString failureText() const;
    // Holds GlobalState's UpdateMode for this page's update or download, or
    // lets it go; it is cleared when no page holds it.
    void holdUpdateMode(bool hold);
    // The same with UpdateStarting, while a start waits for the first device
    // check or asks whether to download.
    void holdUpdateStart(bool hold);

    UpdateChecker *m_checker;
    Options m_options;
    QLabel *m_statusLabel;
    QScrollArea *m_scrollArea;
    QPushButton *m_startButton;
    QPushButton *m_abortButton;
    QPushButton *m_releaseNotesButton;
    QPushButton *m_supportButton;
    QVBoxLayout *m_rowLayout;
    QStringList m_running;
    // The devices of the last run and the failures they ended with, by
    // serial: the failed rows and the status line show them until the next
    // run or the end of the page, through every rebuild of the rows.
    QStringList m_runDevices;
    QMap<QString, QString> m_failures;
    QPointer<DownloadWidget> m_download;
    QMetaObject::Connection m_deferredStart;
};
