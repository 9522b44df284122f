import QtQuick 2.15

// A column header that flips its sort direction when tapped.
Rectangle {
    id: header
    property alias text: label.text
    property bool upDown: true
    property bool sortable: true
    signal clicked

    height: 40
    color: mouse.pressed ? "#ECC" : "lightgrey"

    Text {
        id: label
        anchors.left: parent.left
        anchors.right: arrow.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 19
        color: "black"
    }
    Text {
        id: arrow
        objectName: "arrow"
        width: 20
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 17
        color: "black"
        text: header.upDown ? " \u02C4 " : " \u02C5 "
        visible: header.sortable
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: header.sortable
        onClicked: {
            header.upDown = !header.upDown
            header.clicked()
        }
    }
}
