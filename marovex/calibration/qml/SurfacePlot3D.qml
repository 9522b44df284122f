import QtQuick 2.15
import QtDataVisualization 1.2

// A shaded surface over two coordinates: X (first) and Z (second) are
// sampled evenly over their ranges, the height Y comes from the callback of
// generateSurface.
Item {
    id: plot
    property real sampleXMin: 0.0
    property real sampleXMax: 0.0
    property real sampleZMin: 0.0
    property real sampleZMax: 0.0
    property real sampleCountX: 25.0
    property real sampleCountZ: 25.0
    property string labelX: ""
    property string labelY: ""
    property string labelZ: ""
    property string labelFormat: "@xLabel, @zLabel: @yLabel"
    property bool invertX: false
    property bool dayMode: false
    // The samples of the last generateSurface: {"xx", "yy", "zz"}.
    readonly property ListModel samples: sampleModel

    function generateSurface(callback) {
        var stepX = (sampleXMax - sampleXMin) / (sampleCountX - 1)
        var stepZ = (sampleZMax - sampleZMin) / (sampleCountZ - 1)
        sampleModel.clear()
        for (var i = 0; i < sampleCountZ; i++) {
            var z = sampleZMin + i * stepZ
            for (var j = 0; j < sampleCountX; j++) {
                var x = sampleXMin + j * stepX
                sampleModel.append({ "xx": x, "yy": callback(x, z), "zz": z })
            }
        }
    }

    ListModel {
        id: sampleModel
    }

    ColorGradient {
        id: heightGradient
        ColorGradientStop { position: 1.0; color: "red" }
        ColorGradientStop { position: 0.8; color: "orange" }
        ColorGradientStop { position: 0.6; color: "yellow" }
        ColorGradientStop { position: 0.4; color: "green" }
        ColorGradientStop { position: 0.2; color: "blue" }
        ColorGradientStop { position: 0.0; color: "darkviolet" }
    }

    Surface3D {
        id: surface
        objectName: "surface"
        anchors.fill: parent
        aspectRatio: 1.9
        horizontalAspectRatio: 0.7
        scene.activeCamera.cameraPreset: plot.invertX ? Camera3D.CameraPresetIsometricRight
                                                      : Camera3D.CameraPresetIsometricLeft
        scene.activeCamera.target: Qt.vector3d(0.0, -0.75, 0.0)
        scene.activeCamera.zoomLevel: 100
        theme: Theme3D {
            type: Theme3D.ThemeUserDefined
            font.pointSize: 48
            labelTextColor: "white"
            labelBackgroundColor: "gray"
            labelBackgroundEnabled: true
            labelBorderEnabled: true
            windowColor: plot.dayMode ? "lightgrey" : "#444"
            backgroundColor: "white"
            backgroundEnabled: true
            gridEnabled: true
            gridLineColor: "#444"
            ambientLightStrength: 0.3
            lightColor: "white"
            lightStrength: 10.0
            highlightLightStrength: 7.5
            singleHighlightColor: "red"
            multiHighlightColor: "blue"
            colorStyle: Theme3D.ColorStyleRangeGradient
            baseGradients: [heightGradient]
        }
        axisX: ValueAxis3D {
            title: plot.labelX
            titleVisible: true
            titleFixed: false
            labelAutoRotation: 45
        }
        axisY: ValueAxis3D {
            title: plot.labelY
            titleVisible: true
            titleFixed: false
            labelAutoRotation: 45
        }
        axisZ: ValueAxis3D {
            title: plot.labelZ
            titleVisible: true
            titleFixed: false
            labelAutoRotation: 45
        }

        Surface3DSeries {
            itemLabelFormat: plot.labelFormat
            drawMode: Surface3DSeries.DrawSurfaceAndWireframe
            flatShadingEnabled: false
            colorStyle: Theme3D.ColorStyleRangeGradient
            baseGradient: heightGradient
            ItemModelSurfaceDataProxy {
                itemModel: sampleModel
                rowRole: "zz"
                columnRole: "xx"
                yPosRole: "yy"
            }
        }
    }
}
