import QtQuick 2.15
import ".."

// A touch button: white, "skyblue" while pressed, greyed when disabled.
Rectangle {
    id: button
    property alias text: label.text
    property alias font: label.font
    property alias textFormat: label.textFormat
    signal clicked
    signal pressed
    signal released

    implicitHeight: 32
    implicitWidth: label.implicitWidth + 14
    radius: 2
    border.width: 1
    border.color: MXStyle.textColor
    color: "white"

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: "skyblue"
        visible: mouse.pressed
    }
    Text {
        id: label
        anchors.centerIn: parent
        color: "black"
        font.pixelSize: 18
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.5
        visible: !button.enabled
    }
    MouseArea {
        id: mouse
        objectName: "mouse"
        anchors.fill: parent
        onClicked: button.clicked()
        onPressed: button.pressed()
        onReleased: button.released()
    }
}
