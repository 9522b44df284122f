import QtQuick 2.15
import GlobalState 1.0
import ".."
import "valuetext.js" as ValueText

// One live value as its configuration asks: title, value text and unit.
Rectangle {
    id: element
    property int valueId: -1
    property var config: _adjusted(DataManager.getConfig(valueId))
    // Follows every poll (getValue reads the polled data) and a new valueId.
    property real value: DataManager.getValue(valueId)
    readonly property string displayText: ValueText.valueText(value, config, GlobalState.formatValue,
                                                             GlobalState.convertToUnit)
    property real sizeFactor: 0.9
    property bool showColor: true
    property bool showTitle: true
    property bool showUnits: true
    property bool showUnderline: true

    function _adjusted(c) {
        var copy = {}
        for (var key in c)
            copy[key] = c[key]
        copy.Color = c.Color ? String(GlobalState.adjustColor(c.Color)) : "red"
        return copy
    }

    color: MXStyle.background

    Text {
        objectName: "title"
        visible: element.showTitle
        x: 3
        y: 2
        text: element.config.Name || ""
        textFormat: Text.PlainText
        color: MXStyle.textColor
        font.pixelSize: Math.max(1, element.height * 0.15 * element.sizeFactor)
    }
    Text {
        objectName: "value"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: element.showTitle ? 3 : 1
        width: element.width - 10
        horizontalAlignment: Text.AlignHCenter
        text: element.displayText
        textFormat: Text.PlainText
        font.weight: Font.Medium
        fontSizeMode: Text.Fit
        font.pixelSize: Math.max(1, element.height * 0.78 * element.sizeFactor)
        color: element.showColor ? (element.config.Color || "red") : MXStyle.textColor
    }
    Text {
        objectName: "unit"
        visible: element.showUnits
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 3
        anchors.bottomMargin: 2
        text: DataManager.unitName(element.config.Unit || 0)
        textFormat: Text.PlainText
        color: MXStyle.textColor
        font.pixelSize: Math.max(1, element.height * 0.20 * element.sizeFactor)
    }
    Rectangle {
        visible: element.showUnderline
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#5D5D5D"
    }
}
