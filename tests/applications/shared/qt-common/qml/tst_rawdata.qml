import QtQuick 2.15
import QtTest 1.2
import RawDataClient 1.0
import RawDataReader 1.0

// A client and readers made in QML, attached by their client property, see
// the raw values the simulator publishes (its default raw values, every 20 ms).
TestCase {
    name: "RawData"

    RawDataClient {
        id: client
    }
    RawDataReader {
        id: loadCell
        client: client
        sensorID: 3
        rawID: 60
    }
    RawDataReader {
        id: position
        client: client
        sensorID: 4
        rawID: 40
    }
    RawDataReader {
        id: unattached
        sensorID: 3
        rawID: 60
    }

    function test_values() {
        tryCompare(loadCell, "value", 12.31, 10000)
        tryCompare(position, "value", "54 19.120N 010 08.450E", 10000)
        compare(unattached.value, undefined)
    }

    function test_sourceChangeClearsValue() {
        tryCompare(loadCell, "value", 12.31, 10000)
        loadCell.rawID = 61
        compare(loadCell.value, undefined)
        loadCell.rawID = 60
        tryCompare(loadCell, "value", 12.31, 10000)
    }
}
