import QtQuick 2.15
import ".."
import "../utils"

// The correction table of a Plexund input: input in mV to output, both
// stored as they are.
PointTablePage {
    id: page
    property int dataID: -1

    editor.pageTitle: "Linear calibration: " + sensorName
    editor.xHeader: "Input (mV)"
    editor.yHeader: "Output (1)"
    editor.xLabel: "mV"
    editor.yLabel: "out"
    editor.viewSpacing: chart.height + valueRow.height + 30
    editor.saveFunction: save

    function round4(v) {
        return Math.round(v * 10000) / 10000
    }

    function read() {
        readCorrection("Linear correction for ", function (result) {
            var k = 1.0, d = 0.0
            var points = []
            for (var key in result) {
                if (key === "k" && typeof result[key] === "number")
                    k = result[key]
                if (key === "d" && typeof result[key] === "number")
                    d = result[key]
                var x = pointKey(key, result[key])
                if (!isNaN(x))
                    points.push({ "x": x, "y": round4(result[key]) })
            }
            if (points.length === 0) {
                // Only a linear correction (or none): its line over the
                // input's range.
                var d2 = round4(d)
                points.push({ "x": 0, "y": d2 })
                points.push({ "x": 5000, "y": round4(5000 * k + d2) })
            }
            return points
        })
    }

    function save(data) {
        var table = {}
        for (var i = 0; i < data.length; ++i)
            table[String(data[i].x)] = data[i].y
        writeCorrection(table)
    }

    RawStripChart {
        id: chart
        objectName: "stripChart"
        reader: page.reader
        x: 20
        anchors.bottom: valueRow.top
        anchors.bottomMargin: 20
        height: page.height * 0.3
        width: page.width - 60 - page.editor.tableWidth
        config: ({ "Unit": 46, "TrailingDigits": 1 })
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
            objectName: "channelValue"
            width: 180
            height: 80
            valueId: page.dataID
            showUnderline: false
            color: MXStyle.background
            border.color: MXStyle.textColor
        }
    }
}
