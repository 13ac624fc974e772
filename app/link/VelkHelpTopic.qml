import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// One help topic: icon, title and summary; opened, its purpose, steps, how it works and tips.
Frame {
    id: card
    required property var topic
    property bool expanded: false
    signal toggled()

    padding: 0
    implicitHeight: layout.implicitHeight + topPadding + bottomPadding

    component Heading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 6
        font.pixelSize: 14
        font.weight: 800
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    component Entries: Repeater {
        id: entries
        property string prefix: "• "
        property bool numbered: false
        Label {
            required property var modelData
            required property int index
            Layout.fillWidth: true
            text: (entries.numbered ? (index + 1) + ". " : entries.prefix) + modelData
            wrapMode: Text.Wrap
        }
    }

    function focusHead() { head.forceActiveFocus(Qt.OtherFocusReason) }

    function list(key) {
        const value = card.topic[key]
        return Array.isArray(value) ? value : []
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        spacing: 0

        T.ItemDelegate {
            id: head
            objectName: "velk-help-topic-" + card.topic.id
            Layout.fillWidth: true
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: 14
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: card.topic.title || ""
            Accessible.name: text
            Accessible.description: card.topic.summary || ""
            Accessible.checkable: true
            Accessible.checked: card.expanded
            Accessible.onPressAction: head.clicked()
            Keys.onReturnPressed: head.clicked()
            Keys.onEnterPressed: head.clicked()
            onClicked: card.toggled()
            background: Rectangle {
                radius: 16
                color: head.hovered ? HudTheme.alpha(HudTheme.onSurface, 0.04) : "transparent"
                border.width: head.visualFocus ? 2 : 0
                border.color: HudTheme.accent
            }
            contentItem: RowLayout {
                spacing: 14
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: card.topic.icon || "📘"
                    font.pixelSize: 24
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: head.text
                        font.pixelSize: 15
                        font.weight: 600
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: card.topic.summary || ""
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Icon {
                    name: card.expanded ? "expand_less" : "expand_more"
                    color: HudTheme.muted
                }
            }
        }

        ColumnLayout {
            objectName: "velk-help-details"
            Layout.fillWidth: true
            Layout.leftMargin: 54
            Layout.rightMargin: 14
            Layout.bottomMargin: 14
            visible: card.expanded
            spacing: 4

            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: card.expanded ? (card.topic.purpose || "") : ""
                wrapMode: Text.Wrap
            }
            Heading { visible: steps.count > 0; text: qsTr("Steps") }
            Entries { id: steps; numbered: true; model: card.expanded ? card.list("steps") : [] }
            Heading { visible: flow.count > 0; text: qsTr("How it works") }
            Entries { id: flow; model: card.expanded ? card.list("flow") : [] }
            Heading { visible: tips.count > 0; text: qsTr("Tips") }
            Entries { id: tips; model: card.expanded ? card.list("tips") : [] }
        }
    }
}
