import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import Qt.labs.settings 1.0
import GlobalState 1.0
import "utils"
import "utils/dashboard.js" as Dash

// Marovex's home screen below the top bar: the boat's status, the chart, the
// latest events, the true wind histories, the compass and six chosen values.
// The window calls reloadConfig() once the server connection is set up and
// after each configuration reload, and reloadEvents() when the server's
// events changed.
Rectangle {
    id: board
    objectName: "dashBoard"
    color: MXStyle.background

    readonly property real leftWidth: width * 0.65
    readonly property real rightWidth: width - leftWidth
    readonly property real statusHeight: height * 0.20
    readonly property int eventCount: 10
    property alias eventModel: events

    function reloadConfig() {
        DataManager.reloadDataDefinitions()
        MXLogin.loadBoatName()
        MXLogin.loadBoatImage()
    }

    function reloadEvents() {
        _loadEvents(false)
    }
    // repeated: the event timer's tick, skipped while the server client is
    // busy (the next tick asks again).
    function _loadEvents(repeated) {
        var show = function (result) {
            if (!Array.isArray(result)) {
                console.log("Dashboard: events answer is not a list")
                return
            }
            var rows = Dash.eventRows(result)
            events.clear()
            for (var i = 0; i < rows.length; ++i)
                events.append(rows[i])
            eventList.positionViewAtBeginning()
        }
        var params = { "type": null, "count": eventCount }
        if (repeated === true)
            WebAPI.poll("getEvent", params, show)
        else
            WebAPI.request("getEvent", params, show)
    }

    function submitEvent(text) {
        var trimmed = String(text).trim()
        if (trimmed.length === 0)
            return false
        var time = Qt.formatTime(new Date(), "HH:mm:ss")
        console.log("Creating event on " + time + " by: Marovex")
        WebAPI.request("createEvent", { "type": "debug",
                                         "data": { "time": time, "text": trimmed, "who": "Marovex" } })
        return true
    }

    function resetTrip() {
        console.log("Reset Trip")
        WebAPI.request("resetTripLog", null)
    }

    // The six data cells' values; the selection dialog writes the same keys.
    Settings {
        id: cells
    }
    property var cellIds: readCellIds()
    function readCellIds() {
        var ids = []
        for (var i = 0; i < 6; ++i) {
            var v = Number(cells.value("valueID" + (i + 1), Dash.defaultValueIds[i]))
            ids.push(isNaN(v) ? Dash.defaultValueIds[i] : v)
        }
        return ids
    }

    ListModel {
        id: events
    }

    Timer {
        id: eventTimer
        interval: 10000
        repeat: true
        triggeredOnStart: true
        running: WebAPI.connected
        onTriggered: board._loadEvents(true)
    }

    // Status area.
    Item {
        id: statusArea
        width: board.width
        height: board.statusHeight

        Image {
            id: boatImage
            objectName: "boatImage"
            x: 10
            y: 10
            height: Math.max(0, statusArea.height - 20)
            width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : height
            fillMode: Image.PreserveAspectFit
            autoTransform: true
            sourceSize.width: 400
            sourceSize.height: 400
            source: MXLogin.boatImageSource
            onStatusChanged: {
                console.log("Dashboard Boat Image status = " + status)
                if (status === Image.Error)
                    MXLogin.boatImageSource = MXLogin.defaultBoatImage
            }
        }

        Item {
            id: statusWindow
            x: boatImage.x + boatImage.width + 10
            y: 10
            width: Math.max(0, statusArea.width - x - 5)
            height: Math.max(0, statusArea.height - 20)
            readonly property real cellWidth: width / 4

            StatusInfoElement { x: 0; y: 0; label: "Ship:"; text: MXLogin.boatName }
            StatusInfoElement { x: statusWindow.cellWidth; y: 0; label: "Local time:"; valueId: 122 }
            StatusInfoElement { x: 2 * statusWindow.cellWidth; y: 0; label: "Average speed:"; valueId: 1343 }
            StatusInfoElement { x: 3 * statusWindow.cellWidth; y: 0; label: "Distance over ground:"; valueId: 1340 }
            StatusInfoElement {
                x: 0; y: statusWindow.height / 2
                label: "Processor:"
                text: GlobalState.modelName(GlobalState.ModelCode)
            }
            StatusInfoElement {
                x: statusWindow.cellWidth; y: statusWindow.height / 2
                label: "Trip duration:"; valueId: 1339
            }
            StatusInfoElement {
                x: 3 * statusWindow.cellWidth; y: statusWindow.height / 2
                label: "Distance over water:"; valueId: 109
            }

            Rectangle {
                id: tripButton
                objectName: "tripButton"
                x: 2 * statusWindow.cellWidth
                y: statusWindow.height / 2 + 6
                width: 100
                height: 38
                radius: 6
                visible: GlobalState.Pin === ""
                enabled: DataManager.tripActive
                color: enabled ? MXStyle.menuBackground : MXStyle.background
                border.width: MXStyle.dayNight ? 0 : 1
                border.color: MXStyle.highlitedText
                property alias text: tripText.text
                signal clicked
                Text {
                    id: tripText
                    anchors.centerIn: parent
                    color: MXStyle.dayNight ? MXStyle.textColor : MXStyle.highlitedText
                    textFormat: Text.PlainText
                    text: tripButton.enabled ? "Reset Trip" : "No Trip"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: tripButton.clicked()
                }
                onClicked: tripDialog.open()
            }
        }
    }

    // Left column: chart, then events and the wind histories.
    MapElement {
        id: chart
        objectName: "chart"
        x: 0
        y: statusArea.height
        width: board.leftWidth
        height: board.height * 0.5
    }

    Item {
        id: lowerStrip
        x: 0
        y: chart.y + chart.height
        width: board.leftWidth
        height: board.height * 0.30
        readonly property real historyWidth: Math.max(0, (width - 400) / 2 - 20)

        ListView {
            id: eventList
            objectName: "eventList"
            width: 400
            height: parent.height
            clip: true
            model: events
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: Rectangle {
                objectName: "eventRow" + index
                width: eventList.width
                height: 30
                color: rowMouse.pressed ? "grey" : "transparent"
                property string rowText: Qt.formatDateTime(new Date(model.timestamp * 1000), "yy/MM/dd HH:mm:ss")
                                         + " " + Dash.eventText(model.text)
                property string whoText: Dash.eventWho(model.who)
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 15
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 15
                    color: MXStyle.textColor
                    textFormat: Text.PlainText
                    text: parent.rowText
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 15
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 15
                    color: MXStyle.textColor
                    textFormat: Text.PlainText
                    text: parent.whoText
                }
                Rectangle {
                    x: 15
                    width: parent.width - 15
                    height: 1
                    anchors.bottom: parent.bottom
                    color: "#A0A0A0"
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    onClicked: eventList.currentIndex = index
                }
            }
        }
        Rectangle {
            anchors.fill: eventList
            gradient: Gradient {
                GradientStop { position: 0.0; color: MXStyle.dayNight ? "#00FFFFFF" : "#00000000" }
                GradientStop { position: 1.0; color: MXStyle.dayNight ? "#DDFFFFFF" : "#80000000" }
            }
        }
        Item {
            id: addEventButton
            objectName: "addEventButton"
            width: 40
            height: 40
            x: (eventList.width - width) / 2
            y: eventList.height - height - 5
            visible: Dash.gpsTimeKnown(DataManager.curGpsTime)
            Image {
                id: plus
                anchors.fill: parent
                source: "qrc:/images/plus.png"
                sourceSize.width: 40
                sourceSize.height: 40
                visible: false
            }
            ColorOverlay {
                anchors.fill: plus
                source: plus
                color: MXStyle.dayNight ? "#60FFFFFF" : "#B0FFFFFF"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: eventPopup.open()
            }
        }

        VertGraph {
            id: twdGraph
            objectName: "twdGraph"
            x: 420
            width: lowerStrip.historyWidth
            height: parent.height
            valueId: 115
            description: "TWD"
        }
        ScaleGraph {
            x: twdGraph.x + twdGraph.width
            width: 20
            height: parent.height
        }
        VertGraph {
            objectName: "twsGraph"
            x: twdGraph.x + twdGraph.width + 20
            width: lowerStrip.historyWidth
            height: parent.height
            valueId: 112
            description: "TWS"
        }
    }

    // Right column: compass, then the six values.
    ComboElement {
        id: compass
        objectName: "compass"
        x: board.leftWidth
        y: statusArea.height
        width: board.rightWidth
        height: board.height * 0.5
    }

    Item {
        id: dataBlock
        x: board.leftWidth
        y: compass.y + compass.height
        width: board.rightWidth
        height: board.height * 0.30

        Repeater {
            model: 6
            ValueElement {
                objectName: "dataCell" + (index + 1)
                x: index % 2 === 0 ? 5 : 5 + dataBlock.width / 2
                y: Math.floor(index / 2) * dataBlock.height / 3
                width: dataBlock.width / 2 - 5
                height: dataBlock.height / 3
                valueId: board.cellIds[index]
                MouseArea {
                    anchors.fill: parent
                    onPressAndHold: {
                        selectLoader.setSource("qrc:/utils/ValueSelectDialog.qml",
                                               { "valueIndex": index + 1, "usedLoader": selectLoader })
                    }
                }
            }
        }
        Loader {
            id: selectLoader
            objectName: "valueSelectLoader"
            onStatusChanged: {
                if (status === Loader.Null)
                    board.cellIds = board.readCellIds()
            }
        }
    }

    // The trip question.
    Popup {
        id: tripDialog
        objectName: "tripDialog"
        modal: true
        anchors.centerIn: parent
        padding: 20
        background: Rectangle {
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
            radius: 10
        }
        Column {
            spacing: 15
            Text {
                font.pixelSize: 22
                color: MXStyle.textColor
                text: "Rest Trip"
            }
            Text {
                font.pixelSize: 18
                color: MXStyle.textColor
                text: "Reset and Save current Trip information?"
            }
            Row {
                spacing: 20
                VtButton {
                    objectName: "tripYes"
                    text: "Yes"
                    width: 80
                    onClicked: {
                        tripDialog.close()
                        board.resetTrip()
                    }
                }
                VtButton {
                    objectName: "tripNo"
                    text: "No"
                    width: 80
                    onClicked: tripDialog.close()
                }
            }
        }
    }

    // Creating an event.
    Popup {
        id: eventPopup
        objectName: "eventPopup"
        modal: true
        focus: true
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 0
        background: Rectangle {
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
            radius: 10
        }
        contentWidth: 500
        contentHeight: header.height + eventArea.height + submit.height + 90
        onOpened: {
            if (!MXStyle.mobilePlatform)
                eventText.forceActiveFocus()
        }
        onClosed: {
            eventText.text = ""
            Qt.inputMethod.hide()
        }

        Text {
            id: header
            x: 20
            y: 10
            font.pixelSize: 28
            color: MXStyle.textColor
            text: "Create a moment:"
        }
        Rectangle {
            id: eventArea
            x: 20
            y: header.y + header.height + 20
            width: eventPopup.contentWidth - 40
            height: 100
            color: MXStyle.background
            border.color: MXStyle.textColor
            border.width: 1
            radius: 8
            TextArea {
                id: eventText
                objectName: "eventText"
                anchors.fill: parent
                font.pixelSize: 24
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                textFormat: TextEdit.PlainText
                color: MXStyle.textColor
                placeholderText: "What's going on..."
                background: null
                MouseArea {
                    anchors.fill: parent
                    enabled: MXStyle.mobilePlatform
                    onClicked: {
                        keyboard.prepare()
                        keyboard.textBuffer = eventText.text
                        keyboard.open()
                    }
                }
            }
        }
        VtButton {
            id: submit
            objectName: "submitButton"
            text: "Submit"
            width: 80
            height: 30
            x: (eventPopup.contentWidth - width) / 2
            y: eventArea.y + eventArea.height + 20
            onClicked: {
                board.submitEvent(eventText.text)
                eventPopup.close()
            }
        }
        KeyBoardPopup {
            id: keyboard
            onClosed: eventText.text = keyboard.textBuffer
        }
    }
}
