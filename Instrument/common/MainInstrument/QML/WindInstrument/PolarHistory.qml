import QtQuick 2.15
import CustomComponents 1.0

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

    PolarPlot {
        objectName: "polarPlot"
        anchors.centerIn: picture
        width: picture.width / 1.08
        height: picture.height / 1.08
        awa_on: history.awa_on
        twa_on: history.twa_on
        opt_on: history.opt_on
        awa_hist: history.awa_hist
        twa_hist: history.twa_hist
        opt_hist: history.opt_hist
    }

    states: [
        State {
            name: "night"
            PropertyChanges { target: picture; source: "images/polar night.png" }
        }
    ]
}
