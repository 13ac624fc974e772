import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The Cart tab's body: the server's cart as it changes, quantity steps, total and checkout.
// The shell's background shows through; the shell reloads the cart when the tab is chosen.
Item {
    id: screen
    objectName: "cart-screen"

    signal shopRequested()

    CartScreenState { id: cartState }

    readonly property bool hasLines: cartState.lines.length > 0

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible && cartState.signedIn
        onActivated: cartState.refresh()
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !cartState.signedIn
        iconName: "shopping_cart"
        title: qsTr("Your cart")
        text: qsTr("Sign in to this store to fill your cart.")
    }

    ListView {
        id: list
        objectName: "cart-lines"
        visible: cartState.signedIn
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bottomBar.visible ? bottomBar.top : parent.bottom }
        clip: true
        spacing: 10
        topMargin: 12
        bottomMargin: 12
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        model: cartState.lineModel
        ScrollBar.vertical: ScrollBar {}

        // Pull-to-refresh: let go after pulling the list down past the top.
        onDragEnded: if (verticalOvershoot < -64) cartState.refresh()

        // An empty cart: the notice in the middle, still inside the list so it can be pulled.
        header: Item {
            width: list.width
            height: screen.hasLines ? 0 : Math.max(emptyColumn.implicitHeight, list.height - 24)
            visible: !screen.hasLines
            Column {
                id: emptyColumn
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                EmptyState {
                    width: parent.width
                    iconName: "shopping_cart"
                    text: qsTr("Your cart is empty.")
                }
                Button {
                    objectName: "start-shopping"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Start shopping")
                    onClicked: screen.shopRequested()
                }
            }
        }

        delegate: Frame {
            id: card
            required property var line
            required property int index
            x: (list.width - width) / 2
            width: Math.min(list.width - 24, 760)
            padding: 10

            RowLayout {
                anchors.fill: parent
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 64
                    Layout.preferredHeight: 64
                    radius: 10
                    clip: true
                    color: HudTheme.surfaceHighest
                    NetImage {
                        anchors.fill: parent
                        image: card.line.image
                        fit: "cover"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: card.line.title
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: card.line.detail
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        elide: Text.ElideRight
                    }
                }
                ToolButton {
                    objectName: "minus-" + card.line.productId
                    iconName: card.line.atOne ? "delete" : "remove"
                    iconColor: HudTheme.accent
                    text: "−"
                    onClicked: cartState.change(card.index, -1)
                }
                Label {
                    objectName: "qty-" + card.line.productId
                    Layout.minimumWidth: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: card.line.qty
                    font.pixelSize: 16
                    font.weight: 800
                }
                ToolButton {
                    objectName: "plus-" + card.line.productId
                    iconName: "add"
                    iconColor: HudTheme.accent
                    text: "+"
                    onClicked: cartState.change(card.index, 1)
                }
            }
        }

        footer: Item {
            width: list.width
            height: screen.hasLines ? note.implicitHeight + 24 : 0
            Label {
                id: note
                visible: screen.hasLines
                y: 12
                x: 24
                width: parent.width - 48
                text: qsTr("Prices are inclusive of all taxes. Delivery, coupons and loyalty points are worked out at checkout.")
                font: HudTheme.bodySmall
                color: HudTheme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Rectangle {
        id: bottomBar
        visible: cartState.signedIn && screen.hasLines
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: barRow.implicitHeight + 24
        color: HudTheme.bar
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: HudTheme.alpha(HudTheme.accent, 0.35)
        }
        RowLayout {
            id: barRow
            // Lined up with the cards above.
            width: Math.min(parent.width - 24, 760)
            x: (parent.width - width) / 2
            anchors { top: parent.top; bottom: parent.bottom; topMargin: 12; bottomMargin: 12 }
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "cart-total"
                    Layout.fillWidth: true
                    text: cartState.total
                    font.pixelSize: 22
                    font.weight: 900
                }
                Label {
                    objectName: "cart-savings"
                    Layout.fillWidth: true
                    visible: cartState.hasSavings
                    text: qsTr("You save") + " " + cartState.savings
                    color: HudTheme.green
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
            }
            Button {
                objectName: "checkout"
                iconName: "lock"
                text: qsTr("Checkout")
                enabled: !cartState.running.checkout
                onClicked: cartState.checkout()
            }
        }
    }
}
