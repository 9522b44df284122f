import QtQuick 2.15
import QtTest 1.2
import "qrc:/utils"
import "qrc:/utils/keypad.js" as Keypad

Item {
    id: page
    width: 900
    height: 600

    NumericKeypadPopup {
        id: pad
    }
    KeyBoardPopup {
        id: board
    }

    TestCase {
        name: "Keypads"
        when: windowShown

        function test_numeric_data() {
            return [
                { tag: "minus then five", keys: ["-", "5"], text: "-5" },
                { tag: "five then minus", keys: ["5", "-"], text: "-5" },
                { tag: "minus twice", keys: ["5", "-", "-"], text: "5" },
                { tag: "one point once", keys: ["1", ".", "."], text: "1." },
                { tag: "clear last", keys: ["1", "2", "C"], text: "1" },
                { tag: "clear all", keys: ["1", "2", "AC", "3"], text: "3" },
                { tag: "clear on empty", keys: ["C"], text: "" }
            ]
        }

        function test_numeric(data) {
            var buffer = ""
            for (var i = 0; i < data.keys.length; ++i)
                buffer = Keypad.numericKey(buffer, data.keys[i])
            compare(buffer, data.text)
        }

        function keyOf(popup, name) {
            return findChild(popup.contentItem, "key_" + name)
        }

        function test_numericPadByTaps() {
            pad.textBuffer = ""
            pad.numbersOnly = false
            pad.prepare()
            pad.open()
            tryCompare(pad, "opened", true)
            mouseClick(keyOf(pad, "5"))
            mouseClick(keyOf(pad, "-"))
            compare(pad.textBuffer, "-5")
            mouseClick(keyOf(pad, "OK"))
            tryCompare(pad, "visible", false)
            compare(pad.textBuffer, "-5")
        }

        function test_numbersOnlyDisablesPointAndMinus() {
            pad.textBuffer = "1"
            pad.numbersOnly = true
            pad.open()
            tryCompare(pad, "opened", true)
            mouseClick(keyOf(pad, "."))
            mouseClick(keyOf(pad, "-"))
            compare(pad.textBuffer, "1")
            pad.close()
            tryCompare(pad, "visible", false)
            pad.numbersOnly = false
        }

        function test_keyboardShift() {
            board.textBuffer = ""
            board._capitals = false
            board.prepare()
            board.open()
            tryCompare(board, "opened", true)
            mouseClick(keyOf(board, "shift"))
            mouseClick(keyOf(board, "1"))
            compare(board.textBuffer, "!")
            mouseClick(keyOf(board, "shift"))
            mouseClick(keyOf(board, "1"))
            compare(board.textBuffer, "!1")
            mouseClick(keyOf(board, "q"))
            mouseClick(keyOf(board, "Space"))
            mouseClick(keyOf(board, "Del"))
            compare(board.textBuffer, "!1q")
            mouseClick(keyOf(board, "Enter"))
            tryCompare(board, "visible", false)
        }

        function test_prepareCentresOnTheRootItem() {
            pad.prepare()
            compare(pad.parent, page)
            compare(pad.x, (page.width - pad.width) / 2)
        }
    }
}
