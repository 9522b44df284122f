import QtQuick 2.15
import "utils"

// One cell of the dashboard's status area: a label over a live value, or over
// a text when the cell has no value id.
Column {
    id: cell
    property string label
    property int valueId: 0
    property string text

    width: 100
    spacing: 2
    bottomPadding: 2

    Text {
        font.pixelSize: 15
        color: "#A2A2A2"
        textFormat: Text.PlainText
        text: cell.label
    }
    Loader {
        active: cell.valueId !== 0
        visible: active
        width: cell.width
        height: 30
        sourceComponent: ValueElement {
            objectName: "statusValue"
            valueId: cell.valueId
            showTitle: false
            showUnderline: false
            showUnits: false
            showColor: false
        }
    }
    Item {
        visible: cell.valueId === 0
        width: cell.width * 2
        height: 30
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 20
            color: MXStyle.textColor
            textFormat: Text.PlainText
            text: cell.text
        }
    }
}
