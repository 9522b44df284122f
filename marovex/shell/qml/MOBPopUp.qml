import QtQuick 2.15
import MenuManager 1.0
import "."
import "utils"

// Asks before the man-overboard tracking is stopped.
Rectangle {
    width: 400
    height: 150
    color: MXStyle.menuBackground
    border.width: 1
    border.color: MXStyle.textColor

    Image {
        id: warning
        x: 20
        y: 20
        width: 80
        height: 80
        source: "qrc:/images/warning.png"
    }
    Text {
        anchors.verticalCenter: warning.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 20
        font.pixelSize: 20
        color: MXStyle.textColor
        text: "Stop Man Overboard tracking?"
    }
    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        spacing: 20
        VtButton {
            objectName: "mobYes"
            width: 60
            text: "Yes"
            onClicked: {
                WebAPI.request("cancelManOverboard", null)
                MenuManager.closePopUp()
            }
        }
        VtButton {
            objectName: "mobNo"
            width: 60
            text: "No"
            onClicked: MenuManager.closePopUp()
        }
    }
}
