import QtQuick 2.15
import "../utils"

// The upwash table: the angle correction over true wind speed and true wind
// angle, on a fixed grid of four angles by seven speeds.
CorrectionTablePage {
    id: page
    pageTitle: "3D TWA calibration table (Upwash)"
    type: "TWA"
    runPage: "twawizard"

    readonly property var speeds: [5, 10, 15, 20, 25, 30, 35]
    readonly property var angles: [40, 90, 135, 165]

    function showPoints() {
        table.tableData = table.generateTable(pointList, angles, speeds)
    }

    onPointsLoaded: showPoints()
    onNoPoints: showPoints()

    VtTableEdit {
        id: table
        objectName: "table"
        anchors.fill: parent
        colHeaders: ["5kn", "10kn", "15kn", "20kn", "25kn", "30kn", "35kn"]
        rowHeaders: ["Upwind 40°", "Reacher 90°", "Down. Asym. 135°", "Down. Sym. 165°"]
        rowColors: ["LightGreen", "DodgerBlue", "Fuchsia", "DeepPink"]
        rowHeaderWidth: 210
        onDataUpdate: {
            var z = page.link.parseNumber(value)
            if (isNaN(z) && z !== null) {
                console.log("TWA table: not a number, nothing written: " + value)
                page.showPoints()
                return
            }
            page.link.write([{ "params": { "x": page.speeds[cIndex], "y": page.angles[rIndex], "z": z },
                               "log": "Point changed: " }])
        }
    }
}
