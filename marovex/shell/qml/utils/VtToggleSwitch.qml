import QtQuick 2.15

// "ON" and "OFF" halves; a tap on the inactive half switches.
Item {
    id: toggle
    property bool checked: false
    signal clicked

    implicitWidth: 120
    implicitHeight: 32

    Row {
    anchors.fill: parent

    Rectangle {
        objectName: "on"
        width: toggle.width / 2
        height: toggle.height
        color: onMouse.pressed ? "red" : toggle.checked ? "blue" : "#DCDCDC"
        Text {
            anchors.centerIn: parent
            text: "ON"
            font.pixelSize: 18
            color: toggle.checked ? "white" : "grey"
        }
        MouseArea {
            id: onMouse
            anchors.fill: parent
            onClicked: {
                if (!toggle.checked) {
                    toggle.checked = true
                    toggle.clicked()
                }
            }
        }
    }
    Rectangle {
        objectName: "off"
        width: toggle.width / 2
        height: toggle.height
        color: offMouse.pressed ? "red" : toggle.checked ? "#DCDCDC" : "blue"
        Text {
            anchors.centerIn: parent
            text: "OFF"
            font.pixelSize: 18
            color: toggle.checked ? "grey" : "white"
        }
        MouseArea {
            id: offMouse
            anchors.fill: parent
            onClicked: {
                if (toggle.checked) {
                    toggle.checked = false
                    toggle.clicked()
                }
            }
        }
    }
    }
}
