import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud

// A family app: its emoji, name and description; a press opens its page in the browser.
T.ItemDelegate {
    id: tile
    property var app: ({})
    objectName: "velk-app-" + app.id

    implicitHeight: Math.max(72, content.implicitHeight + topPadding + bottomPadding)
    padding: 12
    focusPolicy: Qt.StrongFocus
    Accessible.name: app.name
    Accessible.description: app.about
    Accessible.onPressAction: tile.clicked()
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    contentItem: RowLayout {
        id: content
        spacing: 12
        Label {
            text: tile.app.emoji
            font.pixelSize: 30
            Layout.alignment: Qt.AlignTop
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.app.name
                font.weight: 800
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: tile.app.about
                font: HudTheme.bodySmall
                color: HudTheme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        Icon {
            name: "open_in_new"
            size: 20
            color: tile.hovered || tile.visualFocus ? HudTheme.accent : HudTheme.muted
        }
    }
    background: Rectangle {
        radius: 14
        color: tile.down ? HudTheme.alpha(HudTheme.accent, 0.12)
                         : (tile.hovered ? HudTheme.alpha(HudTheme.accent, 0.06) : HudTheme.alpha(HudTheme.surface, 0.92))
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.25)
    }
}
