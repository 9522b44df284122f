import QtQuick 2.15
import FtpClient 1.0

// Sends one local file at a time into the server box's media folder by FTP
// and tells in `status` how it went. A file asked for while another is on its
// way is refused with the reason; the one on its way goes on.
QtObject {
    id: upload
    property string host: ""
    // Names the page in the log lines ("ScreenModePage: upload Ok").
    property string logName: "MediaUpload"
    readonly property bool busy: ftp.busy
    property string status: ""
    property string _what: ""
    signal ok

    property FtpClient ftp: FtpClient {
        host: upload.host
        onUploadOk: {
            console.log(upload.logName + ": upload Ok")
            upload.status = upload._what + " uploaded"
            upload.ok()
        }
        onUploadFail: {
            console.log(upload.logName + ": upload failed")
            upload.status = upload._what + " upload failed"
        }
    }

    // what: the file as the user knows it ("Standby picture").
    function send(fileUrl, remotePath, what) {
        if (ftp.busy) {
            console.log(logName + ": " + what + " refused: another transfer is running")
            status = what + " refused: another transfer is running"
            return false
        }
        _what = what
        status = what + " uploading"
        ftp.uploadFile(String(fileUrl), remotePath)
        return true
    }
}
