import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import TalvorHud
import Talvor

// One product: picture, facts, price, stock, variants, delivery check, reviews and questions,
// with the quantity and "Add to cart" in the bottom bar.
HudBackground {
    id: screen
    objectName: "product-screen"

    property double productId
    // Given by the shop home, whose shell has a Cart tab: "Added to the cart" then offers the way there
    // (the shell answers that notice's action). Other openers give none.
    property var openCart: null

    ProductScreenState {
        id: productState
        productId: screen.productId
        withCartAction: typeof screen.openCart === "function"
        onSignInRequested: Navigator.push("SignInScreen", {})
        Component.onCompleted: load()
    }

    // Keys start here: Tab walks the page's controls, Esc goes back.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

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
                text: productState.name
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "wish"
                visible: productState.hasProduct
                iconName: productState.wished ? "favorite" : "favorite_border"
                iconColor: productState.wished ? HudTheme.pink : HudTheme.onSurface
                text: qsTr("Wishlist")
                Accessible.checkable: true
                Accessible.checked: productState.wished
                enabled: !productState.running.wish
                onClicked: productState.wish()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !productState.hasProduct && productState.error === ""
        running: visible
    }
    LoadError {
        objectName: "load-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !productState.hasProduct && productState.error !== ""
        text: productState.error
        onRetry: productState.load()
    }

    component Heading: Label {
        font: HudTheme.titleMedium
        Accessible.role: Accessible.Heading
    }

    component InfoCard: Frame {
        id: infoCard
        property string title
        property string subtitle
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: title + "\n" + subtitle
        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: infoCard.title
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: infoCard.subtitle
                color: HudTheme.muted
                wrapMode: Text.Wrap
            }
        }
    }

    Flickable {
        id: page
        objectName: "product-page"
        visible: productState.hasProduct
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: buyBar.top }
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 20
            width: Math.min(page.width - 32, 760)
            spacing: 10

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                radius: 16
                clip: true
                color: HudTheme.surfaceHighest
                NetImage {
                    anchors.fill: parent
                    image: productState.image
                    fit: "contain"
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: productState.name
                font.pixelSize: 24
                font.weight: 800
                font.letterSpacing: 0.6
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                visible: productState.facts !== ""
                text: productState.facts
                color: HudTheme.muted
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "rating"
                visible: productState.ratingLine !== ""
                text: productState.ratingLine
                color: HudTheme.amber
                font.weight: Font.Bold
            }
            PriceLine {
                Layout.fillWidth: true
                price: productState.price
                mrp: productState.mrp
                size: 22
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Prices are inclusive of all taxes")
                font: HudTheme.bodySmall
                color: HudTheme.muted
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "stock"
                Layout.fillWidth: true
                visible: text !== ""
                text: productState.stockLabel
                font.weight: 800
                color: productState.stockColour
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "notify-back"
                visible: !productState.inStock
                kind: "text"
                iconName: "notifications"
                text: qsTr("Tell me when it is back")
                onClicked: notifyDialog.openFor(productState.myEmail())
            }
            Flow {
                Layout.fillWidth: true
                visible: productState.variants.length > 0
                spacing: 8
                Repeater {
                    model: productState.variants
                    Chip {
                        required property var modelData
                        objectName: "variant-" + modelData.id
                        text: modelData.label
                        checked: productState.hasVariant && productState.variantId === modelData.id
                        Accessible.checkable: true
                        Accessible.checked: checked
                        onClicked: productState.chooseVariant(modelData.id)
                    }
                }
            }

            Heading {
                Layout.topMargin: 10
                visible: productState.description !== ""
                text: qsTr("About this product")
            }
            Label {
                Layout.fillWidth: true
                visible: productState.description !== ""
                text: productState.description
                wrapMode: Text.Wrap
            }

            PincodeCheck {
                Layout.fillWidth: true
                Layout.topMargin: 10
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 10
                Heading {
                    Layout.fillWidth: true
                    text: qsTr("Reviews")
                }
                Button {
                    objectName: "write-review"
                    visible: productState.canReview
                    kind: "text"
                    text: productState.hasOwnReview ? qsTr("Change my review") : qsTr("Write a review")
                    onClicked: reviewDialog.openWith(productState.ownReview)
                }
            }
            Label {
                objectName: "no-reviews"
                visible: productState.reviews.length === 0
                text: qsTr("No reviews yet.")
                font: HudTheme.bodySmall
                color: HudTheme.muted
            }
            RowLayout {
                Layout.fillWidth: true
                Heading {
                    Layout.fillWidth: true
                    text: qsTr("Questions")
                }
                Button {
                    objectName: "ask"
                    visible: Session.signedIn
                    kind: "text"
                    text: qsTr("Ask a question")
                    onClicked: askDialog.open()
                }
            }
            Repeater {
                model: productState.questions
                InfoCard {
                    required property var modelData
                    title: modelData.title
                    subtitle: modelData.subtitle
                }
            }
            Repeater {
                model: productState.reviews
                InfoCard {
                    required property var modelData
                    title: modelData.title
                    subtitle: modelData.subtitle
                }
            }
        }
    }

    Rectangle {
        id: buyBar
        visible: productState.hasProduct
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: visible ? 72 : 0
        color: HudTheme.bar
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: HudTheme.alpha(HudTheme.accent, 0.35)
        }
        RowLayout {
            // Lined up with the page's column.
            width: body.width
            x: (parent.width - width) / 2
            anchors { top: parent.top; bottom: parent.bottom }
            spacing: 8
            RoundButton {
                objectName: "qty-minus"
                iconName: "remove"
                text: "−"
                enabled: productState.qty > 1
                opacity: enabled ? 1 : 0.45
                onClicked: productState.less()
            }
            Label {
                objectName: "qty"
                Layout.minimumWidth: 32
                horizontalAlignment: Text.AlignHCenter
                text: productState.qty
                font.pixelSize: 18
                font.weight: 800
            }
            RoundButton {
                objectName: "qty-plus"
                iconName: "add"
                text: "+"
                onClicked: productState.more()
            }
            Button {
                objectName: "add-to-cart"
                // Label in the middle of the wide button; the width does not follow the padding.
                implicitWidth: implicitContentWidth + 36
                leftPadding: Math.max(18, (width - implicitContentWidth) / 2)
                Layout.fillWidth: true
                Layout.leftMargin: 8
                iconName: "add_shopping_cart"
                text: !productState.inStock ? qsTr("Out of Stock")
                    : productState.needsVariant ? qsTr("Choose an option") : qsTr("Add to cart")
                enabled: productState.canAdd
                onClicked: productState.add()
            }
        }
    }

    ReviewDialog {
        id: reviewDialog
        onSubmitted: (rating, title, body) => productState.sendReview(rating, title, body)
    }
    AskDialog {
        id: askDialog
        onSubmitted: (question) => productState.ask(question)
    }
    NotifyBackDialog {
        id: notifyDialog
        onSubmitted: (email) => productState.notifyBack(email)
    }
}
