import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The Orders tab: the account's orders, newest first; a row opens the order. Pull down (or F5) to reload.
// The shell's background shows through; the shell reloads the list when the tab is chosen.
Item {
    id: screen
    objectName: "orders-screen"

    // Whether the shell is the page shown (no page over it): coming back from an order reloads.
    property bool current: true
    onCurrentChanged: if (current) ordersState.pageShown()

    function reload() { ordersState.load() }

    OrdersScreenState { id: ordersState }

    readonly property bool hasRows: ordersState.count > 0

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible && screen.current && ordersState.signedIn
        onActivated: ordersState.load()
    }

    EmptyState {
        objectName: "orders-signed-out"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !ordersState.signedIn
        iconName: "receipt"
        title: qsTr("Orders")
        text: qsTr("Sign in to see your orders.")
    }

    ListView {
        id: list
        objectName: "orders-list"
        visible: ordersState.signedIn
        anchors.fill: parent
        clip: true
        spacing: 10
        topMargin: 12
        bottomMargin: 12
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        activeFocusOnTab: false
        model: ordersState.rows
        ScrollBar.vertical: ScrollBar {}

        // Pull-to-refresh: let go after pulling the list down past the top.
        onDragEnded: if (verticalOvershoot < -64) ordersState.load()

        // No rows yet: progress, the failure or "No orders yet.", still inside the list so it can be pulled.
        header: Item {
            width: list.width
            height: screen.hasRows ? 0 : list.height - 24
            visible: !screen.hasRows
            BusyIndicator {
                anchors.centerIn: parent
                visible: !ordersState.hasOrders && ordersState.error === ""
                running: visible
            }
            LoadError {
                objectName: "orders-error"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 520)
                visible: !ordersState.hasOrders && ordersState.error !== ""
                text: ordersState.error
                onRetry: ordersState.load()
            }
            EmptyState {
                objectName: "orders-empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: ordersState.hasOrders && ordersState.count === 0
                iconName: "receipt"
                text: qsTr("No orders yet.")
            }
        }

        delegate: ItemDelegate {
            id: entry
            required property var row
            required property int index
            objectName: "order-" + row.number
            x: (list.width - width) / 2
            width: Math.min(list.width - 24, 760)
            padding: 14
            text: row.title
            subtitle: row.subtitle
            Accessible.name: row.title + ", " + row.subtitle
            onClicked: ordersState.open(row.number)
            // Tabbing to a row below the fold brings it into view.
            onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)

            contentItem: RowLayout {
                spacing: 14
                Icon {
                    name: "inventory_2"
                    color: entry.row.colour
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Label {
                        Layout.fillWidth: true
                        text: entry.row.title
                        font.pixelSize: 16
                        font.weight: 900
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.row.subtitle
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Icon {
                    name: "chevron_right"
                    color: HudTheme.muted
                }
            }
            background: Rectangle {
                radius: 16
                color: entry.down || entry.hovered
                       ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.06), HudTheme.surface)
                       : HudTheme.alpha(HudTheme.surface, 0.92)
                border.width: entry.visualFocus ? 2 : 1
                border.color: entry.visualFocus ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.30)
            }
        }
    }
}
