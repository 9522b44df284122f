#pragma once

#include "udphbclient.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QNetworkReply>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class FtpClient;
class Polar3DView;
class PolarEditView;
class PolarInterpolator;
class PolarManager;
class PolarTableModel;
class QCloseEvent;
class SQLIpPointReader;
class Ui_MainWindow;

// Curvista's main window: the open polar file with the points of one sail in
// an editable table, the sail choice, the insert form and the 3-D surface in
// dock widgets, the imports and exports, the sail manager, and the transfer
// of the polar file to and from the server box that discovery finds.
//
// A polar file is opened only after it passed the polar file check; while it
// is open, a copy of it as opened lies beside it (its path + "~"), from which
// "Restore Original" brings it back. When no copy can be made (a full disk,
// a folder of that name) the open says so and no restore is offered. A file
// that cannot be opened, created or restored leaves the open one open and
// unchanged.
class Curvista : public QMainWindow
{
    Q_OBJECT
public:
    // Discovery with the network's defaults; tests bind it to their own
    // address and shorten the transfer's stall time.
    struct Options
    {
        udpHBClient::Settings discovery;
        int stallTimeoutMs = 30000; // a transfer that moves no byte this long fails
    };

    // The remote path of the polar file on the server box.
    static QString serverPolarPath();

    explicit Curvista(QWidget *parent = nullptr);
    explicit Curvista(const Options &options, QWidget *parent = nullptr);
    ~Curvista() override;

    // Opens a polar file in place of the open one: true when it is open.
    // A file that is missing or fails the check (logged "file not found" or
    // "file invalid" with the path and the reason) leaves the open file open;
    // with report, a box says why.
    bool openPolarFile(const QString &path, bool report = true);

    QString polarFile() const { return polarFileName; }
    QString backupFile() const;
    double windSpeed() const { return tws; }
    PolarTableModel *tableModel() const { return model; }
    PolarInterpolator *polarInterpolator() const { return interpolator.get(); }
    PolarEditView *editView() const { return m_editView; }
    Polar3DView *plotView() const { return m_plotView; }
    udpHBClient *heartbeatClient() const { return heartbeat; }
    FtpClient *transferClient() const { return ftp; }
    bool isTransferring() const;

public slots:
    void changeSource(int index);
    void changeSail(int index);
    void changeTWS(double value);
    void updatePlot();
    void deleteSelection();
    void changeSelection();
    void updateSails();
    void createFile();
    void restoreFile();
    void openFile();
    void importORC();
    void importText();
    void exportSeatrack();
    void exportExpedition();
    void startUpload();
    void uploadFinished();
    void uploadError(QNetworkReply::NetworkError error);
    void startDownload();
    void downloadFinished();
    void downloadReadyRead();
    void downloadError(QNetworkReply::NetworkError error);
    void trackServer();
    void manage_polars();

protected slots:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSails();
    void setupModel();
    void setupTableView();
    void createViews();
    void setIcons();
    void restoreWindowSettings();
    void saveWindowSettings();
    void uploadFile(const QString &path);
    void downloadFile(const QString &targetPath);
    void noteTransferError(const char *logLine, QNetworkReply::NetworkError error);
    // True (once) when the transfer ended because the window closes.
    bool endedByClosing();

    // A file dialog of the window whose state is kept under key in the
    // settings group "Dialogs"; the first selected file, "" when cancelled.
    QString runFileDialog(const QString &caption, const QString &key, QFileDialog::AcceptMode acceptMode,
                          QFileDialog::FileMode fileMode, const QString &defaultSuffix);
    // Closes the open file (the table emptied); reopenCurrent() opens it again.
    void closeDatabase();
    bool reopenCurrent();
    void showOpenFailure(const QString &path, const QString &reason);
    // Copies path to backup, in place of what had that name; false with
    // the reason when no copy could be made.
    static bool makeRestoreCopy(const QString &path, const QString &backup, QString *failure);
    // Tells that the file just opened has no restore copy: in a box, or
    // (at start) in the status bar.
    void tellNoRestoreCopy(const QString &path, const QString &reason, bool box);
    void applyHeaderLayout();
    void updateTransferActions();
    void showStatus(const QString &text);

    std::unique_ptr<Ui_MainWindow> form;
    QSqlDatabase database;
    PolarTableModel *model = nullptr;
    std::unique_ptr<SQLIpPointReader> pointReader;
    std::unique_ptr<PolarInterpolator> interpolator;
    udpHBClient *heartbeat = nullptr;
    PolarEditView *m_editView = nullptr;
    Polar3DView *m_plotView = nullptr;
    QString baseTitle;
    QString polarFileName;
    QString dialogFolder;
    double tws = 5.0;
    // The transfer: the shared FTP client holds the URL, the local file, the
    // reply and the last error of the running transfer; transferError is the
    // error the window decides by.
    FtpClient *ftp = nullptr;
    QNetworkReply::NetworkError transferError = QNetworkReply::NoError;
    bool m_transferring = false;
    bool m_closing = false; // the window closes: a transfer ends without a box
    QString m_downloadTarget;
    QString m_openFailure; // the last file that could not be opened, and why
    bool m_hasRestoreCopy = false; // this window made the open file's restore copy
    QString m_restoreCopyFailure; // why it could not, when it could not
    QPointer<PolarManager> m_manager;
    QByteArray m_headerState;
    bool m_headerRestored = false;
};
