import QtQuick 2.15
import "../utils"

// The acceleration table as a free table of wind speeds and (angle,
// correction) pairs.
CorrectionTablePage {
    id: page
    pageTitle: "Advanced 3D TWS calibration table (Acceleration)"
    type: "TWS"
    titleSize: 24
    titleHeight: 35
    invertX: true
    runPage: "twswizard"
    property alias tableModel: editor.tableModel

    onPointsLoaded: editor.showPoints(points)

    WindTableEditor {
        id: editor
        anchors.fill: parent
        link: page.link
    }
}
