import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The chosen store's shell: app bar, the four tab screens (each made when first shown, then kept alive)
// and the bottom tab bar.
HudBackground {
    id: shell
    objectName: "home-shell"

    readonly property bool current: StackView.status === StackView.Active

    HomeShellState {
        id: shellState
        Component.onCompleted: Qt.callLater(shellState.start)
    }

    function openSearch() { Navigator.push("ProductsScreen", { search: true }) }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: shell.current
        onActivated: shell.openSearch()
    }
    Repeater {
        model: 4
        Item {
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (index + 1)
                enabled: shell.current
                onActivated: shellState.selectTab(index)
            }
        }
    }

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            spacing: 12
            Icon {
                Layout.leftMargin: 8
                name: "storefront"
                color: HudTheme.accent
            }
            Plate {
                Layout.fillWidth: true
                Layout.fillHeight: true
                slug: Session.slug
                title: Session.storeName !== "" ? Session.storeName : qsTr("TALVOR Shop")
            }
            ToolButton {
                objectName: "top-search"
                iconName: "search"
                text: qsTr("Search")
                onClicked: shell.openSearch()
            }
            VelkAppsButton {
                Layout.rightMargin: 4
            }
        }
    }

    StackLayout {
        id: tabsBody
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: tabs.top }
        currentIndex: shellState.tab

        ShopScreen {
            onCartRequested: shellState.showTab(1)
        }
        // The other tabs are made when first shown and kept from then on.
        Loader {
            id: cart
            objectName: "cart-tab"
            active: (shellState.seenTabs & 2) !== 0
            source: "CartScreen.qml"
            Connections {
                target: cart.item
                ignoreUnknownSignals: true
                function onShopRequested() { shellState.showTab(0) }
            }
        }
        Loader {
            id: orders
            objectName: "orders-tab"
            active: (shellState.seenTabs & 4) !== 0
            source: "OrdersScreen.qml"
            Binding {
                target: orders.item
                property: "current"
                value: shell.current
                when: orders.item !== null
            }
            Connections {
                target: shellState
                function onOrdersReloadRequested() { if (orders.item) orders.item.reload() }
            }
        }
        Loader {
            objectName: "account-tab"
            active: (shellState.seenTabs & 8) !== 0
            source: "AccountScreen.qml"
        }
    }

    TabBar {
        id: tabs
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        currentIndex: shellState.tab
        TabButton { objectName: "tab-shop"; text: qsTr("Shop"); iconName: "storefront"; onClicked: shellState.selectTab(0) }
        TabButton {
            objectName: "tab-cart"
            text: qsTr("Cart")
            iconName: "shopping_cart"
            badge: Cart.count
            onClicked: shellState.selectTab(1)
        }
        TabButton { objectName: "tab-orders"; text: qsTr("Orders"); iconName: "receipt"; onClicked: shellState.selectTab(2) }
        TabButton { objectName: "tab-account"; text: qsTr("Account"); iconName: "person"; onClicked: shellState.selectTab(3) }
    }
}
