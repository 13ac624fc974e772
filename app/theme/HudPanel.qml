import QtQuick
import TalvorHud

// A highlighted panel with the neon glow; children sit on the panel.
Item {
    id: panel
    property real glow: 0.5
    property real radius: 16
    default property alias content: body.data

    HudPanelPainter {
        anchors.fill: parent
        anchors.margins: -margin
        glow: panel.glow
        radius: panel.radius
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
