import QtQuick 2.15

// One seven-segment character from the segment images: "0" to "9", "-"
// (middle segment) and "." (a narrow period); anything else shows nothing.
// Segments: A top, B upper right, C lower right, D bottom, E lower left,
// F upper left, G middle.
Item {
    id: digit

    property string character: ""
    property bool present: true
    readonly property bool period: character === "."
    // The lit segments, e.g. "BC" for a 1.
    readonly property string segments: segmentsOf(character)

    visible: present
    width: (period ? 0.5 : 0.75) * height

    function segmentsOf(c) {
        switch (c) {
        case "0": return "ABCDEF"
        case "1": return "BC"
        case "2": return "ABDEG"
        case "3": return "ABCDG"
        case "4": return "BCFG"
        case "5": return "ACDFG"
        case "6": return "CDEFG"
        case "7": return "ABC"
        case "8": return "ABCDEFG"
        case "9": return "ABCFG"
        case "-": return "G"
        default: return ""
        }
    }

    Repeater {
        model: ["A", "B", "C", "D", "E", "F", "G"]
        Image {
            objectName: "seg" + modelData
            anchors.fill: parent
            source: "images/Seg" + modelData + ".png"
            visible: digit.segments.indexOf(modelData) >= 0
            smooth: true
            mipmap: true
        }
    }

    Image {
        objectName: "period"
        anchors.fill: parent
        source: "images/Period.png"
        visible: digit.period
        smooth: true
        mipmap: true
    }
}
