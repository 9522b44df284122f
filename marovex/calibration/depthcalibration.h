#pragma once

#include "valuerequest.h"

#include <QVector>
#include <QWidget>

class ConfigComboBox2;
class DepthDualWidget;
class DepthSingleWidget;
class LiveLines;
class QLabel;
class QStackedLayout;

// The page "depth": how the depth transducers are installed (a single or aft
// sensor, or port and starboard sensors switched by heel or by wind angle),
// the panel of that installation, the four live depths and a drawing of the
// offsets.
class DepthCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit DepthCalibration(QWidget *parent);

    ConfigComboBox2 *modeChoice() const { return m_mode; }
    DepthSingleWidget *singlePanel() const { return m_single; }
    DepthDualWidget *dualPanel() const { return m_dual; }
    // The panel on screen: 0 single, 1 port-starboard.
    int shownPanel() const;
    // Live lines 0 to 3: below surface, below keel, below aft, below rudder.
    QLabel *liveLine(int line) const { return m_lines.value(line); }

public slots:
    void readData(Response res);
    int getDepthMode();
    void writeDepthMode(int index);

private:
    QVector<QLabel *> m_lines;
    ConfigComboBox2 *m_mode;
    DepthSingleWidget *m_single = nullptr;
    DepthDualWidget *m_dual = nullptr;
    LiveLines *m_live = nullptr;
    QStackedLayout *m_stack = nullptr;
};
