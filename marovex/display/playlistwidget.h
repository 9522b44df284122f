#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

// The playlist editor: the offered entries on the left, the element's list on
// the right. Every change writes the whole list at once; closing the window
// (by "Close" or by its frame) reports readyReload().
class PlaylistWidget : public QWidget
{
    Q_OBJECT
public:
    PlaylistWidget(const QString &settingName, QVariantMap &settings, const QStringList &offered, int monitorNr,
                   int presetNr, int elementNr, QWidget *parent = nullptr);

    // At most this many entries can be added.
    static constexpr int MaxEntries = 10;

signals:
    void readyReload();
    // The list just written, for the owner's copy of the settings.
    void listWritten(const QStringList &entries);

private slots:
    void editPressed();
    void leftPressed();
    void rightPressed();
    void upPressed();
    void downPressed();
    void save();
    void Reload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static QListWidgetItem *selectedItem(const QString &entry);
    void swapCurrent(int offset);

    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    QString m_settingName;
    QListWidget *m_offered;
    QListWidget *m_selected;
};
