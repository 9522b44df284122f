import QtQuick 2.15
import ".."

// One row of the values page's appearance frame: a label at the left, the
// control at the right.
Item {
    property alias label: caption.text
    width: parent ? parent.width : 330
    height: 45
    Text {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 20
        color: MXStyle.textColor
    }
}
