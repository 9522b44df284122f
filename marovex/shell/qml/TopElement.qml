import QtQuick 2.15
import MenuManager 1.0
import GlobalState 1.0
import "."

// The top bar above the page area: back, man overboard, logo, the server's
// mode and the menu button.
Rectangle {
    id: bar
    height: 40
    color: MXStyle.background
    // The white pictures are drawn black on the light day background.
    readonly property string daySuffix: MXStyle.dayNight ? "_day" : ""

    Item {
        id: back
        objectName: "backButton"
        x: 8
        width: 50
        height: parent.height
        readonly property bool shown: MenuManager.hasPage && WebAPI.connected
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - 4
            fillMode: Image.PreserveAspectFit
            source: "qrc:/images/navigation_previous_item" + bar.daySuffix + ".png"
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -10
            enabled: back.shown
            onClicked: MenuManager.popPage()
        }
    }

    Rectangle {
        objectName: "mobButton"
        color: "red"
        radius: 6
        height: parent.height - 6
        width: mobText.implicitWidth + 20
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: logo.left
        anchors.rightMargin: 50
        visible: DataManager.manOverboard
        Text {
            id: mobText
            anchors.centerIn: parent
            text: "Man Overboard"
            font.pixelSize: 20
            color: "Yellow"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: MenuManager.openPopUp("MOBPopUp.qml")
        }
    }

    Image {
        id: logo
        objectName: "logoButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        fillMode: Image.PreserveAspectFit
        // The product logo of the status screen, dark by day.
        source: "qrc:/images/logo" + bar.daySuffix + ".png"
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (WebAPI.connected)
                    MenuManager.closeAll()
            }
        }
    }

    Text {
        id: mode
        objectName: "modeText"
        anchors.left: logo.right
        anchors.leftMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        color: "red"
        font.bold: true
        textFormat: Text.PlainText
        text: GlobalState.DemoMode ? "DEMO" : ""
    }

    Timer {
        id: modeTimer
        interval: 2000
        repeat: true
        triggeredOnStart: true
        running: WebAPI.connected
        onTriggered: WebAPI.poll("getService", {"name": "Simulation"}, function (result) {
            mode.text = (GlobalState.DemoMode ? "DEMO  " : "") + (GlobalState.DevMode ? "DEVELOPMENT  " : "")
                    + (result === null || result === undefined ? "" : String(result))
        })
        onRunningChanged: {
            if (!running)
                mode.text = "NOT CONNECTED"
        }
    }

    Item {
        id: menuButton
        objectName: "menuButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height - 14
        width: height
        visible: WebAPI.connected
        onVisibleChanged: MenuManager.closeMenu()
        Image {
            objectName: "menuImage"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            source: "qrc:/images/" + (MenuManager.hasMenu ? "cross" : "menu") + bar.daySuffix + ".png"
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -10
            onClicked: {
                if (MenuManager.hasMenu)
                    MenuManager.closeMenu()
                else
                    MenuManager.openMenu()
            }
        }
    }
}
