import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.Menu {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    margins: 0
    delegate: MenuItem {}
    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        // Scrolls when the menu was cut to the visible part of the window.
        interactive: contentHeight > height
        clip: true
        currentIndex: control.currentIndex
    }
    background: Rectangle {
        implicitWidth: 200
        radius: 12
        color: HudTheme.surface
        border.color: HudTheme.line
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }
}
