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
struct GallerySample
{
    QString type;
    QString name;
    ElementConfig config;
    QMap<int, SampleValue> values;
    // Time for the face's animations (turning cards and needles) to settle
    // before the picture is taken.
    int settleMs = 0;
};

// Every sample of every element type that exists. Element types add theirs.
QVector<GallerySample> gallerySamples();
