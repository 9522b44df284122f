import QtQuick 2.15
import ".."

// A check box with its text; a tap anywhere toggles it.
Item {
    id: box
    property bool checked: false
    property alias text: caption.text
    property string label: "---"
    signal clicked

    implicitHeight: 32
    implicitWidth: 15 + mark.width + 10 + caption.implicitWidth

    Image {
        id: mark
        objectName: "mark"
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        height: box.height - 10
        width: height
        // The night variants stand for the white overlay.
        source: "qrc:/images/" + (box.checked ? "checkmarkon" : "checkmarkoff")
                + (MXStyle.dayNight ? "" : "_night") + ".png"
    }
    Text {
        id: caption
        anchors.left: mark.right
        anchors.leftMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            box.checked = !box.checked
            box.clicked()
        }
    }
}
