import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The account's wishlist as a product grid; pulled down, it loads again.
HudBackground {
    id: screen
    objectName: "wishlist-screen"

    // Set while a product opened from here is shown: coming back reloads, so a product
    // taken off the wishlist on its page leaves the grid.
    property bool openedProduct: false

    WishlistScreenState {
        id: wishlist
        Component.onCompleted: load()
    }

    StackView.onActivated: {
        forceActiveFocus()
        if (openedProduct) {
            openedProduct = false
            wishlist.load()
        }
    }
    Keys.onEscapePressed: Navigator.pop()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible
        onActivated: wishlist.load()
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
                text: qsTr("Wishlist")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    readonly property bool showsGrid: wishlist.hasProducts && wishlist.products.length > 0

    ProductGrid {
        id: grid
        objectName: "wishlist-grid"
        visible: screen.showsGrid
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        model: screen.showsGrid ? wishlist.products : []
        onOpened: (product) => {
            screen.openedProduct = true
            Navigator.push("ProductScreen", { productId: product.id })
        }
        onDragEnded: if (verticalOvershoot < -64) wishlist.load()
    }

    // Everything but the grid, still pullable so an empty or failed list can be loaded again.
    Flickable {
        id: other
        visible: !screen.showsGrid
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -64) wishlist.load()

        BusyIndicator {
            anchors.centerIn: parent
            visible: !wishlist.hasProducts && wishlist.error === ""
            running: visible
        }
        LoadError {
            objectName: "wishlist-error"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            visible: !wishlist.hasProducts && wishlist.error !== ""
            text: wishlist.error
            onRetry: wishlist.load()
        }
        EmptyState {
            objectName: "wishlist-empty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: wishlist.hasProducts && wishlist.products.length === 0
            iconName: "favorite_border"
            text: qsTr("Nothing saved yet. Tap ♡ on a product to save it.")
        }
    }
}
