import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TalvorHud
import Talvor

// One product tile: picture, name, brand and size, price line and, when it matters, the stock badge.
T.AbstractButton {
    id: card
    property var product: ({})
    signal tapped(var product)

    readonly property string name: ShopWidgets.text(product.name)
    readonly property string subtitle: ShopWidgets.subtitle(product)
    readonly property real price: Money.toD(product.price)
    readonly property real mrp: Money.toD(product.mrp)
    readonly property bool badgeShown: ShopWidgets.badgeShown(product.stock)

    objectName: "product-" + ShopWidgets.text(product.id)
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: name + ", " + Money.money(price)
    Accessible.onPressAction: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    onClicked: card.tapped(card.product)

    background: Rectangle {
        radius: 16
        color: card.down ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.08), HudTheme.surface)
                         : HudTheme.alpha(HudTheme.surface, 0.92)
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus || card.hovered ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.30)
    }

    contentItem: Item {
        // Qt Quick has no rounded clip without shaders: the picture sits just inside the rounded corners.
        NetImage {
            id: picture
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
            height: Math.max(0, textBlock.y - anchors.topMargin)
            image: ShopWidgets.text(card.product.image)
            fit: "cover"
            Accessible.ignored: true
        }
        Column {
            id: textBlock
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors { leftMargin: 8; rightMargin: 8; bottomMargin: 8 }
            topPadding: 6
            Label {
                width: parent.width
                text: card.name
                font.weight: 700
                lineHeight: 1.2
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Label {
                width: parent.width
                visible: card.subtitle !== ""
                text: card.subtitle
                font: HudTheme.bodySmall
                color: HudTheme.muted
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Item { width: 1; height: 4 }
            PriceLine {
                width: parent.width
                price: card.price
                mrp: card.mrp
                size: 14
            }
            Label {
                objectName: "stock-badge"
                width: parent.width
                visible: card.badgeShown
                // Reading Language.code makes the server's label follow a language switch.
                text: { Language.code; return ShopWidgets.badgeText(card.product.stock) }
                font.pixelSize: 11
                font.weight: 700
                color: ShopWidgets.badgeColour(card.product.stock)
                elide: Text.ElideRight
            }
        }
    }
}
