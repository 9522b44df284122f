import QtQuick 2.15
import ".."
import "../utils"

// The upwash table as a free table of wind speeds and (angle, correction)
// pairs, with the wind shear offset of the wind settings.
CorrectionTablePage {
    id: page
    pageTitle: "Advanced 3D TWA calibration table (Upwash)"
    type: "TWA"
    property alias tableModel: editor.tableModel

    onPointsLoaded: editor.showPoints(points)

    viewOverlay: Component {
        Item {
            id: shear
            // The stored offset as shown; null until read, and then the
            // input stays disabled.
            property var stored: null

            Component.onCompleted: read("")
            // failed: the text of an offset the server did not take; another
            // that the user is typing stays in the field.
            function read(failed) {
                WebAPI.request("getConfigSetting", { "configID": 2 }, function (settings) {
                    console.log("Wind settings: " + JSON.stringify(settings))
                    var value = settings && typeof settings === "object" ? settings["wind_shear"] : undefined
                    // Stored as typed text by other clients: a number's text
                    // counts as that number.
                    if (typeof value === "string")
                        value = page.link.parseNumber(value)
                    shear.stored = typeof value === "number" && isFinite(value) && value ? value : 0
                    if (!(failed !== "" && shearInput.activeFocus && shearInput.text !== failed))
                        shearInput.text = String(shear.stored)
                })
            }

            Column {
                x: 15
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 15
                spacing: 10
                visible: !page.fullScreen
                Text {
                    width: 160
                    text: "Wind Shear Offset (°)"
                    color: MXStyle.textColor
                    wrapMode: Text.WordWrap
                }
                VtTextInput {
                    id: shearInput
                    objectName: "shearInput"
                    width: 90
                    height: 40
                    inputFieldSize: 90
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    enabled: shear.stored !== null
                    onEditingFinished: {
                        var value = page.link.parseNumber(text)
                        if (value === null || isNaN(value)) {
                            console.log("Wind shear offset: not a number, nothing written: " + text)
                            text = String(shear.stored)
                            return
                        }
                        shear.stored = value
                        // Not stored (the window's notice tells): the
                        // offset the server holds.
                        var entered = text
                        WebAPI.request("writeConfigSetting",
                                       { "configID": 2, "name": "wind_shear", "value": value }, null, true,
                                       function () { shear.read(entered) })
                    }
                }
            }
        }
    }

    WindTableEditor {
        id: editor
        anchors.fill: parent
        link: page.link
    }
}
