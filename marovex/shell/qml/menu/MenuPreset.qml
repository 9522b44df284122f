import QtQuick 2.15
import MenuManager 1.0
import ".."

// The boat's presets, read from the server; a click makes one active and
// press and hold renames it.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
    }

    function load() {
        WebAPI.request("getPresetConfig", null, function (presets) {
            // The level may be gone by the time the answer comes.
            if (!entries)
                return
            entries.clear()
            entries.append({"name": "< Preset", "page": "", "feature": "", "auth": 0})
            if (presets !== null && typeof presets === "object") {
                var keys = Object.keys(presets)
                for (var i = 0; i < keys.length; ++i) {
                    var preset = presets[keys[i]]
                    var name = preset && preset.Name !== undefined ? String(preset.Name) : ""
                    entries.append({"name": name, "page": "preset" + (i + 1), "feature": "", "auth": 0})
                }
            }
            WebAPI.request("getActivePreset", null, function (active) {
                if (list && typeof active === "number")
                    list.currentIndex = active
            })
        })
    }

    Component.onCompleted: load()

    ListView {
        id: list
        objectName: "menuList"
        anchors.fill: parent
        model: entries
        currentIndex: -1
        highlightFollowsCurrentItem: false
        delegate: MenuSubDelegate {
            canEditName: index > 0
            onClicked: {
                if (index === 0) {
                    MenuManager.popMenu()
                } else {
                    // Not stored (the window's notice tells): the list shows
                    // what the server holds.
                    WebAPI.request("setActivePreset", {"preset": index}, null, true, function () { load() })
                    list.currentIndex = index
                }
            }
            onNameChanged: {
                // A name of blanks only is no name: back to the default.
                var value = model.name.trim() === "" ? null : model.name
                console.log("Changing preset name to " + value)
                WebAPI.request("writePresetConfig", {"preset": index, "name": "Name", "value": value},
                               function () { load() }, true, function () { load() })
            }
        }
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 8
        anchors.bottomMargin: 6
        font.pixelSize: 13
        color: "grey"
        text: "Press and Hold to change preset names"
    }
}
