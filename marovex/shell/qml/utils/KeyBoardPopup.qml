import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."

// The on-screen keyboard. Call prepare() before open(); read textBuffer when
// it closes.
Popup {
    id: board
    property string textBuffer: ""
    property bool _capitals: false

    modal: true
    focus: true
    padding: 0
    width: layout.implicitWidth + 40
    height: layout.implicitHeight + 10
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: "#A0A0A0"
        border.width: 1
        border.color: MXStyle.textColor
        radius: 10
    }

    function prepare() {
        var item = board.parent
        while (item && item.parent && item.parent.parent)
            item = item.parent
        if (!item)
            return
        board.parent = item
        board.x = (item.width - board.width) / 2
        board.y = (item.height - board.height) / 2
    }
    function put(character) {
        textBuffer += character
    }

    readonly property var _rows: [
        { "normal": "1234567890-=", "shifted": "!@#$%^&*()_+", "indent": 10 },
        { "normal": "qwertyuiop[]", "shifted": "QWERTYUIOP{}", "indent": 30 },
        { "normal": "asdfghjkl;'\\", "shifted": "ASDFGHJKL:\"|", "indent": 10 },
        { "normal": "`zxcvbnm,./", "shifted": "~ZXCVBNM<>?", "indent": 30 }
    ]

    Column {
        id: layout
        x: 10
        y: 10
        spacing: 10
        Rectangle {
            width: 700
            height: 40
            border.width: 2
            border.color: "black"
            radius: 10
            Text {
                objectName: "display"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 26
                text: board.textBuffer
            }
        }
        Repeater {
            model: board._rows
            Row {
                id: keyRow
                property int rowIndex: index
                property var rowData: modelData
                x: modelData.indent
                spacing: 10
                Key {
                    visible: keyRow.rowIndex === 3
                    objectName: keyRow.rowIndex === 3 ? "key_shift" : ""
                    single: true
                    width: 80
                    key: board._capitals ? "abc" : "ABC"
                    put: function () {
                        board._capitals = !board._capitals
                    }
                }
                Repeater {
                    model: modelData.normal.length
                    Key {
                        objectName: "key_" + keyRow.rowData.normal.charAt(index)
                        key: keyRow.rowData.normal.charAt(index) + keyRow.rowData.shifted.charAt(index)
                        ul: board._capitals
                        put: board.put
                    }
                }
                Key {
                    visible: keyRow.rowIndex === 0 || keyRow.rowIndex === 1
                    objectName: keyRow.rowIndex === 0 ? "key_Del" : keyRow.rowIndex === 1 ? "key_Enter" : ""
                    single: true
                    width: 100
                    key: keyRow.rowIndex === 0 ? "Del" : "Enter"
                    put: function () {
                        if (keyRow.rowIndex === 0)
                            board.textBuffer = board.textBuffer.slice(0, -1)
                        else
                            board.close()
                    }
                }
            }
        }
        Key {
            objectName: "key_Space"
            anchors.horizontalCenter: parent.horizontalCenter
            single: true
            width: 500
            key: "Space"
            put: function () {
                board.textBuffer += " "
            }
        }
    }
}
