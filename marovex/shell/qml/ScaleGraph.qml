import QtQuick 2.15

// The time scale beside the wind histories.
Item {
    id: scale
    Repeater {
        model: 6
        Text {
            width: scale.width
            horizontalAlignment: Text.AlignHCenter
            y: 65 + index * (scale.height - 65) / 6
            font.pixelSize: 10
            color: "grey"
            text: String(5 - index)
        }
    }
}
