import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.ComboBox {
    id: control
    implicitWidth: Math.max(160, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    leftPadding: 12
    rightPadding: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: displayText

    delegate: ItemDelegate {
        required property var model
        required property int index
        width: ListView.view.width
        text: control.textRole ? model[control.textRole] : modelData
        highlighted: control.highlightedIndex === index
    }
    indicator: Icon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        name: "expand_more"
        color: HudTheme.muted
    }
    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        color: HudTheme.onSurface
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: HudTheme.field
        border.width: control.activeFocus ? 1.6 : 1
        border.color: control.activeFocus ? HudTheme.accent : HudTheme.line
    }
    popup: T.Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + 12, 360)
        padding: 6
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            radius: 12
            color: HudTheme.surface
            border.color: HudTheme.line
        }
    }
}
