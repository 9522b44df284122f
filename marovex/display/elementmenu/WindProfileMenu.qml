import QtQuick 2.15
import ".."
import "../utils"

// The wind profile's time span and the reference of its wind direction.
ElementMenuPage {
    id: page
    property var config: ({ "Timespan": 60000, "magnetic": false })
    heading: "Wind Profile Settings"
    headingCentred: true

    ListModel {
        id: spans
        ListElement { text: "30 sec"; ms: 30000 }
        ListElement { text: "1 min"; ms: 60000 }
        ListElement { text: "2 min"; ms: 120000 }
        ListElement { text: "5 min"; ms: 300000 }
        ListElement { text: "10 min"; ms: 600000 }
        ListElement { text: "30 min"; ms: 1800000 }
        ListElement { text: "1 hour"; ms: 3600000 }
        ListElement { text: "2 hour"; ms: 7200000 }
        ListElement { text: "3 hour"; ms: 10800000 }
        ListElement { text: "6 hour"; ms: 21600000 }
    }

    // The longest span that the stored one reaches; none below the first.
    function selectSpan() {
        var stored = config ? config["Timespan"] : undefined
        var selected = -1
        for (var i = 0; i < spans.count; ++i) {
            if (typeof stored === "number" && spans.get(i).ms <= stored) {
                selected = i
                console.log("Selected # ", i)
            }
        }
        timespan.index = selected
    }
    onConfigChanged: selectSpan()
    Component.onCompleted: selectSpan()

    Item {
        width: page.column.width
        height: 30
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Time Span"
            color: MXStyle.textColor
            font.pixelSize: 18
        }
        VtListSpin {
            id: timespan
            objectName: "Timespan"
            width: 150
            height: 30
            anchors.right: parent.right
            anchors.rightMargin: 20
            model: spans
            onClicked: {
                if (index < 0)
                    return
                var entry = spans.get(index)
                console.log(index, entry.text, entry.ms)
                page.writeNewConfigValue("Timespan", entry.ms)
            }
        }
    }
    VtCheckBox {
        objectName: "magnetic"
        text: "TWD in magnetic °M"
        checked: page.config["magnetic"] === true
        onClicked: page.writeNewConfigValue("magnetic", checked)
    }
}
