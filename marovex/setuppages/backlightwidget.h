#pragma once

#include <QWidget>

class backlightclient;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The display backlight of one backlight group (mode and manual brightness),
// the system's front light, and the live readings of a display of the group.
// Level and front light changes are gathered for 100 ms and then written.
class BacklightWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BacklightWidget(QWidget *parent = nullptr);
    ~BacklightWidget() override;

    // Step and decimals of a percentage spin box for its value: below 1,
    // 0.05 and two; below 5, 0.2 and one; else 1 and none.
    static void adjustLevelStep(QDoubleSpinBox *spinBox);
    static void adjustLevelStep(QDoubleSpinBox *spinBox, double value);

public slots:
    void groupChanged(int index);
    void levelChanged(double level);
    void levelChangedInt(int level);
    void modeChanged(int mode);
    void frontLightChanged(int value);
    void updateLux();
    void sendValues();
    void openOptions();

private:
    void readGroupConfig();
    void showManualControls(int mode);
    // Writes a change still waiting in the send timer, for the group it was made in.
    void flushPending();

    backlightclient *m_client;
    QComboBox *m_groupBox;
    QComboBox *m_modeBox;
    QDoubleSpinBox *m_levelBox;
    QSlider *m_levelSlider;
    QSlider *m_frontSlider;
    QLabel *m_frontValue;
    QLabel *m_heading;
    QLabel *m_luxLabel;
    QLabel *m_levelLabel;
    QPushButton *m_optionsButton;
    QTimer *m_sendTimer;
    int m_group = 1;
    double m_level = 0.0;
};
