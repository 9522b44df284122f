/*
 * Builds the boatspeed factor window: a method choice over a stack of a GPS speed over ground run
 * and a distance run, both sharing one raw-data client owned by the window. The runs are
 * port-starboard or single-sensor depending on how many sensor ids were given.
 */
#include "bsfactor.h"

#include "distancerun.h"
#include "rawdataclient.h"
#include "sogrun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStackedLayout>

BSFactor::BSFactor(int portSensor, int starboardSensor, QWidget *parent)
    : QWidget(parent)
    , m_sensors({portSensor, starboardSensor})
{
    build();
}

BSFactor::BSFactor(int sensor, QWidget *parent)
    : QWidget(parent)
    , m_sensors({sensor})
{
    build();
}

BSFactor::~BSFactor()
{
    // The runs' readers hang on the raw-data client: the runs go first.
    delete m_sogRun;
    // Otherwise Qt would delete the children in creation order, destroying m_client before the
    // runs that use it; a deleted run leaves its parent's child list, so nothing is deleted twice.
    delete m_distanceRun;
}

void BSFactor::build()
{
    auto *label = new QLabel(QStringLiteral("Select Calibration Method:"), this);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("method"));
    m_method->addItem(QStringLiteral("GPS Speed over Ground Calibration"), 1);
    m_method->addItem(QStringLiteral("Distance Run Calibration"), 2);
    m_method->setFixedHeight(40);
    QFont font = m_method->font();
    font.setPixelSize(30);
    m_method->setFont(font);
    m_client = new rawDataClient(this);
    if (m_sensors.size() == 2) {
        m_sogRun = new SOGRun(m_client, m_sensors[0], m_sensors[1], this);
        m_distanceRun = new DistanceRun(m_client, m_sensors[0], m_sensors[1], this);
    } else {
        m_sogRun = new SOGRun(m_client, m_sensors[0], this);
        m_distanceRun = new DistanceRun(m_client, m_sensors[0], this);
    }
    m_stack = new QStackedLayout;
    m_stack->addWidget(m_sogRun);
    m_stack->addWidget(m_distanceRun);
    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_method, 2, 0);
    grid->addLayout(m_stack, 3, 0);
    // The row index picks the stack page directly (0 SOG run, 1 distance run); the item data 1 and
    // 2 are not used here.
    connect(m_method, qOverload<int>(&QComboBox::activated), m_stack, &QStackedLayout::setCurrentIndex);
}
