import QtQuick 2.15
import CustomComponents 1.0

// A wind profile face that lacks its speed plot.
Rectangle {
    width: 512
    height: 512
    property string bgmode: "night"
    property int textsize: 20
    property color valuecolor: "white"

    WindProfilePlotArea {
        objectName: "windDirectionPlot"
        width: 200
        height: 300
        color: parent.valuecolor
    }
}
