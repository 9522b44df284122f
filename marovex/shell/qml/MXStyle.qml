pragma Singleton
import QtQuick 2.15
import Qt.labs.settings 1.0
import GlobalState 1.0

// The day and night look of the QML documents. The day/night choice is kept
// in the local setting "dayNight" across program starts.
QtObject {
    id: style

    readonly property bool dayNight: GlobalState.DayMode
    readonly property color background: dayNight ? "white" : "#0D0D0D"
    readonly property color textColor: dayNight ? "black" : "white"
    readonly property color menuBackground: dayNight ? "#f8f8f8" : "#333333"
    readonly property color highlitedText: "#45AAF2"
    readonly property color tableSeparator: "#A0A0A0"
    readonly property int menuItemHeight: 50
    readonly property int menuWidth: 400
    readonly property bool mobilePlatform: Qt.platform.os === "ios" || Qt.platform.os === "android"
                                           || GlobalState.TabletMode
    readonly property bool supportFileDialog: Qt.platform.os !== "ios"

    property Settings settings: Settings {
        property bool dayNight: false
    }

    function toggleDayNight() {
        GlobalState.setDayMode(!dayNight)
    }

    // Stored on every change as well as at shutdown, so that a program that
    // ends without tearing its engine down keeps the mode too.
    onDayNightChanged: {
        if (settings)
            settings.dayNight = dayNight
    }
    Component.onCompleted: GlobalState.setDayMode(settings.dayNight)
    Component.onDestruction: {
        if (settings)
            settings.dayNight = GlobalState.DayMode
    }
}
