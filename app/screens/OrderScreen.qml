import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import TalvorHud
import Talvor

// One order: delivery code, progress, who brings it, payment owed, items and sums, returns, address
// and what can be done with it. Pull down (or F5) to reload.
HudBackground {
    id: screen
    objectName: "order-screen"

    property string number

    OrderScreenState {
        id: orderState
        number: screen.number
        Component.onCompleted: load()
    }

    // Keys start here: Tab walks the page's controls; the root takes Esc and Alt+Left back.
    StackView.onActivated: forceActiveFocus()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.StackView.status === StackView.Active
        onActivated: orderState.load()
    }

    // Tabbing to a control below the fold scrolls the page to it.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            let inside = item
            while (inside && inside !== body)
                inside = inside.parent
            if (!inside || !page.visible)
                return
            const top = item.mapToItem(body, 0, 0).y + body.y
            const bottom = top + item.height
            if (top < page.contentY)
                page.contentY = Math.max(0, top - 12)
            else if (bottom > page.contentY + page.height)
                page.contentY = Math.min(page.contentHeight - page.height, bottom - page.height + 12)
        }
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
                text: screen.number
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !orderState.hasOrder && orderState.error === ""
        running: visible
    }
    LoadError {
        objectName: "order-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !orderState.hasOrder && orderState.error !== ""
        text: orderState.error
        onRetry: orderState.load()
    }

    // A card with an icon, a title and a subtitle, read as one text; actions go after the texts.
    component InfoCard: Frame {
        id: card
        property string iconName
        property color iconColour: HudTheme.muted
        property string title
        property string subtitle
        property bool heavy: false
        default property alias actions: actionRow.data
        Layout.fillWidth: true
        RowLayout {
            anchors.fill: parent
            spacing: 14
            Icon {
                name: card.iconName
                color: card.iconColour
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Accessible.role: Accessible.StaticText
                Accessible.name: card.subtitle !== "" ? card.title + ", " + card.subtitle : card.title
                Label {
                    Layout.fillWidth: true
                    text: card.title
                    font.weight: card.heavy ? 800 : Font.Bold
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                Label {
                    Layout.fillWidth: true
                    visible: card.subtitle !== ""
                    text: card.subtitle
                    font: HudTheme.bodySmall
                    color: HudTheme.muted
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
            RowLayout {
                id: actionRow
                spacing: 4
            }
        }
    }

    // A row of the sums: label (and note) on the left, amount on the right.
    component SumRow: RowLayout {
        id: sum
        property string label
        property string note
        property string amount
        property color amountColour: HudTheme.onSurface
        property bool heavy: false
        Layout.fillWidth: true
        spacing: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: label + (note !== "" ? ", " + note : "") + ", " + amount
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: sum.label
                font.weight: sum.heavy ? 900 : 500
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            Label {
                Layout.fillWidth: true
                visible: sum.note !== ""
                text: sum.note
                font: HudTheme.bodySmall
                color: HudTheme.muted
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
        Label {
            text: sum.amount
            color: sum.amountColour
            font.pixelSize: sum.heavy ? 22 : 14
            font.weight: sum.heavy ? 900 : 700
            Accessible.ignored: true
        }
    }

    Flickable {
        id: page
        objectName: "order-page"
        visible: orderState.hasOrder
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        // Pull-to-refresh: let go after pulling the page down past the top.
        onDragEnded: if (verticalOvershoot < -64) orderState.load()

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 20
            width: Math.min(page.width - 32, 760)
            spacing: 12

            HudPanel {
                objectName: "order-code"
                visible: orderState.code !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: codeColumn.implicitHeight + 36
                glow: 0.9
                ColumnLayout {
                    id: codeColumn
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 18 }
                    spacing: 6
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Your delivery code")
                        font: HudTheme.titleMedium
                        Accessible.role: Accessible.Heading
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 8
                        TextEdit {
                            objectName: "order-code-text"
                            text: orderState.code
                            readOnly: true
                            selectByMouse: true
                            activeFocusOnTab: true
                            color: HudTheme.pink
                            selectionColor: HudTheme.alpha(HudTheme.pink, 0.4)
                            selectedTextColor: HudTheme.onSurface
                            font.pixelSize: 38
                            font.weight: 900
                            font.letterSpacing: 8
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("Your delivery code") + " " + text
                        }
                        ToolButton {
                            objectName: "order-code-copy"
                            iconName: "content_copy"
                            iconColor: HudTheme.pink
                            text: qsTr("Copy code")
                            onClicked: orderState.copyCode()
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Tell this code to the delivery person only when you have the parcel in your hand.")
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
            }

            Frame {
                objectName: "order-status"
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    Repeater {
                        model: orderState.onPath ? orderState.timeline : []
                        RowLayout {
                            required property var modelData
                            objectName: "step-" + modelData.step
                            Layout.fillWidth: true
                            spacing: 12
                            // One text for a screen reader: "Packed, 05-03-2024 10:15, done".
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.spoken
                            readonly property bool done: modelData.done
                            Icon {
                                name: modelData.done ? "check_circle" : "radio_button_unchecked"
                                color: modelData.done ? HudTheme.green : HudTheme.muted
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                font.pixelSize: 15
                                font.weight: modelData.current ? 900 : 500
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                            Label {
                                text: modelData.date
                                font: HudTheme.bodySmall
                                color: HudTheme.muted
                                Accessible.ignored: true
                            }
                        }
                    }
                    RowLayout {
                        objectName: "order-end-state"
                        visible: !orderState.onPath
                        spacing: 12
                        Accessible.role: Accessible.StaticText
                        Accessible.name: orderState.stateLabel
                        Icon {
                            name: "cancel"
                            color: orderState.stateColour
                        }
                        Label {
                            text: orderState.stateLabel
                            color: orderState.stateColour
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            Accessible.ignored: true
                        }
                    }
                }
            }

            InfoCard {
                objectName: "order-rider"
                visible: orderState.hasRider
                iconName: "delivery_dining"
                iconColour: HudTheme.violet
                title: orderState.riderTitle
                subtitle: orderState.riderSubtitle
                ToolButton {
                    objectName: "order-map"
                    visible: orderState.riderHasMap
                    iconName: "map"
                    text: qsTr("Map")
                    onClicked: orderState.openMap()
                }
                ToolButton {
                    objectName: "order-call"
                    visible: orderState.riderHasPhone
                    iconName: "call"
                    text: qsTr("Call")
                    onClicked: orderState.callRider()
                }
            }

            InfoCard {
                objectName: "order-courier"
                visible: orderState.hasCourier
                iconName: "local_shipping"
                iconColour: HudTheme.violet
                title: orderState.courierName
                subtitle: orderState.courierSubtitle
                ToolButton {
                    objectName: "order-courier-page"
                    visible: orderState.courierHasUrl
                    iconName: "open_in_new"
                    text: qsTr("Open the tracking page")
                    onClicked: orderState.openCourier()
                }
            }

            Rectangle {
                objectName: "order-pay"
                visible: orderState.owesPayment
                Layout.fillWidth: true
                Layout.preferredHeight: payRow.implicitHeight + 28
                radius: 16
                color: HudTheme.alpha(HudTheme.amber, 0.12)
                border.color: HudTheme.alpha(HudTheme.amber, 0.35)
                RowLayout {
                    id: payRow
                    anchors { fill: parent; margins: 14 }
                    spacing: 14
                    Icon {
                        name: "payment"
                        color: HudTheme.amber
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Payment is pending")
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "order-pay-now"
                        text: qsTr("Pay now")
                        tint: HudTheme.amber
                        onClicked: orderState.pay()
                    }
                }
            }

            Label {
                Layout.topMargin: 6
                text: orderState.itemsHeading
                font: HudTheme.titleMedium
                Accessible.role: Accessible.Heading
            }

            Frame {
                objectName: "order-items"
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8
                    Repeater {
                        model: orderState.items
                        SumRow {
                            required property var modelData
                            label: modelData.name
                            note: modelData.detail
                            amount: modelData.total
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: HudTheme.line
                    }
                    SumRow {
                        objectName: "order-shipping"
                        visible: orderState.shipping !== ""
                        label: qsTr("Delivery")
                        amount: orderState.shipping
                    }
                    SumRow {
                        objectName: "order-discount"
                        visible: orderState.discount !== ""
                        label: qsTr("Discount")
                        amount: orderState.discount
                        amountColour: HudTheme.green
                    }
                    SumRow {
                        objectName: "order-total"
                        label: qsTr("Total")
                        note: orderState.totalNote
                        amount: orderState.total
                        heavy: true
                    }
                }
            }

            Repeater {
                model: orderState.returns
                InfoCard {
                    required property var modelData
                    objectName: "order-return-card"
                    iconName: "assignment_return"
                    iconColour: HudTheme.amber
                    title: modelData.title
                    subtitle: modelData.subtitle
                }
            }

            InfoCard {
                objectName: "order-address"
                visible: orderState.hasAddress
                iconName: orderState.pickup ? "storefront" : "home"
                title: orderState.pickup ? qsTr("Pick up from the store") : qsTr("Deliver to")
                subtitle: orderState.pickup ? "" : orderState.address
            }

            Flow {
                objectName: "order-actions"
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 10
                Button {
                    objectName: "order-cancel"
                    visible: orderState.showsCancel
                    kind: "outlined"
                    tint: HudTheme.red
                    text: orderState.cancelNow ? qsTr("Cancel order") : qsTr("Ask to cancel")
                    // Not again until the page has reloaded after the last one.
                    enabled: !orderState.running.cancel
                    onClicked: cancelDialog.ask(orderState.cancelNow)
                }
                Chip {
                    objectName: "order-cancel-requested"
                    visible: orderState.cancelRequested
                    focusPolicy: Qt.NoFocus
                    text: qsTr("Cancellation requested")
                }
                Button {
                    objectName: "order-again"
                    iconName: "replay"
                    text: qsTr("Buy again")
                    enabled: !orderState.running.again
                    onClicked: orderState.again()
                }
                Button {
                    objectName: "order-return"
                    visible: orderState.canReturn
                    kind: "outlined"
                    iconName: "assignment_return"
                    text: qsTr("Return items")
                    onClicked: orderState.openReturn()
                }
                Button {
                    objectName: "order-invoice"
                    kind: "outlined"
                    iconName: "receipt"
                    text: qsTr("Invoice")
                    onClicked: orderState.openInvoice()
                }
            }
        }
    }

    CancelOrderDialog {
        id: cancelDialog
        onConfirmed: (reason) => orderState.cancel(reason)
    }
}
