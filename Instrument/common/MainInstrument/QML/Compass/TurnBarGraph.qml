import QtQuick 2.15

// A row of LEDs along the top of the compass: three of them are lit, and the
// lit group moves by one LED per degree ("FULL") or per tenth of a degree
// (any other resolution) as the heading changes, wrapping round the row.
Item {
    id: bar

    width: 400
    height: 20

    property real value: 0.0
    property string resMode: "ONETENTH"
    property string bgmode: "night"

    // At least one pixel apart, so that a narrow bar still has a finite row.
    readonly property int pitch: Math.max(1, Math.floor(0.05 * width))
    readonly property int ledCount: Math.max(0, Math.floor(width / pitch))
    // Follows the middle of the row until the heading first moves it.
    property int position: Math.floor(ledCount / 2)
    property bool started: false
    property real previous: 0

    function steps(v) {
        return Math.round(resMode === "FULL" ? Number(v.toFixed(0)) : Number(v.toFixed(1)) * 10)
    }

    onValueChanged: {
        var v = steps(value)
        if (started && ledCount > 0) {
            var next = (position + (v - previous)) % ledCount
            position = next < 0 ? ledCount - 1 : next
        }
        started = true
        previous = v
    }

    Row {
        id: leds
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: bar.ledCount
            Item {
                width: bar.pitch
                height: bar.height
                Rectangle {
                    readonly property bool lit: Math.abs(index - bar.position) <= 1
                    width: Math.max(1, bar.pitch - 1)
                    height: parent.height
                    color: lit ? "red" : "transparent"
                    border.width: lit ? 0 : 1
                    border.color: bar.bgmode === "day" ? "black" : "white"
                }
            }
        }
    }
}
