#pragma once

#include <QWidget>

class QDoubleSpinBox;

// The start line settings: the boat length and the distance from the bow to
// the GPS antenna, read from the server's configuration group 8 and written
// back at every change. After a failed read both boxes stay disabled, so
// that nothing shown without the server's values is written over them.
class StartLineSettigs : public QWidget
{
    Q_OBJECT
public:
    explicit StartLineSettigs(QWidget *parent);

    QDoubleSpinBox *boatLengthBox() const { return m_boatLength; }
    QDoubleSpinBox *distanceBox() const { return m_distance; }

public slots:
    void changeBL(double value);
    void changeDGPS(double value);

private:
    QDoubleSpinBox *m_boatLength = nullptr;
    QDoubleSpinBox *m_distance = nullptr;
};
