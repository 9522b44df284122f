import QtQuick 2.15
import ".."
import "../utils"
import Qt.labs.platform 1.1 as Platform

// The horizontal and the vertical bar gauge: the gauge's rows with the bar's
// width, its limit colours and its fill.
GaugeMenu {
    id: page
    config: ({
        "Name": "Empty", "ValueID": -1, "NoDescription": false, "minimumValue": 0, "maximumValue": 100,
        "labelStepSize": 10, "minorTickmarkCount": 10, "upperLimitValue": 80, "lowerLimitValue": 10,
        "upperLimitColor": "orange", "lowerLimitColor": "#00ff00", "fill2needle": false,
        "barWidthPercentage": 100
    })
    rows: [
        { "label": "Minimum Value", "key": "minimumValue", "bottom": -9999, "top": 9999 },
        { "label": "Maximum Value", "key": "maximumValue", "bottom": -9999, "top": 9999 },
        { "label": "Lower Limit Value", "key": "lowerLimitValue", "bottom": -9999, "top": 9999 },
        { "label": "Upper Limit Value", "key": "upperLimitValue", "bottom": -9999, "top": 9999 },
        { "label": "Label Step Size", "key": "labelStepSize", "bottom": 0, "top": 1000 },
        { "label": "Minor Tickmark Count", "key": "minorTickmarkCount", "bottom": 0, "top": 100 },
        { "label": "Bar Width % ", "key": "barWidthPercentage", "bottom": 10, "top": 300 }
    ]
    heading: "Bar Gauge Settings"

    // "#rrggbb" in lower case.
    function colorText(c) {
        function hex(part) {
            var text = Math.round(part * 255).toString(16)
            return text.length < 2 ? "0" + text : text
        }
        return "#" + hex(c.r) + hex(c.g) + hex(c.b)
    }
    function chooseColor(key, start) {
        colorDialog.targetKey = key
        colorDialog.currentColor = start
        colorDialog.color = start
        colorDialog.open()
    }

    Platform.ColorDialog {
        id: colorDialog
        property string targetKey: ""
        title: "Choose a color"
        modality: Qt.ApplicationModal
        onAccepted: page.writeNewConfigValue(targetKey, page.colorText(color))
    }

    extraControls: Component {
        Column {
            spacing: 10
            VtButton {
                objectName: "upperLimitColor"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Upper Limit Color"
                color: page.config["upperLimitColor"] === undefined ? "orange" : page.config["upperLimitColor"]
                onClicked: page.chooseColor("upperLimitColor", color)
            }
            VtButton {
                objectName: "lowerLimitColor"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Lower Limit Color"
                color: page.config["lowerLimitColor"] === undefined ? "#00ff00" : page.config["lowerLimitColor"]
                onClicked: page.chooseColor("lowerLimitColor", color)
            }
            VtCheckBox {
                objectName: "fill2needle"
                text: "Fill with Lower Limit color up to needle"
                checked: page.config["fill2needle"] === true
                onClicked: page.writeNewConfigValue("fill2needle", checked)
            }
        }
    }
}
