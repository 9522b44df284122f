import QtQuick 2.15
import QtGraphicalEffects 1.12

// A row of up to five seven-segment digits, vertically centred and filled
// from the left, tinted as a whole in textcolor: the segment images give the
// shapes, the overlay gives the colour.
Item {
    id: number

    property string value: ""
    property color textcolor: "white"

    readonly property int places: 5
    // The characters shown: at most the last five of the value.
    readonly property string shown: value.length > places ? value.slice(value.length - places) : value
    readonly property real digitHeight: shown.length > 0
                                        ? Math.max(0, Math.min(422 * width / (320 * shown.length), 0.9 * height))
                                        : 0
    // Neighbouring digits overlap by 60/422 of the digit height.
    readonly property real overlap: 60 / 422 * digitHeight

    function digitWidth(character) {
        return (character === "." ? 0.5 : 0.75) * digitHeight
    }

    // Left edge of the digit showing shown[index].
    function digitX(index) {
        var x = 0
        for (var i = 0; i < index; ++i)
            x += digitWidth(shown.charAt(i)) - overlap
        return x
    }

    Item {
        id: digits
        objectName: "digits"
        x: 0
        y: (number.height - height) / 2
        width: number.shown.length > 0
               ? number.digitX(number.shown.length - 1) + number.digitWidth(number.shown.charAt(number.shown.length - 1))
               : 0
        height: number.digitHeight
        // One overlay tints the whole row.
        layer.enabled: true
        layer.effect: ColorOverlay {
            color: number.textcolor
        }

        // Place k (5 down to 1) shows the character at index n - k of the
        // value and is present only when the value has at least k characters.
        Repeater {
            model: number.places
            SegDigit {
                readonly property int place: number.places - index
                readonly property int position: number.shown.length - place
                objectName: "place" + place
                present: position >= 0
                character: present ? number.shown.charAt(position) : ""
                x: present ? number.digitX(position) : 0
                height: number.digitHeight
            }
        }
    }
}
