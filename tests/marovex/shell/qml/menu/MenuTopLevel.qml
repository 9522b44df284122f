import QtQuick 2.15

Rectangle {
    width: 250
    height: 100
    color: "grey"
}
