import QtQuick 2.15
import ".."
import "../utils"

// A labelled whole-number field of one setting. Whatever path the text took
// (typed, or the touch keypad that passes the validator by), only a whole
// number within the range is written; anything else shows the stored value
// again.
VtTextInput {
    id: field
    property string key: ""
    property var stored: undefined
    property int lowest: -9999
    property int highest: 9999
    signal accepted(int value)

    width: parent ? parent.width : implicitWidth
    inputFieldSize: 100
    horizontalAlignment: TextInput.AlignRight
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: IntValidator { bottom: field.lowest; top: field.highest }
    text: storedText()

    function storedText() {
        return stored === undefined ? "" : String(stored)
    }

    onEditingFinished: {
        var text = field.text.trim()
        var number = /^[+-]?[0-9]+$/.test(text) ? parseInt(text, 10) : NaN
        if (isNaN(number) || number < lowest || number > highest) {
            // Shown again, and following new settings as before the edit.
            field.text = Qt.binding(storedText)
            return
        }
        accepted(number)
    }
}
