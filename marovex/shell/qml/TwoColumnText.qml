import QtQuick 2.15

// A status line: a caption and, firstColumnSize px further right, its value,
// red when not OK and green (lime at night) otherwise.
Item {
    id: line
    property string firstText: ""
    property string secondText: ""
    property int firstColumnSize: 250
    property bool notOK: false

    width: 500
    height: Math.max(first.implicitHeight, second.implicitHeight)

    Text {
        id: first
        objectName: "firstText"
        text: line.firstText
        color: MXStyle.textColor
        font.pixelSize: 18
    }
    Text {
        id: second
        objectName: "secondText"
        x: line.firstColumnSize
        text: line.secondText
        color: line.notOK ? "red" : (MXStyle.dayNight ? "green" : "lime")
        font.pixelSize: 18
    }
}
