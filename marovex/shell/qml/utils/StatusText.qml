import QtQuick 2.15
import ".."

// How the last transfer or request of a page went, in red when it failed or
// was refused.
Text {
    wrapMode: Text.WordWrap
    font.pixelSize: 18
    font.bold: true
    textFormat: Text.PlainText
    color: text.indexOf("failed") >= 0 || text.indexOf("refused") >= 0 ? "red" : MXStyle.textColor
}
