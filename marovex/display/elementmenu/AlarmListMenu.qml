import QtQuick 2.15

// The alarm list has no settings of its own: the heading over an empty box.
ElementMenuPage {
    property var config: ({ "Text_String": false })
    heading: "Alarm Settings"
}
