import QtQuick
import QtQuick.Templates as T
import TalvorHud
import Talvor

// One product tile: picture, name, brand and size, price line and, when it matters, the stock badge.
// Lists make many of these while they scroll: the texts come worked out from ProductCardLines, and
// the pieces are plain items.
T.AbstractButton {
    id: card
    property var product: ({})
    // The outline is drawn over the card. A grid's row sets this to draw it beside the card instead,
    // above all the row's cards: its cards' outlines then come one after the other and are drawn
    // together, and the list culls them with the row when it is out of view.
    property bool outlineAbove: false
    signal tapped(var product)

    ProductCardLines {
        id: lines
        product: card.product
    }

    objectName: "product-" + lines.id
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: lines.accessibleName
    Accessible.onPressAction: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    onClicked: card.tapped(card.product)

    background: HudCardFrame {
        part: HudCardFrame.Fill
        down: card.down
        // The software renderer paints the border with the fill.
        hovered: card.hovered
        focused: card.visualFocus
    }
    HudCardFrame {
        part: HudCardFrame.Outline
        parent: card.outlineAbove ? card.parent : card
        x: card.outlineAbove ? card.x : 0
        y: card.outlineAbove ? card.y : 0
        z: 2
        width: card.width
        height: card.height
        visible: card.visible
        hovered: card.hovered
        focused: card.visualFocus
    }

    // Qt Quick has no rounded clip without shaders: the picture sits just inside the rounded corners.
    NetImage {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
        height: Math.max(0, textBlock.y - anchors.topMargin)
        image: lines.image
        Accessible.ignored: true
    }
    Column {
        id: textBlock
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors { leftMargin: 8; rightMargin: 8; bottomMargin: 8 }
        topPadding: 6
        Text {
            width: parent.width
            text: lines.name
            textFormat: Text.PlainText
            color: HudTheme.onSurface
            font.pixelSize: 14
            font.weight: 700
            lineHeight: 1.2
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: lines.subtitle
            textFormat: Text.PlainText
            color: HudTheme.muted
            font.pixelSize: 12
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        PriceLine {
            width: parent.width
            topPadding: 4
            priceText: lines.price
            mrpText: lines.mrp
            discountText: lines.discount
            size: 14
        }
        Text {
            objectName: "stock-badge"
            width: parent.width
            visible: text !== ""
            text: lines.badge
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: 700
            color: lines.badgeColour
            elide: Text.ElideRight
        }
    }
}
