import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "qrc:/utils"
import "qrc:/utils/valuelist.js" as ValueList

Item {
    id: page
    width: 800
    height: 600

    ValueSelectPopup {
        id: popup
    }
    ValueElement {
        id: element
        width: 200
        height: 100
        valueId: 7
    }

    TestCase {
        name: "ValuePickers"
        when: windowShown

        function configOf(id) {
            var configs = { "1": { "Name": "Zulu" }, "2": { "Name": "Mast" }, "3": { "Name": "" }, "4": { "Name": "Boom" } }
            return configs[String(id)] || {}
        }

        function test_entries() {
            var active = { "1": true, "2": true, "3": true, "4": true }
            var names = ValueList.entries(active, configOf, null, false).map(function (e) { return e.name })
            compare(names, ["Boom", "DataID 3", "Mast", "Zulu"])
            var filtered = ValueList.entries(active, configOf, function (id) { return id !== 1 }, true)
            compare(filtered[0].name, "Not Selected")
            compare(filtered[0].id, -1)
            compare(ValueList.indexOf(filtered, 1), -1)
            compare(filtered.length, 4)
        }

        function test_popup() {
            DataManager.__valueConfig = { "5": { "Name": "Heel" }, "6": { "Name": "" } }
            DataManager.refreshData({ "5": 1, "6": 2, "9": 3 })
            popup.valueIDFilter = function (id) { return id === 5 || id === 6 }
            popup.deselectOption = true
            popup.selectedValueID = -1
            popup.open()
            tryCompare(popup, "opened", true)
            var list = findChild(popup.contentItem, "valueList")
            compare(list.count, 3)
            compare(list.currentIndex, 0) // "Not Selected"
            popup.close()
            tryCompare(popup, "visible", false)

            popup.deselectOption = false
            popup.selectedValueID = 6
            popup.open()
            tryCompare(popup, "opened", true)
            compare(list.count, 2)
            compare(list.currentItem.text, "DataID 6")
            compare(list.currentIndex, 0) // "DataID 6" before "Heel"
            mouseClick(list.itemAtIndex(1))
            tryCompare(popup, "visible", false)
            compare(popup.selectedValueID, 5)
        }

        function test_element() {
            DataManager.__valueConfig = { "7": { "Name": "Speed", "Type": 0, "Unit": 12, "TrailingDigits": 1, "Color": "#00FF00" } }
            DataManager.refreshData({ "7": 3.25 })
            compare(findChild(element, "title").text, "Speed")
            compare(findChild(element, "value").text, element.displayText)
            verify(element.displayText !== "- -")
            DataManager.refreshData({})
            compare(element.displayText, "- -")
            // Server texts stay text.
            DataManager.__valueConfig = { "7": { "Name": "<b>x</b>", "Type": 0 } }
            compare(findChild(element, "title").textFormat, Text.PlainText)
        }

        // Another value id shows its value at once, not at the next poll.
        function test_elementNewValueId() {
            DataManager.__valueConfig = { "7": { "Name": "Speed", "Type": 0, "TrailingDigits": 1 },
                                          "8": { "Name": "Depth", "Type": 0, "TrailingDigits": 1 } }
            DataManager.refreshData({ "7": 3.25, "8": 12.5 })
            DataManager.refreshData({ "7": 3.5, "8": 12.5 })
            compare(element.value, 3.5)
            element.valueId = 8
            compare(element.value, 12.5)
            compare(findChild(element, "title").text, "Depth")
            DataManager.refreshData({ "7": 3.5, "8": 13 })
            compare(element.value, 13)
            element.valueId = 7
            compare(element.value, 3.5)
        }
    }
}
