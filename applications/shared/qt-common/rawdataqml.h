#pragma once

// Registers rawDataClient as the QML type "RawDataClient" and rawDataReader as
// "RawDataReader", each in the module of the same name, version 1.0.
void registerRawDataQmlTypes();
