import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.Label {
    color: HudTheme.onSurface
    linkColor: HudTheme.accent
    font.pixelSize: 14
    // Server texts are shown as they are, never interpreted as markup.
    textFormat: Text.PlainText
}
