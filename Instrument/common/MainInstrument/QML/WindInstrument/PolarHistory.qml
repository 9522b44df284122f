import QtQuick 2.15

// The polar history in the middle of the wind dial: the polar picture with
// the trails of the last minute of the three wind angles drawn over it.
Item {
    id: history

    width: 200
    height: 200

    property bool awa_on: true
    property bool twa_on: true
    property bool opt_on: true
    property real awa_hist: 0.0
    property real twa_hist: 0.0
    property real opt_hist: 0.0

    Image {
        id: picture
        anchors.fill: parent
        source: "images/polar.png"
    }

    // GAP: the trails (the PolarPlot item of CustomComponents, centred on the
    // picture at 1/1.08 of its size, fed with the six properties above) are
    // added here once that item is part of the library.

    states: [
        State {
            name: "night"
            PropertyChanges { target: picture; source: "images/polar night.png" }
        }
    ]
}
