import QtQuick

// Zoom and pan of the whole interface (up to maxZoom) wrap the screen stack here.
Item {
    id: zoom
    property real maxZoom: 4
    default property alias content: stage.data
    Item {
        id: stage
        anchors.fill: parent
    }
}
