import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.Dialog {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 20
    topPadding: title ? 8 : 20
    anchors.centerIn: T.Overlay.overlay
    modal: true

    background: Rectangle {
        radius: 18
        color: HudTheme.surface
        border.color: HudTheme.alpha(HudTheme.accent, 0.35)
    }
    header: Text {
        visible: control.title
        text: control.title
        textFormat: Text.PlainText
        padding: 20
        bottomPadding: 0
        color: HudTheme.onSurface
        font.pixelSize: 18
        font.weight: 700
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        visible: count > 0
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    T.Overlay.modeless: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
}
