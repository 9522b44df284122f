import QtQuick 2.15
import CustomComponents 1.0

// Root of a dashboard: the elements' faces are created in this item's context
// and read frame, userfont, fontfamily and digitSize from it. Its signals
// clicked(x, y) and pressAndHold(x, y) come with InstrumentRoot.
InstrumentRoot {
    id: root

    property bool frame: true
    property alias userfont: metrics.font
    property alias fontfamily: metrics.font.family
    property real digitSize: 1.0

    FontMetrics {
        id: metrics
        font.pixelSize: 140
        font.kerning: false
        font.preferShaping: false
        font.hintingPreference: Font.PreferNoHinting
    }

    // Faces scale their digits by digitSize so that a number fills the full
    // height of the font, not only the height of a digit.
    onFontfamilyChanged: {
        var full = metrics.tightBoundingRect("Üg").height
        var digit = metrics.tightBoundingRect("0").height
        if (digit > 0)
            digitSize = full / digit
        console.log("update digit size " + digitSize)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked(mouse.x, mouse.y)
        onPressAndHold: root.pressAndHold(mouse.x, mouse.y)
    }

    Rectangle {
        objectName: "selection"
        property color pen: "black"
        color: "transparent"
        border.width: 2
        border.color: pen
        z: 2
        visible: false
    }
}
