/*
 * Builds a dialog with one spin box for each backlight group 1 to 6, filled from
 * getBacklightGroups, and writes each change of a box to the server at once as that group's
 * minimum. Each box has its own slot so that the write knows its group; writeGroupMinimum also
 * fits the box's step and decimals to the new value.
 */
#include "backlightoptions.h"

#include "backlightwidget.h"
#include "serverinterface.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

BacklightOptions::BacklightOptions(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Backlight groups"));
    auto *explanation = new QLabel(
        tr("Set minimum brightness for each group.<br />Monitors will not regulate lower than this minimum."),
        this);
    explanation->setWordWrap(false);

    const QVariantMap groups = ServerInterface::callServer("getBacklightGroups", {}).toMap();
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(16);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(explanation, 0, 0, 2, 2);
    for (int group = 1; group <= 6; ++group) {
        auto *spinBox = new QDoubleSpinBox(this);
        spinBox->setRange(0, 100);
        spinBox->setSingleStep(1);
        spinBox->setSuffix(QStringLiteral("%"));
        spinBox->setDecimals(2);
        // The answer is keyed by the group number as text, such as "3"; a missing group or minimum
        // reads as 0.
        spinBox->setValue(
            groups.value(QString::number(group)).toMap().value(QStringLiteral("minimum")).toDouble());
        // setDecimals(2) runs before setValue, so a stored 0.37 is not rounded; the step is then
        // fitted to the value, 0.05 for this one.
        BacklightWidget::adjustLevelStep(spinBox);
        m_spinBoxes[group - 1] = spinBox;
        grid->addWidget(new QLabel(tr("Backlight Group %1").arg(group), this), group + 1, 0);
        grid->addWidget(spinBox, group + 1, 1);
    }
    void (BacklightOptions::*const handlers[6])(double) = {
        &BacklightOptions::changeGroup1Minimum, &BacklightOptions::changeGroup2Minimum,
        &BacklightOptions::changeGroup3Minimum, &BacklightOptions::changeGroup4Minimum,
        &BacklightOptions::changeGroup5Minimum, &BacklightOptions::changeGroup6Minimum,
    };
    // Connected only after every box holds its stored value, so building the dialog writes
    // nothing.
    for (int i = 0; i < 6; ++i)
        connect(m_spinBoxes[i], qOverload<double>(&QDoubleSpinBox::valueChanged), this, handlers[i]);

    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(close, 8, 1);
}

void BacklightOptions::changeGroup1Minimum(double val)
{
    writeGroupMinimum(1, val);
}
void BacklightOptions::changeGroup2Minimum(double val)
{
    writeGroupMinimum(2, val);
}
void BacklightOptions::changeGroup3Minimum(double val)
{
    writeGroupMinimum(3, val);
}
void BacklightOptions::changeGroup4Minimum(double val)
{
    writeGroupMinimum(4, val);
}
void BacklightOptions::changeGroup5Minimum(double val)
{
    writeGroupMinimum(5, val);
}
void BacklightOptions::changeGroup6Minimum(double val)
{
    writeGroupMinimum(6, val);
}

void BacklightOptions::writeGroupMinimum(int group, double value)
{
    {
        // Changing the decimals can round the box's value and emit valueChanged, which would call
        // back into this method and write again; blocking keeps it to one write of the value the
        // box sent.
        const QSignalBlocker blocker(m_spinBoxes[group - 1]);
        BacklightWidget::adjustLevelStep(m_spinBoxes[group - 1]);
    }
    ServerInterface::callServer("writeBacklightConfig",
                                {{QStringLiteral("group"), group},
                                 {QStringLiteral("name"), QStringLiteral("minimum")},
                                 {QStringLiteral("value"), value}});
}
