import QtQuick 2.15
import ".."
import "../utils"

// The deviation table of a heading sensor: the output per reading angle
// (0 to 330 in steps of 30) without the mounting offset, which the table
// stores added to every output, under "-360" of its own, and "360" as the
// wrap-around of "0".
PointTablePage {
    id: page
    property real mountingOffset: 0.0

    editor.pageTitle: "Heading sensor calibration for: " + sensorName
    editor.xHeader: "Reading (°)"
    editor.yHeader: "Output (°)"
    editor.xLabel: "Reading"
    editor.yLabel: "Output"
    editor.viewSpacing: valueRow.height + 15
    editor.saveFunction: save
    editor.allowUserPoints: false
    editor.pointFilter: function (point) {
        return { "x": point.x, "y": nearReading(point.x, point.y) }
    }

    function round3(v) {
        return Math.round(v * 1000) / 1000
    }
    // The angle equal to a modulo 360 that lies within 180° of reference.
    function nearReading(reference, a) {
        var d = ((a - reference) % 360 + 540) % 360 - 180
        return round3(reference + d)
    }
    function wrapOffset(a) {
        return nearReading(0, a)
    }

    function read() {
        readCorrection("Heading correction for ", function (result) {
            var angles = []
            for (var a = 0; a < 360; a += 30)
                angles.push(a)
            var points = []
            var offset = 0.0
            for (var key in result) {
                var x = pointKey(key, result[key])
                if (isNaN(x))
                    continue
                if (key === "-360") {
                    offset = result[key]
                    continue
                }
                var at = angles.indexOf(x)
                if (at >= 0) {
                    angles.splice(at, 1)
                    points.push({ "x": x, "y": round3(result[key]) })
                }
            }
            for (var i = 0; i < angles.length; ++i)
                points.push({ "x": angles[i], "y": angles[i] })
            mountingOffset = offset
            offsetInput.text = String(offset)
            for (i = 0; i < points.length; ++i)
                points[i].y = round3(points[i].y - offset)
            return points
        })
    }

    function save(data) {
        var table = {}
        for (var i = 0; i < data.length; ++i)
            table[String(data[i].x)] = data[i].y + mountingOffset
        table["360"] = Number(table["0"]) + 360.0
        table["-360"] = mountingOffset
        writeCorrection(table)
    }

    // A finished edit of the offset input: a number saves the table with the
    // new offset at once; other text is refused and the offset kept.
    function applyOffset() {
        var t = offsetInput.text.trim()
        var n = Number(t)
        if (t === "" || !isFinite(n)) {
            console.log("Heading correction: mounting offset \"" + offsetInput.text + "\" is no number, not saved")
            offsetInput.text = String(mountingOffset)
            return
        }
        mountingOffset = wrapOffset(n)
        offsetInput.text = String(mountingOffset)
        save(editor.calPointList)
    }

    VtTextInput {
        id: offsetInput
        objectName: "offsetInput"
        width: 260
        height: 40
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.rightMargin: 200
        font.pixelSize: 20
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        label: "Mounting offset (°)"
        text: "0"
        enabled: page.editor.tableRead
        onEditingFinished: page.applyOffset()
    }
    Row {
        id: valueRow
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.bottomMargin: 10
        spacing: 20
        width: 180
        height: 80
        ValueElement {
            objectName: "headingMagnetic"
            width: 180
            height: 80
            valueId: 197
            showUnderline: false
            color: MXStyle.background
            border.color: MXStyle.tableSeparator
        }
        ValueElement {
            objectName: "cogMagnetic"
            width: 180
            height: 80
            valueId: 1334
            showUnderline: false
            color: MXStyle.background
            border.color: MXStyle.tableSeparator
        }
    }
}
