import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud

// A section of the family apps page: emoji, title, the number of its apps, and what it is for.
ColumnLayout {
    id: header
    objectName: "velk-section-" + (section.id || "")
    property var section: ({})
    property int count: 0
    spacing: 2

    Accessible.role: Accessible.Heading
    Accessible.name: section.title + " (" + count + ")"

    RowLayout {
        spacing: 10
        Label {
            text: header.section.emoji
            font.pixelSize: 20
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: header.section.title
            font.pixelSize: 17
            font.weight: 800
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        Rectangle {
            Layout.preferredHeight: 20
            Layout.preferredWidth: Math.max(26, countText.implicitWidth + 14)
            radius: 10
            color: HudTheme.alpha(HudTheme.accent, 0.15)
            border.color: HudTheme.alpha(HudTheme.accent, 0.5)
            Text {
                id: countText
                anchors.centerIn: parent
                text: header.count
                textFormat: Text.PlainText
                color: HudTheme.accent
                font.pixelSize: 12
                font.weight: 800
            }
        }
    }
    Label {
        Layout.fillWidth: true
        text: header.section.about
        font: HudTheme.bodySmall
        color: HudTheme.muted
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
