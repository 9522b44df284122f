#pragma once

#include "elementconfig.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

// One live value the gallery feeds to an element: the value as the server
// would deliver it (already in the requested unit) and its status byte.
struct SampleValue
{
    QVariant value;
    int status = 1;
};

// One element set-up to show: the element type, a short name for the file
// names, the element's settings and the values for its data ids (a data id
// without an entry gets no reply, as with a silent server).
//
// History charts also get a series per data id: the values they sample one
// after another before the picture is taken, each delivered as a reply and
// then sampled by invoking the element's sampling slot (in place of its
// timer, which would take the chart's whole span).
struct GallerySample
{
    QString type;
    QString name;
    ElementConfig config;
    QMap<int, SampleValue> values;
    QMap<int, QVector<double>> series = {};
    const char *samplingSlot = nullptr;
    // How long the face needs to finish its moves and paint its canvases
    // before it is grabbed; 0 grabs it at once.
    int settleMs = 0;
    // Face properties set after configure, standing in for what a face gets
    // from elsewhere than the live values (a picture it loads itself, the
    // server's alarms).
    QVariantMap face = {};
};

// Every sample of every element type that exists. Element types add theirs.
QVector<GallerySample> gallerySamples();
