import QtQuick
import TalvorHud
import Talvor

// The family's placements around the screens: strips at the top and the foot push the screens
// inward; a pop-up lies over everything, one at a time.
Item {
    id: host
    default property alias content: screens.data

    VelkPlacesHostState { id: places }

    VelkPlaceStrip {
        id: top
        objectName: "velk-places-top"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: implicitHeight
        z: 1
        atTop: true
        maxHeight: host.height * 0.3
        pieces: places.top
    }
    Item {
        id: screens
        objectName: "velk-places-screens"
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: bottom.top }
    }
    VelkPlaceStrip {
        id: bottom
        objectName: "velk-places-bottom"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: implicitHeight
        z: 1
        atTop: false
        maxHeight: host.height * 0.3
        pieces: places.bottom
    }
    VelkPlacePopup {
        objectName: "velk-places-popup"
        anchors.fill: parent
        z: 2
        view: places.popup
    }
}
