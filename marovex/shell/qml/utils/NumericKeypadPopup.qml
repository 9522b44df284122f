import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."
import "keypad.js" as Keypad

// The on-screen numeric pad. Call prepare() before open(); read textBuffer
// when it closes.
Popup {
    id: pad
    property string textBuffer: ""
    property bool numbersOnly: false

    modal: true
    focus: true
    width: 4 * 56 + 50
    height: 4 * 56 + 120
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: "#A0A0A0"
        border.width: 1
        border.color: MXStyle.textColor
        radius: 10
    }

    // Moves the pad onto the page's root item, centred.
    function prepare() {
        var item = pad.parent
        while (item && item.parent && item.parent.parent)
            item = item.parent
        if (!item)
            return
        pad.parent = item
        pad.x = (item.width - pad.width) / 2
        pad.y = (item.height - pad.height) / 2
    }
    function press(key) {
        if (key === "OK") {
            pad.close()
            return
        }
        textBuffer = Keypad.numericKey(textBuffer, key)
    }

    Rectangle {
        x: 10
        y: 10
        width: pad.width - 20
        height: 40
        border.width: 2
        border.color: "black"
        radius: 10
        Text {
            objectName: "display"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 26
            text: pad.textBuffer
        }
    }
    Repeater {
        model: ["1", "2", "3", "AC", "4", "5", "6", "C", "7", "8", "9", "OK", ".", "0", "-"]
        Key {
            objectName: "key_" + modelData
            single: true
            key: modelData
            x: 10 + (index % 4) * 66
            y: 60 + Math.floor(index / 4) * 66
            height: modelData === "OK" ? 122 : 56
            enable: !(pad.numbersOnly && (modelData === "." || modelData === "-"))
            put: function () {
                pad.press(modelData)
            }
        }
    }
}
