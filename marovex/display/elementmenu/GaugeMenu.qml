import QtQuick 2.15
import ".."
import "../utils"

// The round gauge: its value, scale, limits and angles. The bar gauge page
// is this page with its own rows and the bar's colours.
ElementMenuPage {
    id: page
    property var config: ({
        "Name": "Empty", "ValueID": -1, "NoDescription": false, "minimumValue": 0, "maximumValue": 100,
        "labelStepSize": 10, "minorTickmarkCount": 10, "maximumDisplayAngle": 135,
        "minimumDisplayAngle": -135, "lowerLimitValue": 10, "upperLimitValue": 80
    })
    property var rows: [
        { "label": "Minimum Value", "key": "minimumValue", "bottom": -9999, "top": 9999 },
        { "label": "Maximum Value", "key": "maximumValue", "bottom": -9999, "top": 9999 },
        { "label": "Lower Limit Value", "key": "lowerLimitValue", "bottom": -9999, "top": 9999 },
        { "label": "Upper Limit Value", "key": "upperLimitValue", "bottom": -9999, "top": 9999 },
        { "label": "Label Step Size", "key": "labelStepSize", "bottom": 0, "top": 1000 },
        { "label": "Minor Tickmark Count", "key": "minorTickmarkCount", "bottom": 0, "top": 100 },
        { "label": "Minimum Display Angle", "key": "minimumDisplayAngle", "bottom": -180, "top": 180 },
        { "label": "Maximum Display Angle", "key": "maximumDisplayAngle", "bottom": -180, "top": 180 }
    ]
    // Controls between the number fields and the value description.
    property Component extraControls: null
    heading: "Gauge Settings"

    Item {
        width: page.column.width
        height: valueButton.height
        ValueButton {
            id: valueButton
            page: page
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.config["Name"] === undefined ? "" : String(page.config["Name"])
            selectedValueID: page.config["ValueID"] === undefined ? -1 : page.config["ValueID"]
            onChosen: page.writeNewConfigValue("ValueID", id)
        }
    }
    Repeater {
        model: page.rows
        NumberField {
            objectName: modelData.key
            label: modelData.label
            labelWidth: 260
            key: modelData.key
            lowest: modelData.bottom
            highest: modelData.top
            stored: page.config[modelData.key]
            onAccepted: page.writeNewConfigValue(key, value)
        }
    }
    Loader {
        width: page.column.width
        active: page.extraControls !== null
        visible: active
        sourceComponent: page.extraControls
    }
    VtCheckBox {
        objectName: "NoDescription"
        text: "Show Value Description"
        checked: page.config["NoDescription"] !== true
        onClicked: page.writeNewConfigValue("NoDescription", !checked)
    }
}
