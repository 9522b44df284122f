import QtQuick 2.15

// Face of the vertical bar gauge: the bar gauge's design along the vertical
// axis, the minimum at the bottom.
BarGauge {
    vertical: true
}
