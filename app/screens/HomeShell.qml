import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The chosen store's shell: app bar, four tabs and the bottom tab bar. Tab bodies arrive with the storefront.
HudBackground {
    id: shell
    objectName: "home-shell"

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
            Label {
                Layout.fillWidth: true
                text: Session.storeName !== "" ? Session.storeName : qsTr("TALVOR Shop")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "top-search"
                iconName: "search"
                text: qsTr("Search")
            }
        }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: tabs.top }
        currentIndex: tabs.currentIndex
        Repeater {
            model: 4
            Item {}
        }
    }

    TabBar {
        id: tabs
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        TabButton { objectName: "tab-shop"; text: qsTr("Shop"); iconName: "storefront" }
        TabButton { objectName: "tab-cart"; text: qsTr("Cart"); iconName: "shopping_cart"; badge: Cart.count }
        TabButton { objectName: "tab-orders"; text: qsTr("Orders"); iconName: "receipt" }
        TabButton { objectName: "tab-account"; text: qsTr("Account"); iconName: "person" }
    }
}
