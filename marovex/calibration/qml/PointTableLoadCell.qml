import QtQuick 2.15
import ".."
import "../utils"

// The calibration table of a load cell: bridge reading in mV/V to load in
// tonnes on the page, µV/V and newtons on the server.
PointTablePage {
    id: page
    property int dataID: -1
    readonly property real newtonsPerTonne: 9806.65

    editor.pageTitle: "Load cell calibration: " + sensorName
    editor.xHeader: "Reading (mV/V)"
    editor.yHeader: "Load (Tonnes)"
    editor.xLabel: "mV/V"
    editor.yLabel: "Tonnes"
    editor.viewSpacing: chart.height + valueRow.height + 30
    editor.saveFunction: save

    function read() {
        readCorrection("Load cell correction for ", function (result) {
            var points = []
            for (var key in result) {
                var x = pointKey(key, result[key])
                if (!isNaN(x))
                    points.push({ "x": x / 1000,
                                  "y": Math.round(result[key] / newtonsPerTonne * 10000000) / 10000000 })
            }
            return points
        })
    }

    function save(data) {
        var table = {}
        for (var i = 0; i < data.length; ++i) {
            // x × 1000 rounded to 3 decimals: 1.005 mV/V is "1005", not
            // "1004.9999999999999".
            var key = Math.round(data[i].x * 1000 * 1000) / 1000
            table[String(key)] = data[i].y * newtonsPerTonne
        }
        writeCorrection(table)
    }

    RawStripChart {
        id: chart
        objectName: "stripChart"
        reader: page.reader
        divisor: 1000
        x: 20
        anchors.bottom: valueRow.top
        anchors.bottomMargin: 20
        height: page.height * 0.3
        width: page.width - 60 - page.editor.tableWidth
        config: ({ "Unit": 33, "TrailingDigits": 3 })
    }
    Row {
        id: valueRow
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.bottomMargin: 10
        spacing: 20
        height: 80
        ValueElement {
            objectName: "loadValue"
            width: 180
            height: 80
            valueId: page.dataID
            showUnderline: false
            color: MXStyle.background
            border.color: MXStyle.textColor
        }
    }
}
