import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."

// A labelled text field. On mobile platforms a tap opens the numeric pad or
// the keyboard pop-up instead of the platform's keyboard.
Item {
    id: input
    property string label: ""
    property int labelWidth: caption.implicitWidth
    property alias text: field.text
    property alias font: field.font
    property int inputFieldSize: 200
    property alias inputMask: field.inputMask
    property alias inputMethodHints: field.inputMethodHints
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property color textColor: MXStyle.textColor
    property alias horizontalAlignment: field.horizontalAlignment
    property alias validator: field.validator
    signal editingFinished

    property bool _finishing: false

    implicitWidth: labelWidth + inputFieldSize + 20
    implicitHeight: field.height

    function finish() {
        if (_finishing)
            return
        _finishing = true
        if (field.inputMethodHints & Qt.ImhFormattedNumbersOnly)
            field.text = field.text.replace(/,/g, ".")
        input.editingFinished()
        field.focus = false
        _finishing = false
    }

    function _openPad() {
        var hints = field.inputMethodHints
        var component = Qt.createComponent((hints & (Qt.ImhDigitsOnly | Qt.ImhFormattedNumbersOnly))
                                           ? "NumericKeypadPopup.qml" : "KeyBoardPopup.qml")
        var pad = component.createObject(input, (hints & Qt.ImhDigitsOnly) ? { "numbersOnly": true } : {})
        pad.prepare()
        pad.textBuffer = field.text
        pad.closed.connect(function () {
            field.text = pad.textBuffer
            input.finish()
            pad.destroy()
        })
        pad.open()
    }

    Text {
        id: caption
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        visible: input.label !== ""
        text: input.label
        color: input.textColor
        font: field.font
    }
    TextField {
        id: field
        objectName: "field"
        x: input.label !== "" ? caption.x + input.labelWidth + 20 : 0
        width: input.width - x
        color: "black"
        selectByMouse: true
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 30
            border.color: input.textColor
            color: field.activeFocus ? "#ECC" : field.enabled ? "#DCDCDC" : "#AAA"
        }
        onEditingFinished: input.finish()
        MouseArea {
            anchors.fill: parent
            enabled: MXStyle.mobilePlatform
            onClicked: input._openPad()
        }
    }
}
