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

    function showPoints() {
        table.tableData = table.generateFlatTable(pointList, speeds)
    }

    onPointsLoaded: showPoints()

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
            var speed = page.speeds[cIndex]
            var offset = page.link.parseNumber(table.tableData[0][cIndex])
            var angle = page.link.parseNumber(table.tableData[1][cIndex])
            if ((isNaN(offset) && offset !== null) || (isNaN(angle) && angle !== null)) {
                console.log("TWS table: not a number, nothing written: " + value)
                page.showPoints()
                return
            }
            var writes = []
            for (var i = 0; i < page.pointList.length; i++) {
                var p = page.pointList[i]
                if (p.x === speed && (angle === null || p.y !== angle))
                    writes.push({ "params": { "x": speed, "y": p.y }, "log": "Point removed: " })
            }
            if (angle !== null)
                writes.push({ "params": { "x": speed, "y": angle, "z": offset === null ? 0 : offset },
                              "log": "Point added: " })
            if (writes.length > 0)
                page.link.write(writes)
            else
                page.showPoints()
        }
    }
}
