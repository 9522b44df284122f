import QtQuick 2.15
import RawDataClient 1.0
import RawDataReader 1.0
import ".."

// The frame of a sensor's point table page: the sensor and raw id set by the
// widget page that opens it, the live raw reading of the table's input and
// the editor filling the page. The table is read and written as a correction
// of type 2: one member per point, x as text, y as number ("k", "d" and "r"
// are no points).
Rectangle {
    id: page

    property int sensorID: -1
    property int rawID: -1
    property string sensorName: ""
    property alias editor: editor
    property alias reader: reader
    property bool _alive: true

    color: MXStyle.background
    Component.onDestruction: _alive = false

    // A key of the stored table that stands for a point, as its x; NaN for
    // "k", "d", "r" and keys that are no finite numbers.
    function pointKey(key, value) {
        if (key === "k" || key === "d" || key === "r" || String(key).trim() === "")
            return NaN
        var x = Number(key)
        if (!isFinite(x) || typeof value !== "number" || !isFinite(value)) {
            console.log("Point table: entry \"" + key + "\" skipped, no point")
            return NaN
        }
        return x
    }

    // Asks for the stored table; toPoints(result) gives the editor's points.
    // Until an answer holding a table (or null, no table) came, nothing can
    // be added or saved.
    function readCorrection(logPrefix, toPoints) {
        var params = { "sensorID": sensorID, "rawID": rawID }
        WebAPI.request("getSensorCorrection", params, function (result) {
            // An answer may arrive after the page was left: it then does nothing.
            if (!page || page._alive !== true)
                return
            console.log(logPrefix + JSON.stringify(params) + "\n" + JSON.stringify(result, null, 4))
            if (result !== null && (typeof result !== "object" || Array.isArray(result))) {
                // Taken as empty, a save would replace the stored table.
                console.log("Point table: the reply holds no table, the table stays unread")
                return
            }
            editor.calPointList = toPoints(result !== null ? result : ({}))
            editor.makePointList()
            editor.tableRead = true
        })
    }

    // Sends the whole table; the editor counts it saved when the box answers.
    function writeCorrection(table) {
        console.log("Saving points " + JSON.stringify(table))
        var edits = editor.editCount
        WebAPI.request("writeSensorCorrection",
                       { "sensorID": sensorID, "rawID": rawID, "type": 2, "correction": table },
                       function () {
                           if (page && page._alive === true && editor.editCount === edits)
                               editor.pointListChanged = false
                       })
    }

    RawDataClient {
        id: client
    }
    RawDataReader {
        id: reader
        client: client
        sensorID: page.sensorID
        rawID: page.rawID
    }
    PointTableEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        tableRead: false
    }
}
