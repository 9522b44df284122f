import QtQuick 2.15

// One row of the value pickers.
Rectangle {
    id: row
    property alias text: label.text
    property alias textColor: label.color
    signal clicked

    width: 200
    height: 35
    color: mouse.pressed ? "grey" : "transparent"

    Text {
        id: label
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 18
        textFormat: Text.PlainText
    }
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        height: 1
        color: "#A0A0A0"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: row.clicked()
    }
}
