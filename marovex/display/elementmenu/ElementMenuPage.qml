import QtQuick 2.15
import ".."

// The frame every element settings page shares: the element's address, its
// settings map, the heading over the box of controls and the writes.
Rectangle {
    id: page
    property int position: -1
    property int presetNr: -1
    property int elementNr: -1
    property alias heading: title.text
    property alias headingCentred: title.centred
    property real leftMargin: 15
    property real rightMargin: 15
    property real topMargin: 25
    property real bottomMargin: 15
    default property alias controls: column.data
    readonly property alias column: column
    property bool _alive: true

    signal settingsChanged

    width: 600
    height: 500
    color: MXStyle.background
    Component.onDestruction: _alive = false

    // An answer may arrive after the page was replaced: it then does nothing.
    function _answered() {
        return function () {
            if (page && page._alive === true)
                page.settingsChanged()
        }
    }

    function writeNewConfigValue(name, value) {
        console.log("Writing", name, "=", value)
        WebAPI.request("writeElementConfig", {
                           "monitorNr": position, "presetNr": presetNr, "elementNr": elementNr,
                           "name": name, "value": value
                       }, _answered())
    }

    function writeGlobal(element, name, value) {
        console.log("Writing", name, "=", value)
        WebAPI.request("writeElementGlobal", { "element": element, "name": name, "value": value },
                       _answered())
    }

    Text {
        id: title
        objectName: "heading"
        property bool centred: false
        x: centred ? (page.width - width) / 2 : 0
        color: MXStyle.textColor
        font.pixelSize: 22
    }
    Rectangle {
        id: box
        y: 30
        width: page.width
        height: page.height - 30
        color: MXStyle.menuBackground
        border.width: 1
        border.color: MXStyle.textColor
        Column {
            id: column
            objectName: "controls"
            x: page.leftMargin
            y: page.topMargin
            width: box.width - page.leftMargin - page.rightMargin
            spacing: 10
        }
    }
}
