import QtQuick
import TalvorHud
import Talvor

// The selling price, and with a discount the struck list price and "n% off"; wraps when narrow.
// The texts follow `price` and `mrp`, unless they are given already worked out (as a card does).
Flow {
    id: root
    property real price
    property real mrp
    property real size: 14
    property string priceText: Money.money(root.price)
    property string mrpText: ShopWidgets.discountPercent(root.price, root.mrp) > 0 ? Money.money(root.mrp) : ""
    property string discountText: {
        const percent = ShopWidgets.discountPercent(root.price, root.mrp)
        return percent > 0 ? percent + "% " + qsTr("off") : ""
    }

    spacing: 6

    Text {
        id: priceLabel
        objectName: "price"
        text: root.priceText
        textFormat: Text.PlainText
        color: HudTheme.onSurface
        font.pixelSize: Math.round(root.size)
        font.weight: 900
    }
    Text {
        objectName: "mrp"
        visible: text !== ""
        text: root.mrpText
        textFormat: Text.PlainText
        font.pixelSize: Math.round(root.size * 0.75)
        font.strikeout: true
        color: HudTheme.muted
        height: priceLabel.height
        verticalAlignment: Text.AlignVCenter
    }
    Text {
        objectName: "discount"
        visible: text !== ""
        text: root.discountText
        textFormat: Text.PlainText
        font.pixelSize: Math.round(root.size * 0.75)
        font.weight: 800
        color: HudTheme.green
        height: priceLabel.height
        verticalAlignment: Text.AlignVCenter
    }
}
