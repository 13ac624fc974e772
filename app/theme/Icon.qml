import QtQuick
import TalvorHud

// A Material Design icon by its ligature name ("storefront", "shopping_cart", ...).
Text {
    id: icon
    property string name
    property real size: 24
    text: name
    textFormat: Text.PlainText
    color: HudTheme.onSurface
    font.family: HudTheme.iconFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
