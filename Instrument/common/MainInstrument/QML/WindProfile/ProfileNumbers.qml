import QtQuick 2.15

// The number block above one wind profile plot: the value's name, its
// current value and unit on top, minimum, average (in red) and maximum below.
// The texts are the plot's own.
Item {
    id: block

    property QtObject plot
    property string unitText
    property font textfont
    property font digitfont
    property color textcolor: "white"

    Text {
        anchors.left: block.left
        anchors.top: block.top
        anchors.leftMargin: 10
        anchors.topMargin: 5
        text: block.plot ? block.plot.valName : ""
        textFormat: Text.PlainText
        font: block.textfont
        color: block.textcolor
    }

    Text {
        anchors.horizontalCenter: block.horizontalCenter
        anchors.top: block.top
        anchors.topMargin: 5
        text: block.plot ? block.plot.valText : ""
        textFormat: Text.PlainText
        font: block.digitfont
        color: block.textcolor
    }

    Text {
        anchors.right: block.right
        anchors.top: block.top
        anchors.rightMargin: 10
        anchors.topMargin: 5
        text: block.unitText
        textFormat: Text.PlainText
        font: block.textfont
        color: block.textcolor
    }

    Text {
        anchors.left: block.left
        anchors.bottom: block.bottom
        anchors.leftMargin: 10
        text: block.plot ? block.plot.minText : ""
        textFormat: Text.PlainText
        font: block.textfont
        color: block.textcolor
    }

    Text {
        anchors.horizontalCenter: block.horizontalCenter
        anchors.bottom: block.bottom
        text: block.plot ? block.plot.avgText : ""
        textFormat: Text.PlainText
        font: block.textfont
        color: "red"
    }

    Text {
        anchors.right: block.right
        anchors.bottom: block.bottom
        anchors.rightMargin: 10
        text: block.plot ? block.plot.maxText : ""
        textFormat: Text.PlainText
        font: block.textfont
        color: block.textcolor
    }
}
