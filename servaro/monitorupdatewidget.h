#pragma once

#include "screendevice.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace Veltora {
class QFtp;
}

// One display of an update tab: a tick box with the display's text, a bar
// for the bytes sent and the state of its upload. The row knows its display
// by address; it sends the tab's archive over an FTP connection of its own.
// A run that fails shows "Update failed" with the reason on its bar, and a
// store that broke or was aborted has its part removed from the device: by
// a connection of the tab that made the row, which outlives the row.
class MonitorUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    MonitorUpdateWidget(const ScreenDevice &device, QWidget *parent);
    ~MonitorUpdateWidget() override;

    // Rebuilds the tick box text; a PANOLA or PANOLA2 row that has not run
    // an upload shows the supply text as its state.
    void showDevice(const ScreenDevice &device);

    // The two lines of a display's tick box text (as given, no mnemonic).
    static QString deviceText(const ScreenDevice &device);
    // Voltage and light of a display: "12.4 V\n350.0 Lux".
    static QString supplyText(const ScreenDevice &device);

signals:
    void updateStarted();
    void updateComplete();

public slots:
    void updateMonitor(QString filename);
    void updateCounter(ScreenDevice dev);
    void abortUpdate();
    void updateDataTransferProgress(qint64 readBytes, qint64 totalBytes);
    void ftpDone(bool error);

private:
    void showFailure(const QString &reason);
    void reportComplete();
    void removePartialImage();

    QPointer<Veltora::QFtp> m_ftp;
    QPointer<QObject> m_tab; // the parent given: the tab rebuilds its rows on each list
    QProgressBar *m_progressBar;
    QCheckBox *m_checkBox;
    QLabel *m_stateLabel;
    ScreenDevice m_device;
    bool m_counted = false; // a start was reported and its end not yet
    bool m_ran = false; // an upload was tried since the row was made
};
