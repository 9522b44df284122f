import QtQuick 2.15

// A dashboard-sized item whose loader holds the value dialog of cell 2.
Item {
    width: 1000
    height: 600
    Loader {
        id: loader
        objectName: "loader"
        Component.onCompleted: setSource("qrc:/utils/ValueSelectDialog.qml",
                                         { "valueIndex": 2, "usedLoader": loader })
    }
}
