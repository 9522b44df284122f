import QtQuick 2.15

Rectangle {
    width: 400
    height: 300
    color: "navy"
}
