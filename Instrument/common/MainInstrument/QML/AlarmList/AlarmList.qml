import QtQuick 2.15

// Face of the alarm list element: the title, and the display texts of the
// active alarms (set by the element as "alarms") or "No alarms". The texts
// come from the server and are shown as plain text.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string bgmode: "night"
    property color textColor: "white"
    property color alarmColor: "#FF2626"
    property real maxfontSize: Math.max(1, Math.min(85, width / 10))
    property real lineheight: height / (alarms.length + 1) * 0.7
    property var alarms: []

    function updateFont() {
    }

    Text {
        objectName: "title"
        x: 0
        y: 0
        width: face.width / 2
        height: (face.height + face.width) * 0.045
        leftPadding: 6
        topPadding: 2
        text: "Active Alarms"
        textFormat: Text.PlainText
        font.pixelSize: face.maxfontSize
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        verticalAlignment: Text.AlignTop
        color: face.textColor
    }

    Text {
        objectName: "noAlarms"
        anchors.fill: parent
        visible: face.alarms.length === 0
        text: "No alarms"
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: face.maxfontSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: face.textColor
    }

    ListView {
        id: list
        objectName: "list"
        anchors.centerIn: parent
        width: face.width
        height: Math.min(contentHeight, face.height)
        spacing: face.lineheight / 2.1
        clip: true
        interactive: false
        model: face.alarms

        delegate: Text {
            objectName: "alarm"
            x: (list.width - width) / 2
            width: face.width * 0.94
            height: face.lineheight
            text: modelData
            textFormat: Text.PlainText
            color: face.alarmColor
            font.bold: true
            font.pixelSize: face.maxfontSize
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                border.color: "black"
                textColor: "black"
                alarmColor: "#AA0000"
            }
        }
    ]
}
