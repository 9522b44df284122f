import QtQuick 2.15

// One arrow button of the spin controls; greyed and deaf when it cannot move.
Rectangle {
    id: arrow
    property bool up: true
    property bool canMove: true
    signal tapped

    width: height
    color: "white"
    border.width: 1
    border.color: "grey"
    radius: 2

    Image {
        anchors.fill: parent
        anchors.margins: 2
        source: arrow.up ? "qrc:/up_arrow_bl" : "qrc:/down_arrow_bl"
        fillMode: Image.PreserveAspectFit
    }
    Rectangle {
        anchors.fill: parent
        radius: 2
        color: arrow.canMove ? "#00000000" : "#DDFFFFFF"
    }
    MouseArea {
        anchors.fill: parent
        enabled: arrow.canMove
        onClicked: arrow.tapped()
    }
}
