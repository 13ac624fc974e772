import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.BusyIndicator {
    id: control
    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: qsTr("Loading")
    contentItem: Item {
        Rectangle {
            id: ring
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 3
            border.color: HudTheme.alpha(HudTheme.accent, 0.18)
        }
        Rectangle {
            width: 8
            height: 8
            radius: 4
            color: HudTheme.accent
            x: parent.width / 2 - 4
            y: 0
            transformOrigin: Item.Center
        }
        RotationAnimator on rotation {
            running: control.running && control.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
        visible: control.running
    }
}
