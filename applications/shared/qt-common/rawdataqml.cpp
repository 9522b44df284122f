/*
 * Makes the raw data client and reader types creatable from QML, each under its own module name.
 */
#include "rawdataqml.h"

#include "rawdataclient.h"
#include "rawdatareader.h"

#include <QtQml>

void registerRawDataQmlTypes()
{
    qmlRegisterType<rawDataClient>("RawDataClient", 1, 0, "RawDataClient");
    qmlRegisterType<rawDataReader>("RawDataReader", 1, 0, "RawDataReader");
}
