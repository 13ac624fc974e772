import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud

// One app's line in the updates card: up to date with a check, or its release date and "Update".
RowLayout {
    id: line
    property var row: ({})
    property string updateText
    property string buttonName
    signal updateRequested(Item button)
    spacing: 12

    Label {
        text: line.row.emoji
        font.pixelSize: 24
        Accessible.ignored: true
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Label {
            Layout.fillWidth: true
            text: line.row.title
            font.weight: 600
            elide: Text.ElideRight
        }
        Label {
            objectName: "velk-row-subtitle"
            Layout.fillWidth: true
            text: line.row.subtitle
            font: HudTheme.bodySmall
            color: HudTheme.muted
            elide: Text.ElideRight
        }
    }
    Icon {
        visible: !line.row.hasUpdate
        name: "check_circle"
        color: HudTheme.green
    }
    Button {
        id: updateButton
        objectName: line.buttonName
        visible: line.row.hasUpdate
        iconName: "download"
        text: line.updateText
        Accessible.description: line.row.title + ", " + line.row.subtitle
        onClicked: line.updateRequested(updateButton)
    }
}
