import QtQuick 2.15

Rectangle {
    width: 320
    height: 100
    color: "darkgrey"
}
