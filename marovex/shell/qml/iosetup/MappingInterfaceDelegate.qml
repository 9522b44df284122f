import QtQuick 2.15
import ".."

// One row of an interface list: the interface's name and, unless it is
// static, its checkmark. The row reads "enabled" and "static" of its model
// entry; the page changes "enabled" once the server has taken the switch.
Item {
    id: row
    property alias text: label.text
    property alias color: label.color
    signal clicked
    signal enableClicked

    objectName: "interface_" + model.key
    height: 35

    Rectangle {
        anchors.fill: parent
        color: "grey"
        visible: rowArea.pressed || markArea.pressed
    }
    Text {
        id: label
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 18
        textFormat: Text.PlainText
        elide: Text.ElideRight
        width: mark.x - x - 10
    }
    MouseArea {
        id: rowArea
        anchors.fill: parent
        onClicked: row.clicked()
    }
    Image {
        id: mark
        objectName: "check_" + model.key
        property bool checked: model.enabled
        visible: !model.static
        height: row.height - 10
        width: height
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        // The night variants are the white tint of the marks.
        source: "qrc:/images/" + (checked ? "checkmarkon" : "checkmarkoff") + (MXStyle.dayNight ? "" : "_night")
                + ".png"
        MouseArea {
            id: markArea
            anchors.fill: parent
            enabled: mark.visible
            onClicked: row.enableClicked()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 15
        width: parent.width - 30
        height: 1
        color: "#A0A0A0"
    }
}
