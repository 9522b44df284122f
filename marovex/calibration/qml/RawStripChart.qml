import QtQuick 2.15
import ".."

// The last minute of a raw reading, sampled every 200 ms while the server is
// connected, divided by `divisor` for display.
StripChart {
    id: chart
    property var reader
    property real divisor: 1

    color: "grey"
    border.color: MXStyle.textColor
    updateRate: 200
    nSamples: 300

    Timer {
        interval: 200
        repeat: true
        running: WebAPI.connected
        onTriggered: {
            var v = chart.reader ? chart.reader.value : undefined
            if (typeof v === "number")
                chart.updateValue(v / chart.divisor)
        }
    }
}
