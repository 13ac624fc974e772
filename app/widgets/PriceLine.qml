import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// The selling price, and with a discount the struck list price and "n% off"; wraps when narrow.
Flow {
    id: root
    property real price
    property real mrp
    property real size: 14
    readonly property int percent: ShopWidgets.discountPercent(price, mrp)

    spacing: 6

    Label {
        id: priceLabel
        objectName: "price"
        text: Money.money(root.price)
        font.pixelSize: Math.round(root.size)
        font.weight: 900
    }
    Label {
        objectName: "mrp"
        visible: root.percent > 0
        text: Money.money(root.mrp)
        font.pixelSize: Math.round(root.size * 0.75)
        font.strikeout: true
        color: HudTheme.muted
        height: priceLabel.height
        verticalAlignment: Text.AlignVCenter
    }
    Label {
        objectName: "discount"
        visible: root.percent > 0
        text: root.percent + "% " + qsTr("off")
        font.pixelSize: Math.round(root.size * 0.75)
        font.weight: 800
        color: HudTheme.green
        height: priceLabel.height
        verticalAlignment: Text.AlignVCenter
    }
}
