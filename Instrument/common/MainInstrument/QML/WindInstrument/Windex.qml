import QtQuick 2.15

// The windex: a masthead wind vane seen from below, turned by the raw
// apparent wind angle, with the close-hauled limit marks hanging aft from the
// centre at plus and minus the optimal apparent wind angle and a mark at the
// bow.
Item {
    id: windex

    width: 150
    height: 150

    property real windangle: 0.0
    property real opt_windangle: 35.0

    readonly property real backgroundSize: 0.96 * Math.min(width, height)
    readonly property real limitLength: 0.87 * backgroundSize / 2

    Image {
        id: background
        anchors.centerIn: parent
        width: windex.backgroundSize
        height: windex.backgroundSize
        opacity: 0.6
        z: 0
        source: "images/verklicker background.png"
    }

    // The vane and its shadow turn about their own centres, which sit on the
    // background's centre.
    Image {
        id: vane
        objectName: "vane"
        anchors.centerIn: background
        height: 0.87 * background.height
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        rotation: windex.windangle
        z: 4
        source: "images/verklicker.png"
    }
    Image {
        id: vaneShadow
        anchors.centerIn: background
        height: background.height
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        rotation: windex.windangle + 1
        z: 3
        source: "images/verklicker shadow.png"
    }

    // Limit marks: their top end is the centre, and they turn about it.
    Image {
        id: portLimit
        height: windex.limitLength
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        x: background.x + background.width / 2 - width / 2
        y: background.y + background.height / 2
        z: 1
        source: "images/limit.png"
        transform: Rotation {
            origin.x: portLimit.width / 2
            origin.y: 0
            angle: windex.opt_windangle
        }
    }
    Image {
        id: starboardLimit
        height: windex.limitLength
        width: portLimit.width
        x: portLimit.x
        y: portLimit.y
        z: 1
        source: portLimit.source
        transform: Rotation {
            origin.x: starboardLimit.width / 2
            origin.y: 0
            angle: -windex.opt_windangle
        }
    }
    Image {
        id: topLimit
        height: windex.limitLength
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        x: background.x + background.width / 2 - width / 2
        y: background.y + background.height / 2 - height
        z: 1
        source: "images/limit top.png"
    }

    Image {
        id: cap
        anchors.centerIn: background
        width: background.height / 10
        height: width
        z: 5
        source: "images/middle.png"
    }

    states: [
        State {
            name: "night"
            PropertyChanges { target: background; source: "images/verklicker background night.png" }
            PropertyChanges { target: vane; source: "images/verklicker night.png" }
            PropertyChanges { target: vaneShadow; visible: false }
            PropertyChanges { target: portLimit; source: "images/limit night.png" }
            PropertyChanges { target: topLimit; source: "images/limit night top.png" }
            PropertyChanges { target: cap; source: "images/middle night.png" }
        }
    ]
}
