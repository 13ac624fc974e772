import QtQuick
import TalvorHud
import Talvor

// The family's placements around the screens: strips at the top and the foot push the screens
// inward; a pop-up lies over everything, one at a time. Strips and pop-up are loaded by address when
// there is something to show, so a run without placements never builds them.
Item {
    id: host
    default property alias content: screens.data

    VelkPlacesHostState { id: places }

    Loader {
        id: top
        objectName: "velk-places-top"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item ? item.implicitHeight : 0
        visible: active
        z: 1
        active: places.top.length > 0
        source: "VelkPlaceStrip.qml"
        onLoaded: item.atTop = true
        Binding { target: top.item; property: "pieces"; value: places.top; when: top.item !== null }
        Binding { target: top.item; property: "maxHeight"; value: host.height * 0.3; when: top.item !== null }
    }
    Item {
        id: screens
        objectName: "velk-places-screens"
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: bottom.top }
    }
    Loader {
        id: bottom
        objectName: "velk-places-bottom"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: item ? item.implicitHeight : 0
        visible: active
        z: 1
        active: places.bottom.length > 0
        source: "VelkPlaceStrip.qml"
        onLoaded: item.atTop = false
        Binding { target: bottom.item; property: "pieces"; value: places.bottom; when: bottom.item !== null }
        Binding { target: bottom.item; property: "maxHeight"; value: host.height * 0.3; when: bottom.item !== null }
    }
    // Kept once made: it hands the keys back after its last pop-up closes.
    Loader {
        id: popup
        objectName: "velk-places-popup"
        anchors.fill: parent
        visible: item !== null && item.shown
        z: 2
        active: places.hasPopup || item !== null
        source: "VelkPlacePopup.qml"
        Binding { target: popup.item; property: "view"; value: places.popup; when: popup.item !== null }
    }
}
