import QtQuick 2.15

// The top bar above the page area.
Rectangle {
    height: 40
    color: "black"
}
