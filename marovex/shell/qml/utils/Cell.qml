import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."

// One cell of an editable table. Reports an edit through cellChanged().
Item {
    id: cell
    property color color: "#DCDCDC"
    property alias value: field.text
    property bool changed: false
    property alias font: field.font
    property alias inputMask: field.inputMask
    property alias inputMethodHints: field.inputMethodHints
    property alias placeholderText: field.placeholderText
    property color textColor: "black"
    signal cellChanged

    property bool _finishing: false

    width: 60
    height: 30

    function finish() {
        if (_finishing)
            return
        _finishing = true
        if (field.inputMethodHints & Qt.ImhFormattedNumbersOnly)
            field.text = field.text.replace(/,/g, ".")
        if (changed)
            cell.cellChanged()
        changed = false
        field.focus = false
        _finishing = false
    }

    function _openPad() {
        var component = Qt.createComponent("NumericKeypadPopup.qml")
        var pad = component.createObject(cell)
        pad.prepare()
        pad.textBuffer = field.text
        pad.closed.connect(function () {
            cell.changed = true
            field.text = pad.textBuffer
            cell.finish()
            pad.destroy()
        })
        pad.open()
    }

    TextField {
        id: field
        objectName: "field"
        anchors.fill: parent
        color: cell.textColor
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 20
        placeholderTextColor: "#BBB"
        selectByMouse: true
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 30
            border.color: "grey"
            radius: 2
            color: field.activeFocus ? "#ECC" : field.enabled ? "#CCC" : cell.color
        }
        onTextEdited: cell.changed = true
        onEditingFinished: cell.finish()
        MouseArea {
            anchors.fill: parent
            enabled: MXStyle.mobilePlatform
            onClicked: cell._openPad()
        }
    }
}
