#pragma once

#include "background.h"
#include "valuerequest.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <limits>
#include <optional>

class CalibrationTimer;
class QPushButton;
class smallDataClient;

// The start line header of the racing page, painted over the page's scene:
// the start line as a solid reference line, the line square to the wind
// dotted and tilted by the line bias, the current as an arrow with its speed,
// and at the favoured end an arrow with the advantage. Its buttons open the
// start line settings, the wind hold dialog and, per mark, the window that
// pings the mark at the bow's position or deletes it; the mark icons show
// whether the server's configuration group 8 holds each mark.
//
// Heading, position, line bias, favoured end and advantage count only while
// their last reply with a value is at most 3 s old (CalibrationClock time):
// no ping where the boat was long ago, and no tilt, end arrow or advantage
// from a silent server.
class Startline : public QWidget
{
    Q_OBJECT
public:
    Startline(smallDataClient *client, QWidget *parent);

    void placeFixed(int x, int y, int w, int h);

    // The drawing values as last received (read-only, for tests).
    double lineBias() const { return m_lineBias; }
    int endIndicator() const { return m_endIndicator; }
    double currentDirection() const { return m_currentDirection; }
    double currentSpeed() const { return m_currentSpeed; }
    double lineAdvantage() const { return m_lineAdvantage; }
    double referenceDirection() const { return m_referenceDirection; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double heading() const { return m_heading; }
    double windSpeed() const { return m_windSpeed; }
    double windDirection() const { return m_windDirection; }
    bool isPlaced() const { return m_placed; }
    bool drawFrame() const { return m_drawFrame; }
    QColor foregroundColour() const { return m_foregroundColour; }
    QColor backgroundColour() const { return m_backgroundColour; }
    // What the header draws now: the raise of the tilted line (none: no
    // tilted line) and the marked end (0 left, 1 right, 2 none).
    std::optional<int> drawnTilt() const;
    int drawnEnd() const;
    bool portMarkSet() const { return m_portMarkSet; }
    bool starboardMarkSet() const { return m_starboardMarkSet; }
    QPushButton *portMarkButton() const { return m_portMarkButton; }
    QPushButton *starboardMarkButton() const { return m_starboardMarkButton; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    QPushButton *holdWindButton() const { return m_holdWindButton; }

public slots:
    void readData(const Response &res);
    void setBackgroundState(Background state);
    void checkMarks();
    void openSettings();
    void openTWHold();

private slots:
    void PortMarkClicked();
    void StarboardMarkClicked();
    void setMarks(int Marktype);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The requests in the order they are registered.
    enum Slot {
        Bias,
        End,
        CurrentDir,
        CurrentSpeed,
        Advantage,
        Reference,
        Lat,
        Lon,
        WindDir,
        WindSpeed,
        Heading
    };
    static constexpr int SlotCount = 11;

    void build();
    void openMarkWindow(int markType, int x);
    bool isCurrent(Slot slot) const;
    void store(Slot slot, const Response &res);

    smallDataClient *m_client;
    std::array<ValueRequest, SlotCount> m_requests;
    QColor m_dayColour;
    QColor m_foregroundColour;
    QColor m_backgroundColour;
    double m_lineBias = 0.0;
    int m_endIndicator = 2;
    bool m_drawFrame = true;
    bool m_placed = false;
    double m_currentDirection = 0.0;
    double m_currentSpeed = 0.0;
    double m_lineAdvantage = 0.0;
    double m_referenceDirection = 0.0;
    double m_latitude = std::numeric_limits<double>::quiet_NaN();
    double m_longitude = std::numeric_limits<double>::quiet_NaN();
    double m_heading = std::numeric_limits<double>::quiet_NaN();
    double m_windSpeed = 10.0;
    double m_windDirection = 0.0;
    QPushButton *m_portMarkButton = nullptr;
    QPushButton *m_starboardMarkButton = nullptr;

    QPushButton *m_settingsButton = nullptr;
    QPushButton *m_holdWindButton = nullptr;
    CalibrationTimer *m_repaintTimer = nullptr;
    CalibrationTimer *m_marksTimer = nullptr;
    std::array<qint64, SlotCount> m_valuedAtMs; // clock time of each value's last reply with a value
    std::array<bool, SlotCount> m_reportedBad {};
    bool m_portMarkSet = false;
    bool m_starboardMarkSet = false;
    bool m_readingMarks = false;
    QImage m_currentArrow;
    QImage m_leftArrow;
    QImage m_rightArrow;
};
