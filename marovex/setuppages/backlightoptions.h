#pragma once

#include <QDialog>

class QDoubleSpinBox;

// The minimum brightness of each backlight group for automatic regulation,
// written at once.
class BacklightOptions : public QDialog
{
    Q_OBJECT
public:
    explicit BacklightOptions(QWidget *parent = nullptr);

    QDoubleSpinBox *groupSpinBox(int group) const { return m_spinBoxes[group - 1]; }

public slots:
    void changeGroup1Minimum(double val);
    void changeGroup2Minimum(double val);
    void changeGroup3Minimum(double val);
    void changeGroup4Minimum(double val);
    void changeGroup5Minimum(double val);
    void changeGroup6Minimum(double val);

private:
    void writeGroupMinimum(int group, double value);

    QDoubleSpinBox *m_spinBoxes[6] = {};
};
