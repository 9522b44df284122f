#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class PlaylistWidget;
class QGroupBox;
class QLabel;
class QTabWidget;

// The settings menu of a video element: its playlist as a numbered list and
// the button that opens the playlist editor.
class VideoMenu : public QWidget
{
    Q_OBJECT
public:
    VideoMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent = nullptr);
    // Closes and deletes the playlist window with the menu.
    ~VideoMenu() override;

    // The window opened last, if it still exists.
    PlaylistWidget *playlistWindow() const;

signals:
    void SettingChanged();

private slots:
    void openPlaylist();
    void Reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    QVariantMap m_settings;
    QGroupBox *m_box;
    QTabWidget *m_tabs;
    QPointer<PlaylistWidget> m_playlist;
    QLabel *m_entries;
};
