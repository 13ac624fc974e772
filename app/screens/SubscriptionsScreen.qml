import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The account's subscriptions with the store: price, cycle, state and renewal, cancel and renew.
HudBackground {
    id: screen
    objectName: "subscriptions-screen"

    SubscriptionsScreenState {
        id: subs
        Component.onCompleted: load()
    }

    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible
        onActivated: subs.load()
    }

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "back"
                iconName: "arrow_back"
                text: qsTr("Back")
                onClicked: Navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("My subscriptions")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !subs.loaded && subs.error === ""
        running: visible
    }
    LoadError {
        objectName: "subs-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !subs.loaded && subs.error !== ""
        text: subs.error
        onRetry: subs.load()
    }

    ListView {
        id: list
        objectName: "subs-list"
        visible: subs.loaded
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        readonly property real columnWidth: Math.min(width - 32, 760)
        clip: true
        spacing: 10
        topMargin: 16
        bottomMargin: 16
        currentIndex: -1
        boundsBehavior: Flickable.DragOverBounds
        model: subs.rows
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: if (verticalOvershoot < -64) subs.load()

        FocusScroller { flickable: list }

        header: Item {
            width: list.width
            height: subs.loaded && subs.count === 0 ? list.height - 32 : 0
            EmptyState {
                objectName: "subs-empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: parent.height > 0
                iconName: "autorenew"
                text: qsTr("No subscriptions yet.")
            }
        }

        delegate: Frame {
            id: card
            required property var row
            objectName: "sub-" + row.key
            x: (list.width - width) / 2
            width: list.columnWidth
            padding: 16

            ColumnLayout {
                anchors.fill: parent
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: card.row.plan
                    font.pixelSize: 16
                    font.weight: 800
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "sub-line"
                    Layout.fillWidth: true
                    text: card.row.line
                    color: HudTheme.muted
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "sub-renewal"
                    Layout.fillWidth: true
                    visible: card.row.renewal !== ""
                    text: card.row.renewal
                    color: card.row.expired ? HudTheme.red : HudTheme.onSurface
                    font.weight: card.row.expired ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    visible: card.row.showsCancel
                    spacing: 8
                    Button {
                        objectName: "sub-renew"
                        visible: card.row.showsRenew
                        iconName: "autorenew"
                        text: qsTr("Renew")
                        enabled: !subs.running["renew/" + card.row.id]
                        onClicked: subs.renew(card.row.id)
                    }
                    Button {
                        objectName: "sub-cancel"
                        kind: "text"
                        text: qsTr("Cancel subscription")
                        enabled: !subs.running["cancel/" + card.row.id]
                        onClicked: cancelQuestion.ask(card.row.id)
                    }
                }
            }
        }
    }

    Dialog {
        id: cancelQuestion
        objectName: "cancel-question"
        property string subscriptionId
        parent: Overlay.overlay
        width: Math.min(parent ? parent.width - 48 : 440, 440)
        title: qsTr("Cancel this subscription?")

        function ask(id) {
            subscriptionId = id
            open()
        }

        // The safe answer has the keys first.
        onOpened: keep.forceActiveFocus()
        onAccepted: subs.cancel(subscriptionId)

        footer: DialogButtonBox {
            Button {
                id: keep
                objectName: "cancel-keep"
                kind: "text"
                text: qsTr("Keep it")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "cancel-yes"
                kind: "text"
                text: qsTr("Cancel subscription")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
