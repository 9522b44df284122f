pragma Singleton
import QtQuick 2.15

// The boat's name (service "BoatName") and the address of its picture
// ("/media/boat.png") on the server box.
QtObject {
    property string boatName: "NN"
    readonly property string defaultBoatImage: "qrc:/images/DefaultLogo.png"
    property string boatImageSource: defaultBoatImage
    property int _counter: 0

    function loadBoatName() {
        WebAPI.request("getService", { "name": "BoatName" }, function (result) {
            if (result === null || typeof result !== "object")
                boatName = "NN"
            else if (typeof result.name === "string")
                boatName = result.name
            else
                console.log("MXLogin: BoatName without a name: " + JSON.stringify(result))
        })
    }

    // The fragment changes on every call, so the picture is fetched anew.
    function loadBoatImage() {
        boatImageSource = WebAPI.origin + "/media/boat.png#" + _counter
        _counter += 1
    }
}
