import QtQuick 2.15

Rectangle {
    width: 300
    height: 200
    color: "red"
}
