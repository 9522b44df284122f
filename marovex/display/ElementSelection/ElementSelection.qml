import QtQuick 2.15
import GlobalState 1.0

// The row of element types with which the display configuration changes the
// selected element's type; it only reports the chosen type.
Rectangle {
    id: strip
    property bool muroMode: false
    property int scroll: 200
    signal clicked(string name)

    property var elements: [
        { "name": "Value", "icon": "images/data.png" },
        { "name": "WindInstrument", "icon": "images/wind.png" },
        { "name": "Compass", "icon": "images/compass.png" },
        { "name": "Plot2D", "icon": "images/plot.png" },
        { "name": "Gauge", "icon": "images/gauge.png" },
        { "name": "BarGauge", "icon": "images/bargauge.png" },
        { "name": "VBarGauge", "icon": "images/vbargauge.png" },
        { "name": "SevenSegment", "icon": "images/sevensegment.png" },
        { "name": "WindProfile", "icon": "images/windprofile.png" },
        { "name": "Telltale", "icon": "images/telltale.png" },
        { "name": "Video", "icon": "images/video.png" },
        { "name": "Picture", "icon": "images/picture.png" },
        { "name": "AlarmList", "icon": "images/alarms.png" }
    ]
    // Monochrome e-paper displays show values only.
    property var elements_muro: [{ "name": "Value", "icon": "images/data.png" }]

    width: 600
    height: 100
    color: GlobalState.DayMode ? "#111" : "black"
    border.width: 2
    border.color: GlobalState.DayMode ? "grey" : "white"
    radius: 2

    function scrollBack() {
        list.contentX = list.contentX <= scroll ? 0 : list.contentX - scroll
    }
    function scrollOn() {
        var end = Math.max(0, list.contentWidth - list.width)
        list.contentX = end - list.contentX < scroll ? end : list.contentX + scroll
    }

    MouseArea {
        id: leftArea
        objectName: "leftArrow"
        x: strip.border.width
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: strip.height - 10
        onClicked: strip.scrollBack()
        Image {
            anchors.centerIn: parent
            width: 50
            height: 50
            source: "images/left_arrow.png"
        }
    }
    MouseArea {
        id: rightArea
        objectName: "rightArrow"
        x: strip.width - strip.border.width - width
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: strip.height - 10
        onClicked: strip.scrollOn()
        Image {
            anchors.centerIn: parent
            width: 50
            height: 50
            source: "images/right_arrow.png"
        }
    }
    ListView {
        id: list
        objectName: "elementList"
        x: leftArea.x + leftArea.width
        width: strip.width - 2 * leftArea.width - 2 * strip.border.width
        height: strip.height
        orientation: ListView.Horizontal
        clip: true
        contentWidth: width * 1.6
        model: strip.muroMode ? strip.elements_muro : strip.elements
        delegate: Item {
            width: strip.height + 10 + 4
            height: strip.height
            MouseArea {
                objectName: modelData.name
                x: 4
                y: 4
                width: strip.height + 10
                height: strip.height - 10
                onClicked: strip.clicked(modelData.name)
                Image {
                    objectName: "icon"
                    anchors.centerIn: parent
                    width: parent.width - 4
                    height: parent.height - 4
                    fillMode: Image.PreserveAspectFit
                    source: modelData.icon
                }
            }
        }
    }
}
