import QtQuick 2.15
import "../utils"

// The acceleration table: one speed correction and its angle for each of
// seven wind speeds.
CorrectionTablePage {
    id: page
    pageTitle: "3D TWS calibration table (Acceleration)"
    type: "TWS"
    titleSize: 24
    titleHeight: 35
    viewRatio: 0.6
    invertX: true
    runPage: "twswizard"

    readonly property var speeds: [5, 10, 15, 20, 25, 30, 35]
    // Edits made while the table was written or reloaded, by column: the
    // typed offset and angle, applied to the points of the next reload.
    property var _held: ({})

    function showPoints() {
        table.tableData = table.generateFlatTable(pointList, speeds)
    }

    // The writes that give the column's speed the one point (angle, offset)
    // typed, worked out from the points as last loaded; null when a text is
    // no number.
    function columnWrites(column, offsetText, angleText) {
        var speed = speeds[column]
        var offset = link.parseNumber(offsetText)
        var angle = link.parseNumber(angleText)
        if ((isNaN(offset) && offset !== null) || (isNaN(angle) && angle !== null))
            return null
        var writes = []
        for (var i = 0; i < pointList.length; i++) {
            var p = pointList[i]
            if (p.x === speed && (angle === null || p.y !== angle))
                writes.push({ "params": { "x": speed, "y": p.y }, "log": "Point removed: " })
        }
        if (angle !== null)
            writes.push({ "params": { "x": speed, "y": angle, "z": offset === null ? 0 : offset },
                          "log": "Point added: " })
        return writes
    }

    function _applyHeld() {
        var held = _held
        _held = ({})
        var writes = []
        for (var column in held) {
            var columnEdit = columnWrites(Number(column), held[column].offset, held[column].angle)
            if (columnEdit !== null)
                writes = writes.concat(columnEdit)
        }
        if (writes.length > 0)
            link.write(writes)
    }

    // The table as reloaded (no points after a null answer), with the edits
    // held meanwhile.
    function _showReloaded() {
        showPoints()
        _applyHeld()
    }

    onPointsLoaded: _showReloaded()
    onNoPoints: _showReloaded()

    Connections {
        target: page.link
        // Without the table as the server holds it, held edits cannot be
        // worked out: they are dropped, and the grid shows the last points.
        function onReloadFailed() {
            if (Object.keys(page._held).length > 0)
                console.log("TWS table: the table was not reloaded, held edits dropped")
            page._held = ({})
            page.showPoints()
        }
    }

    VtTableEdit {
        id: table
        objectName: "table"
        anchors.fill: parent
        colHeaders: ["5kn", "10kn", "15kn", "20kn", "25kn", "30kn", "35kn"]
        rowHeaders: ["Corr. Offset [kn]", "Corr. Angle [°]"]
        rowColors: ["LightGreen", "DodgerBlue"]
        rowHeaderWidth: 180
        // One point per wind speed: a point at the entered angle replaces
        // the stored one there, the other points of that speed are deleted.
        onDataUpdate: {
            var offsetText = table.tableData[0][cIndex]
            var angleText = table.tableData[1][cIndex]
            if (page.link.busy) {
                // The points held are not the server's yet: a second edit of
                // a column would delete what is no longer there and keep
                // what the first one added.
                console.log("TWS table: edit of " + page.speeds[cIndex] + " kn held until the table is reloaded")
                var held = page._held
                held[cIndex] = { "offset": offsetText, "angle": angleText }
                page._held = held
                return
            }
            var writes = page.columnWrites(cIndex, offsetText, angleText)
            if (writes === null)
                console.log("TWS table: not a number, nothing written: " + value)
            if (writes !== null && writes.length > 0)
                page.link.write(writes)
            else
                page.showPoints()
        }
    }
}
