import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import Qt.labs.platform 1.1 as Platform
import LocateServer 1.0
import "utils"

// The power modes of the boat's displays and their custom media on the
// server box: the display mode in force, the idle times after which the
// displays switch to standby and sleep, the standby picture and the
// instrument font (uploaded by FTP).
Rectangle {
    id: page
    objectName: "screenModePage"
    width: 1000
    height: 620
    color: MXStyle.background

    readonly property var modes: [
        { "text": "Active", "command": "active" },
        { "text": "Standby", "command": "standby" },
        { "text": "Sleep", "command": "sleep" }
    ]
    readonly property string standbyImagePath: "/media/standby.png"
    readonly property string fontPath: "/media/instrument.ttf"
    // Tests switch the pick buttons off as on a system without file dialogs.
    property bool fileDialogs: MXStyle.supportFileDialog
    // The server's idle times in seconds, shown again when an entry is refused.
    property var standbySeconds: null
    property var sleepSeconds: null

    LocateServer {
        id: locator
    }
    MediaUpload {
        id: upload
        host: locator.serverAddress
        logName: "ScreenModePage"
    }

    // Minutes as shown for a number of seconds; "" when the server sent none.
    function minutesText(seconds) {
        return typeof seconds === "number" && isFinite(seconds) ? String(seconds / 60) : ""
    }
    // Whole seconds of a minutes entry: "" is 0, other text than a
    // non-negative number is null.
    function secondsOf(text) {
        var t = text.trim().replace(",", ".")
        if (t === "")
            return 0
        if (!/^([0-9]+\.?[0-9]*|\.[0-9]+)$/.test(t))
            return null
        var seconds = Math.round(parseFloat(t) * 60)
        return isFinite(seconds) && seconds <= 1e9 ? seconds : null
    }
    function writeTime(name, field) {
        var seconds = secondsOf(field.text)
        if (seconds === null) {
            console.log("ScreenModePage: not a number of minutes for " + name + ", nothing written")
            field.text = minutesText(name === "StandbyTimeout" ? standbySeconds : sleepSeconds)
            return
        }
        if (name === "StandbyTimeout")
            standbySeconds = seconds
        else
            sleepSeconds = seconds
        field.text = minutesText(seconds)
        // Not stored (the window's notice tells): the field shows what the
        // server holds.
        WebAPI.request("writeService", { "name": name, "value": seconds }, null, true, function () {
            readTime(name, field)
        })
    }
    function readTime(name, field) {
        WebAPI.request("getService", { "name": name }, function (result) {
            if (typeof result !== "number" || !isFinite(result)) {
                console.log("ScreenModePage: " + name + " is no number: " + JSON.stringify(result))
                return
            }
            if (name === "StandbyTimeout")
                standbySeconds = result
            else
                sleepSeconds = result
            field.text = minutesText(result)
        })
    }
    function pickMode(index) {
        var command = modes[index].command
        console.log("Selected mode = " + command)
        WebAPI.request("writeRuntimeData", { "name": "ScreenMode", "value": command }, null, true, function () {
            readMode()
        })
    }
    function readMode() {
        WebAPI.request("getRuntimeData", { "name": "ScreenMode" }, function (result) {
            console.log(JSON.stringify(result, null, 4))
            for (var i = 0; i < modes.length; ++i) {
                if (modes[i].command === result)
                    modeBox.currentIndex = i
            }
        })
    }
    function uploadStandbyImage(fileUrl) {
        console.log("You chose: " + fileUrl)
        upload.send(fileUrl, standbyImagePath, "Standby picture")
    }
    function uploadFont(fileUrl) {
        console.log("You chose: " + fileUrl)
        upload.send(fileUrl, fontPath, "Font")
    }
    function resetImage() {
        WebAPI.request("removeMediaFile", { "filename": standbyImagePath })
        console.log("Removed screensaver file")
    }
    function resetFont() {
        WebAPI.request("removeMediaFile", { "filename": fontPath })
        console.log("Removed font file")
    }

    Component.onCompleted: {
        readMode()
        readTime("StandbyTimeout", standbyInput)
        readTime("SleepTimeout", sleepInput)
    }

    FileDialog {
        id: imageDialog
        title: "Please choose a standby picture"
        selectExisting: true
        nameFilters: ["Image files (*.jpeg *.jpg *.png)"]
        folder: shortcuts.pictures
        onAccepted: page.uploadStandbyImage(fileUrl)
    }
    FileDialog {
        id: fontDialog
        title: "Please choose a font"
        selectExisting: true
        nameFilters: ["TrueType Font files (*.ttf)"]
        folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DownloadLocation)
        onAccepted: page.uploadFont(fileUrl)
    }

    Text {
        x: box.x
        y: box.y - 23
        text: "Display Mode and Font"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: box
        x: 40
        y: 50
        width: content.width + 60
        height: content.height + 20 + 30
        color: "transparent"
        border.width: 1
        border.color: MXStyle.textColor

        Column {
            id: content
            x: 20
            y: 30
            spacing: 25
            Row {
                Text {
                    width: 350
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Manual display mode"
                    font.pixelSize: 20
                    color: MXStyle.textColor
                }
                ComboBox {
                    id: modeBox
                    objectName: "modeBox"
                    width: 250
                    height: 40
                    font.pixelSize: 26
                    textRole: "text"
                    model: page.modes
                    onActivated: page.pickMode(index)
                }
            }
            VtTextInput {
                id: standbyInput
                objectName: "standbyInput"
                label: "Automatic standby mode in (minutes)"
                labelWidth: 340
                inputFieldSize: 90
                width: implicitWidth
                font.pixelSize: 18
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderText: "0"
                onEditingFinished: page.writeTime("StandbyTimeout", standbyInput)
            }
            VtTextInput {
                id: sleepInput
                objectName: "sleepInput"
                label: "Automatic sleep mode in (minutes)"
                labelWidth: 340
                inputFieldSize: 90
                width: implicitWidth
                font.pixelSize: 18
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderText: "0"
                onEditingFinished: page.writeTime("SleepTimeout", sleepInput)
            }
            Row {
                spacing: 10
                Text {
                    width: 350
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Custom standby image"
                    font.pixelSize: 20
                    color: MXStyle.textColor
                }
                VtButton {
                    objectName: "pickImage"
                    width: 150
                    height: 40
                    text: "Pick image"
                    enabled: page.fileDialogs && !upload.busy
                    onClicked: imageDialog.open()
                }
                VtButton {
                    objectName: "resetImage"
                    width: 150
                    height: 40
                    text: "Reset image"
                    onClicked: page.resetImage()
                }
            }
            Row {
                spacing: 10
                Text {
                    width: 350
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Custom instrument font"
                    font.pixelSize: 20
                    color: MXStyle.textColor
                }
                VtButton {
                    objectName: "pickFont"
                    width: 150
                    height: 40
                    text: "Pick font"
                    enabled: page.fileDialogs && !upload.busy
                    onClicked: fontDialog.open()
                }
                VtButton {
                    objectName: "resetFont"
                    width: 150
                    height: 40
                    text: "Reset font"
                    onClicked: page.resetFont()
                }
            }
        }
    }
    Text {
        id: explanation
        x: box.x
        y: box.y + box.height + 20
        width: box.width
        wrapMode: Text.WordWrap
        font.pixelSize: 18
        color: MXStyle.textColor
        text: "Automatic display mode switching occures when the ship is NOT traveling. Set timers to zero to "
              + "disable all automatic switching. Both timers start from the moment the ship stops traveling."
              + "\n\nWhen the mode is set to Standby or Sleep manually, it stays until the ship starts traveling "
              + "or when Marovex is used again. In Standby mode the custom screensaver image is shown, while "
              + "in Sleep mode the display turns off."
    }
    StatusText {
        objectName: "uploadStatus"
        x: box.x
        y: explanation.y + explanation.height + 15
        width: box.width
        text: upload.status
    }
}
