import QtQuick 2.15

// The main dashboard's place in the page stack. The window calls
// reloadConfig() when the server's configuration changed and reloadEvents()
// when its events changed.
Rectangle {
    color: "black"

    function reloadConfig() {
    }

    function reloadEvents() {
    }
}
