#pragma once

#include "rawdatareader.h"

#include <QPointer>
#include <QVariantMap>

class QDoubleSpinBox;
class QWidget;
class rawDataClient;

// What the boatspeed page, its installation panels and the factor runs share:
// configuration 5 holds the installation, and a boatspeed sensor's factor is
// the gain k of its linear correction of raw id 13 (raw boat speed in m/s),
// always written with the offset 0.
namespace BoatspeedSettings {

constexpr int ConfigId = 5;
constexpr int RawBoatspeed = 13;

// Configuration 5 as a map; ok is false when the server did not answer (an
// empty configuration is an answer).
QVariantMap readConfig(bool *ok);

// A factor editor: 0.1 to 5, step 0.01, two decimals, written once typing
// ends (arrows at once).
QDoubleSpinBox *makeFactorEditor(QWidget *parent, const QString &objectName);

// Keeps a decimal editor from reporting every keystroke.
void writeWhenTypingEnds(QDoubleSpinBox *editor);

// Fills an editor with signals blocked; a value that was not read leaves it
// disabled, saying so in place of a number.
void showValue(QDoubleSpinBox *editor, double value, bool enabled);
void showNotRead(QDoubleSpinBox *editor);

// Fills the factor editor from the sensor's stored correction: 1 and disabled
// without a sensor, disabled and marked when the read fails. True when the
// editor holds the server's factor of a sensor.
bool showFactor(QDoubleSpinBox *editor, int sensor, const char *owner);

// The factor as written: {k: factor, d: 0} for the sensor's raw boat speed.
void writeFactor(int sensor, double factor);

// A reader of the sensor's raw boat speed on the client (its parent).
rawDataReader *followBoatspeed(rawDataClient *client, int sensor);

// A boatspeed sensor that a factor run follows: its id and the reader of its
// raw boat speed. The reader hangs on the window's raw-data client, which
// outlives the run, and goes with the run.
struct RunSensor
{
    RunSensor() = default;
    RunSensor(const RunSensor &) = delete;
    RunSensor &operator=(const RunSensor &) = delete;
    ~RunSensor() { delete reader; }

    // Starts the reader and hands each raw boat speed to the run's slot.
    template<typename Run>
    void follow(rawDataClient *client, Run *run, void (Run::*slot)(double))
    {
        reader = followBoatspeed(client, sensor);
        QObject::connect(reader, qOverload<double>(&rawDataReader::newValue), run, slot);
    }

    int sensor = 0;
    QPointer<rawDataReader> reader;
};

// Makes the pictures of the page and the runs (":multisensor", ":distance")
// available.
void initImages();

// Writes the factors of the two halves of a run (the same sensor twice in a
// one-sensor run), reads them back and tells the user whether the server
// holds them.
void writeRunFactors(int portSensor, double portFactor, int starboardSensor, double starboardFactor);

// The critical box of a refused run, without parent, with the one button Cancel.
void showRunError(const QString &title, const QString &text);

} // namespace BoatspeedSettings
