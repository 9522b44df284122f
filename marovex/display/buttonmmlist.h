#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class buttonMM;

// The page "system": every display position the server box knows (hardware
// displays, e-paper displays and the screen viewer's virtual screens), one
// tile each, refreshed every 2000 ms; virtual screens are added here in
// landscape or portrait. While the page exists the box's runtime value
// "ScreenMode" is "setup", and the screen viewer shows its position and
// location.
//
// A tile, once built, stays as it is until it deletes itself or the page
// goes: a refresh only adds the tiles of displays that have none.
class buttonMMList : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        int refreshMs = 2000;
        int deleteDelayMs = 4500; // handed to the tiles
    };

    // At most this many tiles are built by one refresh, and at most this many
    // displays are registered.
    static constexpr int MaxNewTiles = 32;
    // Tiles are placed for positions 0 to this.
    static constexpr int LastPlacedPosition = 42;

    explicit buttonMMList(QWidget *parent = nullptr);
    buttonMMList(QWidget *parent, const Options &options);
    ~buttonMMList() override;

    // Registers the page "system" with the menu manager.
    static void registerPage();

    int maxVirtualScreens() const { return m_maxVirtual; }
    QVariantMap instruments() const { return m_instruments; }
    // The living tiles, in the order of the page.
    QList<buttonMM *> tiles() const;

public slots:
    void renewList();
    void openPINSetup();
    void createPortraitInstrument();
    void createLandscapeInstrument();
    void createInstrument(bool landscape);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildLayout(const QList<buttonMM *> &fresh);

    Options m_options;
    int m_maxVirtual = 3;
    QVariantMap m_instruments;
    QList<QPointer<buttonMM>> m_tiles;
    QPointer<QLabel> m_noInstruments;
    QPointer<QTimer> m_refresh;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_help = nullptr;
    QLabel *m_addLabel = nullptr;
    QPushButton *m_landscape = nullptr;
    QPushButton *m_portrait = nullptr;
    bool m_closing = false;
};
