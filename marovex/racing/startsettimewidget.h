#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

// The start time dialog: one touch on a preset starts the server's start
// countdown at 15 to 1 minutes, or Start sends the days, hours, minutes and
// seconds of the four boxes. Every start closes the dialog. The boxes take
// no keyboard focus: they change by their arrows only.
class StartSetTimeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StartSetTimeWidget(QWidget *parent);

    QPushButton *presetButton(int minutes) const;
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QSpinBox *dayBox() const { return m_dayBox; }
    QSpinBox *hourBox() const { return m_hourBox; }
    QSpinBox *minuteBox() const { return m_minuteBox; }
    QSpinBox *secondBox() const { return m_secondBox; }

public slots:
    void start15();
    void start10();
    void start8();
    void start5();
    void start4();
    void start3();
    void start2();
    void start1();
    void startSeconds(int sec);
    void startTime();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSpinBox *addBox(const char *name, int maximum, int value);
    QLabel *addLabel(const QString &text);

    // In the order 15, 10, 8, 5, 4, 3, 2, 1 minutes.
    QPushButton *m_presets[8] = {};
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QSpinBox *m_dayBox = nullptr;
    QSpinBox *m_hourBox = nullptr;
    QSpinBox *m_minuteBox = nullptr;
    QSpinBox *m_secondBox = nullptr;
    QLabel *m_labels[4] = {};
};
