#pragma once

#include "elementconfig.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class ConfigComboBox2;
class ConfigSpinBox2;
class ElementMenu;
class LayoutButton;
class MainInstrumentView;
class QFrame;
class QLabel;
class QPushButton;
class QQuickWidget;
class backlightclient;

// The page on which one display of the boat is arranged: its current preset,
// the layout of each preset, the type and settings of each element and four
// display-wide settings, beside a live preview framed by the display's
// housing. Every change is written to the server at once and the preview is
// rebuilt.
//
// Every place and size comes from the page's width and height, taken from the
// parent at construction. A display without an instrument record (position 1
// or more) shows "Display not available" and writes nothing.
class ConfigWin : public QWidget
{
    Q_OBJECT
public:
    ConfigWin(const QString &serial, const QString &fontFamily, QWidget *parent = nullptr);
    ~ConfigWin() override;

    bool isAvailable() const { return m_available; }
    bool isEPaper() const { return m_ePaper; }
    int monitorNr() const { return m_monitorNr; }
    int currentPreset() const { return m_currentPreset; }
    QString layoutType() const { return m_layoutType; }
    QSize previewSize() const { return QSize(m_previewWidth, m_previewHeight); }
    MonitorConfig displaySettings() const { return m_config; }
    MainInstrumentView *preview() const { return m_preview; }
    ElementMenu *elementMenu() const { return m_elementMenu; }
    backlightclient *backlight() const { return m_backlight; }
    QQuickWidget *elementStrip() const { return m_strip; }
    QLabel *housing() const { return m_housing; }
    QList<LayoutButton *> layoutButtons() const { return m_layoutButtons; }

signals:
    void newLayout(int layoutNr);

public slots:
    // Reads the display settings again, refills the editors and rebuilds the
    // preview. Requests made while a load runs, or several in one turn of the
    // event loop, make one load afterwards.
    void reloadConfig();
    void setBackground(int position, const QString &color);
    void changeLayout(int LayoutNr);
    void PresetLeftClicked();
    void PresetRightClicked();
    void ChangePreset(int preset);
    void ChangeElement(const QString &str);
    void SelectChanged(int selectedElement);
    void writeBGColor(const QString &text, const QString &key);
    void writeTextsize(const QString &text, const QString &key);
    void writeSetting(const QString &name, const QVariant &value);

private:
    void createLabels();
    void createSettingsFrame();
    void createLayoutPanel();
    void createElementStrip();
    void createPreview(const QString &fontFamily);
    void showHousing(const QString &orientationLetter);
    void runLoad();
    void load();
    void fillEditors();
    void rebuildPreview();
    int layoutOf(int preset) const;
    void showPresetName(int preset);
    QList<int> presetNumbers() const;
    QVariantMap call(const char *method, const QVariantMap &params) const;

    int m_width;
    int m_height;
    bool m_available = false;
    // Once a read of the display's settings succeeded, a failed one keeps them.
    bool m_configRead = false;
    bool m_ePaper = false;
    int m_monitorNr = 1;
    int m_currentPreset = 1;
    int m_presetCount = 0;
    QVariantMap m_presets;
    MonitorConfig m_config;
    QString m_serial;
    QString m_layoutType;
    int m_previewWidth = 1;
    int m_previewHeight = 1;
    backlightclient *m_backlight = nullptr;
    MainInstrumentView *m_preview = nullptr;
    QPointer<ElementMenu> m_elementMenu;

    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_presetName = nullptr;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
    QFrame *m_settingsFrame = nullptr;
    ConfigComboBox2 *m_contextSwitch = nullptr;
    ConfigComboBox2 *m_frame = nullptr;
    ConfigComboBox2 *m_dayBackground = nullptr;
    ConfigSpinBox2 *m_textSize = nullptr;
    QWidget *m_layoutPanel = nullptr;
    QList<LayoutButton *> m_layoutButtons;
    QQuickWidget *m_strip = nullptr;
    QLabel *m_housing = nullptr;
    QWidget *m_previewPanel = nullptr;

    bool m_loading = false;
    bool m_loadScheduled = false;
    bool m_loadAgain = false;
};
