/*
 * Shows one load cell at a time out of CellCount. A combo picks the cell, whose value id is
 * FirstCell plus its index. refreshSensor rebuilds the sensor choice for that cell, and each
 * sensor change goes through refreshOffsets, which rereads rated load and description from the
 * server and points the raw reader at that sensor's bridge channel. Live loads for all cells are
 * polled every PollMs, but readData shows only the chosen cell. Raw bridge readings enable the
 * calibration button. Rated load and description edits are written straight back. The chosen cell
 * id is saved when the page is destroyed and restored when it is built.
 */
#include "loadcellcalibration.h"

#include "dataid.h"
#include "formatresponse.h"
#include "livelines.h"
#include "pagereads.h"
#include "pointtablepage.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "unit.h"
#include "valueconfig.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <cmath>

namespace {

const int PollMs = 100;
const int BridgeRawId = 41;
const int Tonnes = 42;
const double NewtonsPerTonne = 9806.65;

const char *helpText = " The rated load is the load the respective mechanical construction is rated to. This value "
                       "is used for a percentage display of the load.";

} // namespace

LoadCellCalibration::LoadCellCalibration(QWidget *parent)
    : QWidget(parent)
    , m_client(new rawDataClient(this))
{
    auto *cellLabel = new QLabel(QStringLiteral("Load Cell"), this);
    auto *sensorLabel = new QLabel(QStringLiteral("Sensor"), this);
    auto *descriptionLabel = new QLabel(QStringLiteral("Description Text"), this);
    auto *ratedLabel = new QLabel(QStringLiteral("Rated Load"), this);
    auto *tonnesLabel = new QLabel(QStringLiteral("Tonnes"), this);
    auto *help = new QLabel(QString::fromLatin1(helpText), this);
    help->setWordWrap(true);
    m_rawLine = new QLabel(this);
    m_loadLine = new QLabel(this);
    m_loadLine->setTextFormat(Qt::PlainText);
    m_calibration = new QPushButton(QStringLiteral("Calibration"), this);
    connect(m_calibration, &QPushButton::clicked, this, &LoadCellCalibration::openCalibration);
    m_ratedLoad = new QDoubleSpinBox(this);
    m_ratedLoad->setRange(0.0, 100.0);
    m_ratedLoad->setSingleStep(0.1);
    m_ratedLoad->setDecimals(2);
    // Written once when typing ends, not on every keystroke.
    m_ratedLoad->setKeyboardTracking(false);
    // The spin box holds tonnes; updateRatedLoad converts to newtons before writing.
    connect(m_ratedLoad, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &LoadCellCalibration::updateRatedLoad);
    m_description = new QLineEdit(this);
    connect(m_description, &QLineEdit::textChanged, this, &LoadCellCalibration::updateDescription);

    QSettings settings;
    const int lastId = settings.value(QStringLiteral("LoadCell/lastID"), FirstCell).toInt();
    // Only a load cell's id picks a cell; any other id opens the first.
    const int index = lastId >= FirstCell && lastId < FirstCell + CellCount && DataID::isValidId(lastId)
        ? lastId - FirstCell
        : 0;
    m_cell = new QComboBox(this);
    for (int i = 0; i < CellCount; ++i)
        m_cell->addItem(QStringLiteral("Load Cell %1").arg(i + 1));
    // Setting the index here fires nothing, because currentIndexChanged is connected only at the
    // end of the constructor. A stored 205, for example, selects index 5, shown as "Load Cell 6".
    m_cell->setCurrentIndex(index);

    // One request per cell, ids FirstCell to FirstCell + CellCount - 1, each with the Tonnes unit
    // and flag 1. readData drops the replies for cells that are not chosen.
    QVector<ValueRequest> requests;
    for (int i = 0; i < CellCount; ++i)
        requests.append(ValueRequest(FirstCell + i, Tonnes, 1));
    m_values = pollLiveValues(this, requests, PollMs);
    connect(m_values, &smallDataClient::ServerValue, this, &LoadCellCalibration::readData);

    m_reader = new rawDataReader(m_client);
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this, &LoadCellCalibration::newValueReceived);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(20, 20, 20, 20);
    m_grid->addWidget(cellLabel, 0, 0);
    m_grid->addWidget(m_cell, 0, 1);
    m_grid->setRowMinimumHeight(1, 20);
    m_grid->addWidget(sensorLabel, 2, 0);
    m_grid->addWidget(m_calibration, 6, 1);
    m_grid->setRowMinimumHeight(7, 20);
    m_grid->addWidget(descriptionLabel, 8, 0);
    m_grid->addWidget(m_description, 8, 1, 1, 3);
    m_grid->addWidget(ratedLabel, 9, 0);
    m_grid->addWidget(m_ratedLoad, 9, 1);
    m_grid->addWidget(tonnesLabel, 9, 2);
    m_grid->setRowMinimumHeight(10, 20);
    m_grid->addWidget(help, 11, 0, 1, 4);
    m_grid->setRowMinimumHeight(12, 20);
    m_grid->addWidget(m_rawLine, 14, 0, 1, 4);
    m_grid->addWidget(m_loadLine, 15, 0, 1, 4);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 16, 0, 1, 4);

    // Builds the first sensor choice and reads its settings directly, since the index signal is
    // connected only after this.
    refreshSensor();
    connect(m_cell, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCellCalibration::refreshSensor);
}

LoadCellCalibration::~LoadCellCalibration()
{
    QSettings settings;
    // Stores the value id, not the combo index, so the next constructor can check it against the
    // load cell range.
    settings.setValue(QStringLiteral("LoadCell/lastID"), cellValueId());
}

int LoadCellCalibration::cellValueId() const
{
    // qMax maps an index of -1 (nothing chosen) to the first cell rather than FirstCell - 1.
    return FirstCell + qMax(0, m_cell->currentIndex());
}

void LoadCellCalibration::readData(Response res)
{
    if (res.request.dataId != cellValueId())
        return;
    // The Latin-1 bytes are kept in a named array so the pointer handed to formatResponse stays
    // valid during the call.
    const QByteArray label = QStringLiteral("Load Cell %1").arg(m_cell->currentIndex() + 1).toLatin1();
    m_loadLine->setText(formatResponse(res, label.constData(), 3));
}

void LoadCellCalibration::refreshOffsets(int sensor)
{
    // The blockers keep the values set below from firing updateRatedLoad and updateDescription,
    // which would write them straight back to the server.
    const QSignalBlocker ratedBlocker(m_ratedLoad);
    const QSignalBlocker descriptionBlocker(m_description);
    // The button stays disabled until the reader delivers a raw value from the new source;
    // newValueReceived enables it again.
    m_calibration->setEnabled(false);
    m_reader->setSource(sensor, BridgeRawId);

    // What was not read stays disabled: its default would be written over
    // the stored setting on the first step or keystroke.
    const int valueId = cellValueId();
    bool read = false;
    const QVariantMap config = PageReads::config(valueId, &read);
    double rated = config.value(QStringLiteral("rated_load")).toDouble();
    // A non-finite stored rated load is shown as 0.
    if (!std::isfinite(rated))
        rated = 0.0;
    PageReads::showSetting(m_ratedLoad, read, convertUnit(rated, Tonnes), sensor > 0);

    const QVariantMap valueConfig
        = PageReads::readMap("getValueConfig", {{QStringLiteral("valueID"), valueId}}, &read);
    if (!read)
        qWarning() << "LoadCellCalibration: description of load cell" << valueId << "not read from the server";
    // The name can be edited only with a sensor chosen and the name read. When it was not read,
    // the placeholder shows PageReads' not-read text instead of an empty field.
    m_description->setEnabled(sensor > 0 && read);
    m_description->setText(valueConfig.value(QStringLiteral("Name")).toString());
    m_description->setPlaceholderText(read ? QString() : PageReads::notReadText());
}

void LoadCellCalibration::refreshSensor()
{
    const int configId = ValueConfig::configId(cellValueId());
    m_loadLine->clear();
    // On the first call m_sensor is still null and delete does nothing; after that the old choice
    // is replaced by one bound to this cell's config id.
    delete m_sensor;
    m_sensor = new SensorConfigComboBox2(configId, QStringLiteral("sensor"), this);
    // Connected before the direct refreshOffsets call below, so later sensor changes also reread
    // the settings.
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &LoadCellCalibration::refreshOffsets);
    qDebug() << "LoadCell cid:" << configId << "sensorId:" << m_sensor->sensorId();
    // The choice goes in row 2 beside the Sensor label, spanning two columns.
    m_grid->addWidget(m_sensor, 2, 1, 1, 2);
    refreshOffsets(m_sensor->sensorId());
}

void LoadCellCalibration::openCalibration()
{
    openPointTablePage(QStringLiteral("calibration/PointTableLoadCell.qml"),
                       {{QStringLiteral("rawID"), BridgeRawId},
                        {QStringLiteral("dataID"), cellValueId()},
                        {QStringLiteral("sensorID"), m_sensor->sensorId()},
                        {QStringLiteral("sensorName"), m_sensor->currentText()}});
}

void LoadCellCalibration::updateRatedLoad(double value)
{
    // For example, 2.5 t is written as 24516.625 N.
    ServerInterface::writeConfigSetting(cellValueId(), "rated_load", value * NewtonsPerTonne);
}

void LoadCellCalibration::updateDescription(QString text)
{
    // Texts of two characters or fewer are not written, so clearing the field or typing a name's
    // first letters never replaces the stored name.
    if (text.length() <= 2)
        return;
    ValueConfig::writeName(cellValueId(), text);
}

void LoadCellCalibration::newValueReceived(double val)
{
    m_calibration->setEnabled(true);
    // The reading is divided by 1000 and shown with three decimals: 1234 appears as "1.234 mV/V".
    m_rawLine->setText(QStringLiteral("Raw Data from Load Cell: ") + QString::number(val / 1000.0, 'f', 3)
                       + QStringLiteral(" mV/V"));
}
