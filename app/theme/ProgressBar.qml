import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.ProgressBar {
    id: control
    implicitWidth: 200
    implicitHeight: 6
    background: Rectangle {
        radius: 3
        color: HudTheme.line
    }
    contentItem: Item {
        Rectangle {
            width: control.indeterminate ? parent.width / 3 : control.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: HudTheme.accent
            XAnimator on x {
                running: control.indeterminate && control.visible
                from: -control.width / 3
                to: control.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
