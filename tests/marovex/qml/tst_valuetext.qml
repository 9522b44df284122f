import QtQuick 2.15
import QtTest 1.2
import "qrc:/utils/valuetext.js" as ValueText

TestCase {
    name: "ValueText"

    function format(v, config) {
        return v.toFixed(config.TrailingDigits)
    }
    function convert(v, unit) {
        return v * 2
    }

    function test_text_data() {
        var day = 86400
        return [
            { tag: "NaN", value: NaN, config: { Name: "X", Type: 1, Unit: 30 }, text: "- -" },
            { tag: "no name", value: 5, config: { Name: "", Type: 1, Unit: 30 }, text: "- -" },
            { tag: "type 0 unconverted", value: 1.25, config: { Name: "X", Type: 0, Unit: 5, TrailingDigits: 1 }, text: "1.3" },
            { tag: "converted", value: 1.25, config: { Name: "X", Type: 3, Unit: 5, TrailingDigits: 2 }, text: "2.50" },
            { tag: "hours over a day", value: 25 * 3600, config: { Name: "X", Type: 1, Unit: 10 }, text: "25" },
            { tag: "hours negative", value: -25 * 3600, config: { Name: "X", Type: 1, Unit: 10 }, text: "-25" },
            { tag: "hours below one", value: -1800, config: { Name: "X", Type: 1, Unit: 10 }, text: "0" },
            { tag: "24h", value: 12 * 3600 + 34 * 60 + 56, config: { Name: "X", Type: 1, Unit: 30 }, text: "12:34:56" },
            { tag: "24h padded", value: 3600 + 2 * 60 + 3, config: { Name: "X", Type: 1, Unit: 30 }, text: "01:02:03" },
            { tag: "sec", value: 12.6, config: { Name: "X", Type: 1, Unit: 31 }, text: "13" },
            { tag: "span negative days", value: -(day + 2 * 3600 + 3 * 60 + 4), config: { Name: "X", Type: 1, Unit: 34 }, text: "-1,02:03" },
            { tag: "span minutes", value: 125, config: { Name: "X", Type: 1, Unit: 34 }, text: "02:05" },
            { tag: "span hours", value: 3600 + 2 * 60 + 5, config: { Name: "X", Type: 1, Unit: 34 }, text: "1:02:05" },
            { tag: "date day one", value: 1, config: { Name: "X", Type: 1, Unit: 47 }, text: "70-01-02" },
            { tag: "date leap day", value: 11016, config: { Name: "X", Type: 1, Unit: 47 }, text: "00-02-29" }
        ]
    }

    function test_text(data) {
        compare(ValueText.valueText(data.value, data.config, format, convert), data.text)
    }

    function test_listName() {
        compare(ValueText.listName(7, { Name: "" }), "DataID 7")
        compare(ValueText.listName(7, {}), "DataID 7")
        compare(ValueText.listName(7, { Name: "Heel" }), "Heel")
    }
}
