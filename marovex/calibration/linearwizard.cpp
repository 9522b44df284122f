/*
 * Steps through four states, one per press of Next: an introduction, the first position, the
 * second position and the result, after which "Restart" leads back to the introduction. Each raw
 * reading from the reader replaces the last reading. Next at step 2 records the first (reading,
 * value) pair, and Next at step 3 takes the second pair and computes the line. The constructor
 * calls nextClicked once to move from step -1 to step 0.
 */
#include "linearwizard.h"

#include "rawdataclient.h"
#include "rawdatareader.h"
#include "serverinterface.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// The raw readings at the two positions must differ by more than this, or nothing is written.
const double MinimumMovement = 10.0;
const char *noReadingText = "No raw value received from the sensor. Check sensor, Gain and Offset not written.";

} // namespace

LinearWizard::LinearWizard(rawDataClient *client, int sensorId, int rawId, QWidget *parent)
    : QWidget(parent)
    , m_sensorId(sensorId)
    , m_rawId(rawId)
    , m_grid(new QGridLayout(this))
    , m_instruction(new QLabel(this))
    , m_valueLabel(new QLabel(QStringLiteral("Value"), this))
    , m_value(new QDoubleSpinBox(this))
    , m_rawLine(new QLabel(QStringLiteral("Raw Input from Plexund:"), this))
    , m_close(new QPushButton(QStringLiteral("Close"), this))
    , m_next(new QPushButton(QStringLiteral("Next"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(200, 200, 400, 400);

    m_instruction->setWordWrap(true);
    // Range and precision of the value the user enters for each position.
    m_value->setRange(-500000.0, 500000.0);
    m_value->setSingleStep(0.001);
    m_value->setDecimals(4);
    m_grid->addWidget(m_instruction, 0, 0, 1, 3);
    m_grid->addWidget(m_valueLabel, 1, 0);
    m_grid->addWidget(m_value, 1, 1, 1, 2);
    m_grid->addWidget(m_rawLine, 2, 0, 1, 3);
    m_grid->addWidget(m_close, 4, 0);
    m_grid->addWidget(m_next, 4, 2);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_next, &QPushButton::clicked, this, &LinearWizard::nextClicked);

    // Without a client there is no reader, so m_hasReading stays false and step 3 shows
    // noReadingText.
    if (client) {
        m_reader = new rawDataReader(client);
        m_reader->setSource(sensorId, rawId);
        connect(m_reader.data(), qOverload<double>(&rawDataReader::newValue), this,
                &LinearWizard::newValueReceived);
    }

    m_value->hide();
    m_valueLabel->hide();
    nextClicked();
}

void LinearWizard::newValueReceived(double val)
{
    m_lastReading = val;
    m_hasReading = true;
    m_rawLine->setText(QStringLiteral("Raw Input from Plexund: ") + QString::number(val, 'f', 3));
}

void LinearWizard::nextClicked()
{
    // Step 3 wraps to step 0.
    ++m_step;
    if (m_step > 3)
        m_step = 0;

    switch (m_step) {
    case 0:
        m_instruction->setText(QStringLiteral(
            "To set gain and offset automatically, follow the instructions below. Move your sensor to the first "
            "position, enter the value it should display at this position and press 'Next'. Then, move your "
            "sensor to any second position and enter the value it should display there also. Press 'Accept' and "
            "the system will automatically calculate gain and offset."));
        m_next->setText(QStringLiteral("Next"));
        m_value->hide();
        m_valueLabel->hide();
        m_rawLine->hide();
        m_grid->setRowMinimumHeight(3, 0);
        break;
    case 1:
        m_instruction->setText(QStringLiteral("Move your sensor to the first known position. Enter Value the "
                                              "system should display at this position."));
        m_value->show();
        m_valueLabel->show();
        m_rawLine->show();
        m_grid->setRowMinimumHeight(3, 100);
        // The value editor starts at 0 for the first position and at 1000 for the second.
        m_value->setValue(0.0);
        break;
    case 2:
        // A position is taken only from a reading that came from the sensor.
        m_hasA = m_hasReading;
        // The first reading is whatever arrived last before Next was pressed.
        m_rA = m_lastReading;
        m_vA = m_value->value();
        m_instruction->setText(QStringLiteral("Move your sensor to another known position. Enter Value the "
                                              "system should display at this position."));
        m_value->setValue(1000.0);
        break;
    case 3: {
        // m_hasReading stays true from the first position, so if no new reading arrived, rB equals
        // m_rA and the check below reports no movement.
        const double rB = m_lastReading;
        const double vB = m_value->value();
        if (!m_hasA || !m_hasReading) {
            qDebug() << "LinearWizard: no raw value of sensor" << m_sensorId << "raw id" << m_rawId;
            m_instruction->setText(QString::fromLatin1(noReadingText));
        } else if (std::fabs(m_rA - rB) > MinimumMovement) {
            // Gain k and offset d make value = k · raw + d pass through both points. For example,
            // raw 100 for value 0 and raw 600 for value 1000 give k = 2 and d = -200.
            const double k = (m_vA - vB) / (m_rA - rB);
            const double d = (m_rA * vB - rB * m_vA) / (m_rA - rB);
            ServerInterface::writeSensorCorrection(m_sensorId, m_rawId, k, d);
            m_instruction->setText(QStringLiteral("Gain and Offset sucessfully stored."));
            // The page that opened the wizard refreshes on this signal.
            emit ParametersChanged();
        } else {
            m_instruction->setText(QStringLiteral(
                "Problem occured, no sensor movement detected. Check sensor, Gain and Offset not written."));
        }
        // The next press wraps the step to 0 and starts over.
        m_next->setText(QStringLiteral("Restart"));
        break;
    }
    default:
        break;
    }
}
