import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import GlobalState 1.0
import LocateServer 1.0
import "utils"

// The boat's online logging, which the server box performs: the boat's name
// and picture, the switch of cloud logging, the live status of GPS and
// logging, and the QR code that pairs the boat with the phone app.
Rectangle {
    id: page
    objectName: "loggingPage"
    width: 1000
    height: 620
    color: MXStyle.background

    property bool logsEnabled: false
    property string q9SerialNumber: ""
    // Tests switch the picture dialog off as on a system without file dialogs.
    property bool fileDialogs: MXStyle.supportFileDialog
    property int cloudStatus: -1
    property string loggingText: ""
    readonly property string boatImagePath: "/media/boat.png"
    readonly property color boxBorder: MXStyle.dayNight ? "black" : "white"
    // The text of the pairing code; empty while pairing is not configured.
    readonly property string pairingText: pairingCode(q9SerialNumber, MXLogin.boatName)

    LocateServer {
        id: locator
    }
    MediaUpload {
        id: upload
        host: locator.serverAddress
        logName: "VORNPage"
        onOk: MXLogin.loadBoatImage()
    }

    // Letters 13 places further in the alphabet, within their case.
    function rot13(text) {
        return text.replace(/[A-Za-z]/g, function (c) {
            var base = c <= "Z" ? 65 : 97
            return String.fromCharCode((c.charCodeAt(0) - base + 13) % 26 + base)
        })
    }
    function pairingCode(serial, name) {
        var token = GlobalState.generateAuthToken(serial)
        if (token === "")
            return ""
        // Members in this order, no blank outside the values.
        var message = JSON.stringify({ "tok": serial, "name": name, "aut": token.substring(0, 10) })
        return GlobalState.PairingMarker + rot13(message)
    }
    function statusText(status, bytes) {
        switch (status) {
        case 0: return "Disabled"
        case 1: return "No internet connection"
        case 2: return "Active  %1 kB of data transmitted".arg((Number(bytes) / 1024).toFixed(1))
        case 3: return "Refused by VORN"
        case 4: return "Logging Disabled due to simulation"
        }
        return null
    }
    function showCloud(result) {
        if (result === null || typeof result !== "object" || typeof result.Cloud_Status !== "number") {
            console.log("VORNPage: Cloud without a status: " + JSON.stringify(result))
            return
        }
        var bytes = typeof result.Bytes_Transmitted === "number" ? result.Bytes_Transmitted : 0
        var text = statusText(result.Cloud_Status, bytes)
        if (text === null)
            return
        cloudStatus = result.Cloud_Status
        loggingText = text
    }
    function setBoatName(text) {
        var name = text.substring(0, 25)
        MXLogin.boatName = name
        nameInput.text = name
        console.log("New Boatname = " + name)
        if (name !== "")
            WebAPI.request("writeService", { "name": "BoatName",
                                             "value": { "name": name, "ChangedBy": "Marovex" } }, null, true,
                           function () {
                               // Not stored (the window's notice tells): the
                               // name the server holds, unless another is
                               // being typed.
                               MXLogin.loadBoatName()
                               if (!nameInput.activeFocus || nameInput.text === name)
                                   nameInput.text = Qt.binding(function () { return MXLogin.boatName })
                           })
    }
    function setLogging(on) {
        logsEnabled = on
        WebAPI.request("writeService", { "name": "Cloud_Logging", "value": logsEnabled }, null, true, readLogging)
    }
    function readLogging() {
        WebAPI.request("getService", { "name": "Cloud_Logging" }, function (result) {
            logsEnabled = result === true
            // A tap set the switch itself.
            loggingSwitch.checked = logsEnabled
        })
    }
    function uploadBoatImage(fileUrl) {
        console.log("You chose: " + fileUrl)
        upload.send(fileUrl, boatImagePath, "Boat picture")
    }

    Component.onCompleted: {
        readLogging()
        WebAPI.request("getSerialNumber", {}, function (result) {
            if (typeof result === "string")
                q9SerialNumber = result
            else
                console.log("VORNPage: serial number is no text: " + JSON.stringify(result))
        })
    }

    Timer {
        objectName: "statusTimer"
        interval: 1500
        repeat: true
        running: true
        triggeredOnStart: true
        // The answer may come after the page is gone.
        onTriggered: WebAPI.poll("getRuntimeData", { "name": "Cloud" }, function (result) {
            if (page)
                page.showCloud(result)
        })
    }

    FileDialog {
        id: boatDialog
        title: "Please choose a boat picture"
        selectExisting: true
        nameFilters: ["Image files (*.jpeg *.jpg *.png)"]
        folder: shortcuts.pictures
        onAccepted: page.uploadBoatImage(fileUrl)
    }

    Text {
        x: identityBox.x
        y: identityBox.y - 21
        text: "Boat Identity"
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    Rectangle {
        id: identityBox
        x: 40
        y: 30
        width: 580
        height: 120
        color: "transparent"
        border.width: 1
        border.color: page.boxBorder

        Image {
            id: boatImage
            objectName: "boatImage"
            x: 10
            y: 10
            height: 100
            width: 150
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignLeft
            autoTransform: true
            sourceSize.width: 400
            sourceSize.height: 400
            cache: false
            source: MXLogin.boatImageSource
            MouseArea {
                objectName: "boatImageArea"
                anchors.fill: parent
                enabled: page.fileDialogs && !upload.busy
                onClicked: boatDialog.open()
            }
        }
        VtTextInput {
            id: nameInput
            objectName: "nameInput"
            x: boatImage.x + boatImage.paintedWidth + 20
            y: boatImage.y + 20
            label: "Name"
            inputFieldSize: 275
            width: implicitWidth
            font.pixelSize: 18
            text: MXLogin.boatName
            onEditingFinished: page.setBoatName(text)
        }
        Text {
            id: pictureHint
            x: boatImage.x + boatImage.paintedWidth + 40
            y: boatImage.y + boatImage.height / 2 + 10
            visible: page.fileDialogs
            text: "( Click on the boat image to change it )"
            font.pixelSize: 16
            color: MXStyle.textColor
        }
        StatusText {
            objectName: "uploadStatus"
            x: pictureHint.x
            y: pictureHint.y + pictureHint.height + 4
            width: identityBox.width - x - 10
            font.pixelSize: 16
            text: upload.status
        }
    }

    Text {
        x: loggingBox.x
        y: loggingBox.y - 21
        text: "Logging"
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    Rectangle {
        id: loggingBox
        x: 40
        y: identityBox.y + identityBox.height + 40
        width: 580
        height: 80
        color: "transparent"
        border.width: 1
        border.color: page.boxBorder
        VtToggleSwitch {
            id: loggingSwitch
            objectName: "loggingSwitch"
            anchors.centerIn: parent
            width: 300
            height: 40
            checked: page.logsEnabled
            onClicked: page.setLogging(checked)
        }
    }

    Text {
        x: statusBox.x
        y: statusBox.y - 21
        text: "Status"
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    Rectangle {
        id: statusBox
        x: 40
        y: loggingBox.y + loggingBox.height + 40
        width: 580
        height: 65
        color: "transparent"
        border.width: 1
        border.color: page.boxBorder
        Column {
            x: 20
            y: 10
            spacing: 5
            TwoColumnText {
                objectName: "gpsStatus"
                firstText: "GPS status:"
                secondText: DataManager.curGPSStatus > 0 ? "OK" : "No Fix"
                notOK: !(DataManager.curGPSStatus > 0)
            }
            TwoColumnText {
                objectName: "loggingStatus"
                firstText: "Logging status:"
                secondText: page.loggingText
                notOK: page.cloudStatus !== 2
            }
        }
    }
    Text {
        x: statusBox.x
        y: statusBox.y + statusBox.height + 20
        width: 580
        height: page.height - y - 30
        wrapMode: Text.WordWrap
        font.pixelSize: 18
        color: MXStyle.textColor
        text: "  Logging boat data requires an internet connection and a GPS fix.\n\n"
              + "  Used data bandwidth is less than 1.2MB per hour.\n"
              + "  Update rate will be reduced when docked. Fees may apply."
    }

    Rectangle {
        id: codeBox
        x: identityBox.x + identityBox.width + 40
        y: identityBox.y
        width: 180
        height: 180
        color: "white"
        border.width: 1
        border.color: "#bdbebf"
        Image {
            id: codeImage
            objectName: "pairingCode"
            anchors.centerIn: parent
            width: 160
            height: 160
            sourceSize.width: 160
            sourceSize.height: 160
            cache: false
            visible: page.pairingText !== ""
            // The text percent-encoded, so the provider gets it byte for byte.
            source: page.pairingText !== "" ? "image://QZXing/encode/" + encodeURIComponent(page.pairingText) : ""
        }
        Text {
            objectName: "pairingMissing"
            anchors.fill: parent
            anchors.margins: 10
            visible: page.pairingText === ""
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "Pairing is not configured"
            font.pixelSize: 18
            color: "black"
        }
    }
    Text {
        x: codeBox.x
        y: codeBox.y + codeBox.height + 20
        width: page.width - x - 20
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        font.pixelSize: 18
        color: MXStyle.textColor
        text: "<p>To get your boat online:</p><ol><li>Download the Veltora app</li>"
              + "<li>Go to settings 'add boat'</li><li>Scan the QR code above</li><li>Enter boat details</li></ol>"
    }
}
