import QtQuick 2.15
import ".."
import "../utils"

// The button with the chosen value's name and the page-sized picker it
// opens; `chosen` reports an id above 0 when the picker closes.
VtButton {
    id: button
    objectName: "valueButton"
    textFormat: Text.PlainText
    property Item page: null
    property int selectedValueID: -1
    property var valueIDFilter: null
    signal chosen(int id)

    function openPicker() {
        picker.selectedValueID = button.selectedValueID
        picker.open()
    }
    onClicked: openPicker()

    ValueSelectPopup {
        id: picker
        objectName: "valuePicker"
        parent: button.page
        x: 0
        y: 0
        width: button.page ? button.page.width : 400
        height: button.page ? button.page.height : 400
        deselectOption: false
        valueIDFilter: button.valueIDFilter
        background: Rectangle {
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
        }
        onClosed: {
            if (selectedValueID > 0)
                button.chosen(selectedValueID)
        }
    }
}
