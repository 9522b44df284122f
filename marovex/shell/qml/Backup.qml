import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import Qt.labs.platform 1.1 as Platform
import FtpClient 1.0
import LocalFiles 1.0
import LocateServer 1.0
import SettingsArchiveDownload 1.0
import "utils"

// The server box's complete settings: saved into a file on the PC, restored
// from such a file, or reset to the factory's. The server packs and unpacks
// the archive; the page asks for it by JSON-RPC and moves it by FTP.
Rectangle {
    id: page
    objectName: "backupPage"
    width: 1000
    height: 620
    color: MXStyle.background

    readonly property string archiveEnding: ".tar.gz"
    readonly property string restorePath: "/media/veltora-server-settings.tar.gz"
    // Tests switch the backup and restore buttons off as on a system without
    // file dialogs.
    property bool fileDialogs: MXStyle.supportFileDialog
    // What the user last asked for, and how it ended.
    property string status: ""
    property string _backupFile: ""
    property string _restoreFile: ""
    // What the yes to the restore acted for (LocateServer.beginStep()).
    property var _restoreAsked: null
    // The backup or restore under way ("" when none), from its first request
    // to the server until its end; no second one starts meanwhile.
    property string transfer: ""
    readonly property bool busy: transfer !== "" || ftp.busy || archive.running

    LocateServer {
        id: locator
    }
    FtpClient {
        id: ftp
        host: locator.serverAddress
        // The restore acts for the user's yes: it is not asked for when this
        // page has closed or the server changed during the upload.
        onUploadOk: {
            locator.resume(page._restoreAsked, function () {
                WebAPI.request("systemRestore", null, function (result) {
                    console.log("System restore done")
                    page.finish("Settings restored")
                }, true, function (reason) {
                    page.finish("Restore failed: the server did not take the settings, or it changed meanwhile")
                    return true // told here
                })
            })
        }
        onUploadFail: {
            locator.endStep(page._restoreAsked)
            page.finish("Restore failed: the file could not be uploaded")
            console.log("Restore failed: upload failed")
        }
    }
    // Only a whole archive is a backup: one the box is still writing is
    // fetched again; one that stays cut is never saved under the file's name.
    SettingsArchiveDownload {
        id: archive
        objectName: "archiveDownload"
        client: ftp
        onFinished: {
            if (result === SettingsArchiveDownload.Saved) {
                page.finish("Backup saved in " + paths.display(page._backupFile))
                console.log("Backup saved in file: " + page._backupFile)
                return
            }
            console.log("Backup failed: " + archive.errorText())
            if (result === SettingsArchiveDownload.NotReady)
                page.finish("Backup failed: the server's settings archive is not complete")
            else if (result === SettingsArchiveDownload.FileFailed)
                page.finish("Backup failed: " + archive.errorText())
            else
                page.finish("Backup failed: the settings could not be downloaded")
        }
    }
    QtObject {
        id: paths
        // A file address as the user knows it.
        function display(name) {
            return name.indexOf("file:") === 0 ? decodeURIComponent(name.replace(/^file:\/\//, "")) : name
        }
    }

    function finish(text) {
        transfer = ""
        status = text
    }
    // True (with the refusal shown) while a backup or restore runs: the
    // running one goes on, and its file stays the one named when it ends.
    function refusedWhileBusy(what) {
        if (!busy)
            return false
        console.log(what + " refused: another transfer is running")
        status = what + " refused: another transfer is running"
        return true
    }

    // The chosen backup file: ".tar.gz" is added when missing; a name so
    // completed that exists already is only overwritten on a yes.
    function backupTo(fileUrl) {
        if (refusedWhileBusy("Backup"))
            return
        var file = String(fileUrl)
        console.log("Backup to: " + file)
        if (file.substring(file.length - archiveEnding.length) !== archiveEnding) {
            file += archiveEnding
            if (LocalFiles.exists(file)) {
                _backupFile = file
                overwriteQuestion.open()
                return
            }
        }
        startBackup(file)
    }
    function startBackup(file) {
        if (refusedWhileBusy("Backup"))
            return
        _backupFile = file
        transfer = "backup"
        status = "Backup running"
        WebAPI.request("systemBackup", null, function (path) {
            console.log("Backup ready in file: " + path)
            if (typeof path !== "string" || path === "") {
                finish("Backup failed: the server made no backup")
                return
            }
            // The server names a path of its own file system, never anything else
            // (and nothing that would end the FTP command early).
            if (path.charAt(0) !== "/" || path.split("/").indexOf("..") >= 0 || /[\x00-\x1f\x7f]/.test(path)) {
                console.log("Backup: refused the server's backup path " + JSON.stringify(path))
                finish("Backup failed: the server named no usable file")
                return
            }
            if (!archive.start(path, file)) {
                finish("Backup failed: the settings could not be downloaded")
                return
            }
            console.log("Download started to file: " + file)
        }, true, function (reason) {
            finish("Backup failed: the server made no backup")
            return true // told here
        })
    }
    // The chosen restore file: only a gzip file, and only after a yes.
    function restoreFrom(fileUrl) {
        if (refusedWhileBusy("Restore"))
            return
        var file = String(fileUrl)
        console.log("Restore from: " + file)
        if (!LocalFiles.isGzip(file)) {
            console.log("Restore refused: not a gzip-compressed file: " + file)
            status = "Restore refused: " + paths.display(file) + " is no settings backup"
            return
        }
        _restoreFile = file
        restoreQuestion.open()
    }
    function startRestore() {
        if (refusedWhileBusy("Restore"))
            return
        transfer = "restore"
        status = "Restore running"
        _restoreAsked = locator.beginStep()
        ftp.uploadFile(_restoreFile, restorePath)
    }
    function factoryReset() {
        var failed = function (reason) {
            status = "Factory reset not done: the server did not answer, or it changed meanwhile"
            return true // told here
        }
        WebAPI.request("getSerialNumber", {}, function (serial) {
            if (typeof serial !== "string" || serial === "") {
                console.log("Backup: no factory reset, the serial number is no text: " + JSON.stringify(serial))
                failed()
                return
            }
            console.log("Resetting server to factory defaults: " + serial)
            WebAPI.request("systemFactoryReset", { "serial": serial }, function (result) {
                console.log("Reset factory done")
            }, true, failed)
        }, true, failed)
    }

    FileDialog {
        id: backupDialog
        title: "Save Backup file as"
        selectExisting: false
        nameFilters: ["Veltora Settings Backup (*.tar.gz)"]
        folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DownloadLocation)
        onAccepted: page.backupTo(fileUrl)
    }
    FileDialog {
        id: restoreDialog
        title: "Restore from file"
        selectExisting: true
        nameFilters: ["Veltora Settings Backup (*.tar.gz)"]
        folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DownloadLocation)
        onAccepted: page.restoreFrom(fileUrl)
    }

    Text {
        x: box.x
        y: box.y - 23
        text: "Settings Backup and Restore"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: box
        x: 40
        y: 50
        width: 560
        height: 230
        color: "transparent"
        border.width: 1
        border.color: MXStyle.textColor
        Column {
            anchors.centerIn: parent
            spacing: 30
            VtButton {
                objectName: "backupButton"
                width: 300
                height: 40
                text: "Backup"
                enabled: page.fileDialogs && !page.busy
                onClicked: backupDialog.open()
            }
            VtButton {
                objectName: "restoreButton"
                width: 300
                height: 40
                text: "Restore"
                enabled: page.fileDialogs && !page.busy
                onClicked: restoreDialog.open()
            }
            VtButton {
                objectName: "resetButton"
                width: 300
                height: 40
                text: "Reset to factory defaults"
                enabled: !page.busy
                onClicked: resetPopup.open()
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
        text: "Settings are what make screens look how you want and the Q9 work like you want, they can be "
              + "downloaded into a file on your PC and restoared again at a later time.\n\nIt is advised to make a "
              + "backup of the settings before you start experimenting, so you can switch back to an earlier "
              + "version.\n\nResetting to factory defaults will remove all settings and bring the Q9 into it's "
              + "original state."
    }
    StatusText {
        objectName: "statusText"
        x: box.x
        y: explanation.y + explanation.height + 15
        width: box.width
        text: page.status
    }

    // A yes or no on one question, in the reset pop-up's look.
    component Question: Popup {
        id: question
        property string text: ""
        property string yesText: "Yes"
        property string noText: " Cancel "
        property string namePrefix: ""
        signal yes
        modal: true
        focus: true
        width: 500
        height: 220
        x: (page.width - width) / 2
        y: (page.height - height) / 2
        background: Rectangle {
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
            radius: 10
        }
        Text {
            x: 10
            y: 20
            width: parent.width - 20
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: question.text
            font.pixelSize: 18
            color: MXStyle.textColor
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 40
            Button {
                objectName: question.namePrefix + "Yes"
                text: question.yesText
                palette.button: "red"
                onClicked: {
                    question.close()
                    question.yes()
                }
            }
            Button {
                objectName: question.namePrefix + "No"
                text: question.noText
                palette.button: "green"
                onClicked: question.close()
            }
        }
    }

    Question {
        id: overwriteQuestion
        objectName: "overwriteQuestion"
        namePrefix: "overwrite"
        text: "The file " + paths.display(page._backupFile) + " exists already.\nReplace it?"
        yesText: "Replace"
        onYes: page.startBackup(page._backupFile)
    }
    Question {
        id: restoreQuestion
        objectName: "restoreQuestion"
        namePrefix: "restore"
        text: "This will replace ALL configuration data and settings\nwith those of "
              + paths.display(page._restoreFile) + ".\nYou might want to save settings first!"
        yesText: "YES I am SURE!"
        onYes: page.startRestore()
    }

    Popup {
        id: resetPopup
        objectName: "resetPopup"
        modal: true
        focus: true
        width: 500
        height: 400
        x: (page.width - width) / 2
        y: (page.height - height) / 2
        background: Rectangle {
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
            radius: 10
        }
        Image {
            width: 200
            height: 200
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            source: "qrc:/images/warning.png"
        }
        Text {
            x: 10
            y: 250
            width: parent.width - 20
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: "This will remove ALL configuration data and settings.<br>The factory defaults will be restored."
                  + "<br>You might want to save settings first!"
            font.pixelSize: 18
            color: MXStyle.textColor
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 40
            Button {
                objectName: "resetYes"
                text: "YES I am SURE!"
                palette.button: "red"
                onClicked: {
                    resetPopup.close()
                    page.factoryReset()
                }
            }
            Button {
                objectName: "resetNo"
                text: " Cancel "
                palette.button: "green"
                onClicked: resetPopup.close()
            }
        }
    }
}
