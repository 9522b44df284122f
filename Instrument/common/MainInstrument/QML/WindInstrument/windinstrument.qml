import QtQuick 2.15

// Face of the wind instrument: the dial with the true (blue) and apparent
// (red) wind needles, the optimal true wind angle marker, the polar history
// in the middle, the wind texts in the corners and the windex at the bottom
// right. The element sets `wind` once (its WindData) and `options` at every
// configuration; frame and userfont come from the instrument root.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string bgmode: "night"
    readonly property real imagesize: Math.min(width, height) * 0.96
    readonly property real windexsize: Math.min(height / 2.1, Math.max(width, height) / 5.3)

    // Replaced by the element's WindData.
    property QtObject wind: QtObject {
        property real awa: 0.0
        property real twa: 0.0
        property real awa_raw: 0.0
        property real opt_awa: 0.0
        property real opt_twa: 0.0
        property string tws: "0.0"
        property string aws: "0.0"
        property string awa_2d: "0"
        property string twa_2d: "0"
        property string opt_2d: "0"
    }
    // Replaced by the element's settings.
    property var options: ({
        "AWA_on": true,
        "TWA_on": true,
        "OPTTWA_on": true,
        "AW_Text_on": true,
        "TW_Text_on": true,
        "OPT_Text_on": true,
        "Windex_on": true,
        "Hist_AWA_on": true,
        "Hist_TWA_on": true,
        "Hist_OPT_TWA_on": true
    })

    property font descfont
    property font windfont
    property color truecolor: "#070783"
    property color apparentcolor: "#800000"
    property color optimalcolor: "#50cc50"

    function updateFont() {
        windfont = userfont
        windfont.bold = true
        windfont.pixelSize = Math.max(1, windexsize / 3.4)
        descfont = userfont
        descfont.bold = true
        descfont.pixelSize = Math.max(1, windexsize / 5.5)
    }

    onWindexsizeChanged: updateFont()

    Image {
        id: dialShadow
        x: dial.x - face.width / 150
        y: dial.y - face.width / 150
        width: dial.width
        height: dial.height
        z: 0
        source: "images/background shadow.png"
    }

    Image {
        id: dial
        objectName: "dial"
        anchors.centerIn: parent
        width: face.imagesize
        height: face.imagesize
        z: 1
        source: "images/background.png"
    }

    // The needles stand up from the dial's centre and turn about their
    // bottom edge; their shadows turn one degree further.
    Image {
        id: trueNeedle
        objectName: "trueNeedle"
        height: face.imagesize / 2.15
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        x: dial.x + dial.width / 2 - width / 2
        y: dial.y + dial.height / 2 - height
        z: 2
        opacity: 0.8
        visible: face.options.TWA_on === true
        source: "images/needle blue.png"
        transform: Rotation {
            origin.x: trueNeedle.width / 2
            origin.y: trueNeedle.height
            angle: face.wind.twa
        }
    }
    Image {
        id: trueNeedleShadow
        x: trueNeedle.x
        y: trueNeedle.y
        width: trueNeedle.width
        height: trueNeedle.height
        z: 1
        visible: trueNeedle.visible
        source: "images/needle shadow.png"
        transform: Rotation {
            origin.x: trueNeedleShadow.width / 2
            origin.y: trueNeedleShadow.height
            angle: face.wind.twa + 1
        }
    }

    Image {
        id: apparentNeedle
        objectName: "apparentNeedle"
        x: trueNeedle.x
        y: trueNeedle.y
        width: trueNeedle.width
        height: trueNeedle.height
        z: 2
        opacity: 0.8
        visible: face.options.AWA_on === true
        source: "images/needle red.png"
        transform: Rotation {
            origin.x: apparentNeedle.width / 2
            origin.y: apparentNeedle.height
            angle: face.wind.awa
        }
    }
    Image {
        id: apparentNeedleShadow
        x: trueNeedle.x
        y: trueNeedle.y
        width: trueNeedle.width
        height: trueNeedle.height
        z: 1
        visible: apparentNeedle.visible
        source: "images/needle shadow.png"
        transform: Rotation {
            origin.x: apparentNeedleShadow.width / 2
            origin.y: apparentNeedleShadow.height
            angle: face.wind.awa + 1
        }
    }

    // The optimal true wind angle marker sits on the dial's top edge and
    // turns about the dial's centre.
    Image {
        id: marker
        objectName: "optimalMarker"
        width: 1.8 * trueNeedle.width
        height: width
        x: dial.x + dial.width / 2 - width / 2
        y: dial.y
        z: 2
        visible: face.options.OPTTWA_on === true
        source: "images/marker blue.png"
        transform: Rotation {
            origin.x: marker.width / 2
            origin.y: dial.height / 2
            angle: face.wind.opt_twa
        }
    }
    Image {
        id: markerShadow
        x: marker.x
        y: marker.y
        width: marker.width
        height: marker.height
        z: 1
        visible: marker.visible
        source: "images/marker shadow.png"
        transform: Rotation {
            origin.x: markerShadow.width / 2
            origin.y: dial.height / 2
            angle: face.wind.opt_twa + 1
        }
    }

    PolarHistory {
        id: history
        objectName: "history"
        anchors.centerIn: dial
        width: face.imagesize / 2
        height: width
        z: 3
        state: face.bgmode
        awa_on: face.options.Hist_AWA_on === true
        twa_on: face.options.Hist_TWA_on === true
        opt_on: face.options.Hist_OPT_TWA_on === true
        awa_hist: face.wind.awa
        twa_hist: face.wind.twa
        opt_hist: face.wind.opt_twa
    }

    Column {
        objectName: "trueWindTexts"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 5
        anchors.topMargin: 5
        z: 2
        visible: face.options.TW_Text_on === true
        Text {
            text: "True Wind"
            font: face.descfont
            color: face.truecolor
        }
        Text {
            text: face.wind.tws + "kn"
            textFormat: Text.PlainText
            font: face.windfont
            color: face.truecolor
        }
        Text {
            text: face.wind.twa_2d + "\u00B0"
            textFormat: Text.PlainText
            font: face.windfont
            color: face.truecolor
        }
    }

    Column {
        objectName: "apparentWindTexts"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 5
        anchors.topMargin: 5
        z: 2
        visible: face.options.AW_Text_on === true
        Text {
            anchors.right: parent.right
            text: "Apparent Wind"
            font: face.descfont
            color: face.apparentcolor
        }
        Text {
            anchors.right: parent.right
            text: face.wind.aws + "kn"
            textFormat: Text.PlainText
            font: face.windfont
            color: face.apparentcolor
        }
        Text {
            anchors.right: parent.right
            text: face.wind.awa_2d + "\u00B0"
            textFormat: Text.PlainText
            font: face.windfont
            color: face.apparentcolor
        }
    }

    Column {
        objectName: "optimalTexts"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 5
        anchors.bottomMargin: 5
        z: 2
        visible: face.options.OPT_Text_on === true
        Text {
            text: face.wind.opt_2d + "\u00B0"
            textFormat: Text.PlainText
            font: face.windfont
            color: face.optimalcolor
        }
        Text {
            text: "Opt True"
            font: face.descfont
            color: face.optimalcolor
        }
    }

    Windex {
        id: windex
        objectName: "windex"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        width: face.windexsize
        height: face.windexsize
        z: 1
        state: face.bgmode
        visible: face.options.Windex_on === true
        windangle: face.wind.awa_raw
        opt_windangle: face.wind.opt_awa
        Behavior on windangle {
            RotationAnimation {
                duration: 120
                direction: RotationAnimation.Shortest
            }
        }
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges { target: dial; source: "images/background night.png" }
            PropertyChanges { target: trueNeedle; source: "images/needle blue night.png"; opacity: 0.9 }
            PropertyChanges { target: apparentNeedle; source: "images/needle red night.png"; opacity: 0.9 }
            PropertyChanges { target: dialShadow; visible: false }
            PropertyChanges { target: trueNeedleShadow; visible: false }
            PropertyChanges { target: apparentNeedleShadow; visible: false }
            PropertyChanges { target: markerShadow; visible: false }
            PropertyChanges { target: face; truecolor: "#0000ff"; apparentcolor: "#ff0000" }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges { target: face; border.color: "black" }
        }
    ]
}
