#pragma once

#include <QPointer>
#include <QWidget>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class rawDataClient;
class rawDataReader;

// Finds gain and offset of one analog sensor input from two known positions:
// at each the user enters the value the system should show, and the line
// through the two (raw reading, value) pairs is stored as the input's linear
// correction. A window of its own that deletes itself when closed; it reads
// the input through a reader on the opening page's client and may outlive
// that page (then no readings arrive).
class LinearWizard : public QWidget
{
    Q_OBJECT
public:
    LinearWizard(rawDataClient *client, int sensorId, int rawId, QWidget *parent = nullptr);

    int step() const { return m_step; }
    QLabel *instruction() const { return m_instruction; }
    QLabel *rawLine() const { return m_rawLine; }
    QDoubleSpinBox *valueEditor() const { return m_value; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void ParametersChanged();

public slots:
    void nextClicked();
    void newValueReceived(double val);

private:
    int m_sensorId;
    int m_rawId;
    int m_step = -1;
    bool m_hasReading = false;
    double m_lastReading = 0.0;
    bool m_hasA = false;
    double m_rA = 0.0;
    double m_vA = 0.0;
    // Owned by the page's client; gone with it.
    QPointer<rawDataReader> m_reader;
    QGridLayout *m_grid;
    QLabel *m_instruction;
    QLabel *m_valueLabel;
    QDoubleSpinBox *m_value;
    QLabel *m_rawLine;
    QPushButton *m_close;
    QPushButton *m_next;
};
