import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// A scrolling page ending in a lazily built grid of product cards: `header` holds what comes above the
// grid and `footer` what comes after it (both `usableWidth` wide). Tiles are at most 220 wide, 270 high,
// 4 pixels apart, with `sideMargin` at the page's sides. `model` is a list of product summary records,
// or a list model whose role holds them.
//
// It is a list of rows of cards: Qt's grid view makes every card anew as it scrolls into view and
// destroys it as it leaves, while a list view reuses its rows, and a reused row's cards just take the
// next products.
ListView {
    id: grid
    // The records; this hides the view's own model, which the rows below are.
    property var model
    property real sideMargin: 12
    readonly property real usableWidth: Math.max(0, width - 2 * sideMargin)
    readonly property int columns: ShopWidgets.columns(usableWidth)
    readonly property real tileWidth: Math.max(1, (usableWidth - 4 * (columns - 1)) / columns)
    readonly property real cardWidth: tileWidth
    readonly property real cardHeight: 270
    // As a grid view would have them: a row's height, and a card's share of a row's width.
    readonly property real cellWidth: Math.max(1, Math.floor(usableWidth / columns * 100) / 100)
    readonly property real cellHeight: cardHeight + 4
    readonly property int productCount: rows.productCount
    // The height of all the content once laid out (the view's own contentHeight grows row by row
    // while it makes them).
    readonly property real fullHeight: (headerItem ? headerItem.height : 0) + count * cellHeight
                                       + (footerItem ? footerItem.height : 0)
    signal opened(var product)

    ProductRows {
        id: rows
        view: grid
        source: grid.model
        columns: grid.columns
    }

    leftMargin: sideMargin
    rightMargin: sideMargin
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true
    reuseItems: true
    cacheBuffer: 600
    ScrollBar.vertical: ScrollBar {
        onPressedChanged: if (pressed) grid.stayAtTop = false
    }

    // A header that grows or shrinks (content arriving, an error line) moves the origin, and the view
    // does not keep the page at its top by itself: until the shopper scrolls away, stay at the top.
    property bool stayAtTop: true
    onMovementStarted: stayAtTop = false
    onMovementEnded: stayAtTop = contentY <= originY + 0.5
    onOriginYChanged: if (stayAtTop) contentY = originY

    delegate: Item {
        id: row
        required property var products
        required property int index
        // What tools look for in a view's delegates.
        readonly property var modelData: products
        readonly property int rowIndex: index
        // Kept aside for reuse, the view only culls a row: hidden, its cards leave Tab's way too.
        property bool pooled: false
        visible: !pooled
        width: grid.usableWidth
        height: grid.cellHeight

        // Tab goes through items in their order among their parent's children, where a reused row keeps
        // its old place: it is put back between the rows before and after it.
        onParentChanged: rows.keepInOrder(row)
        onRowIndexChanged: rows.keepInOrder(row)
        ListView.onPooled: pooled = true
        ListView.onReused: {
            pooled = false
            rows.keepInOrder(row)
        }
        Repeater {
            model: grid.columns
            ProductCard {
                required property int index
                x: index * (grid.tileWidth + 4)
                width: grid.tileWidth
                height: grid.cardHeight
                visible: index < row.products.length
                product: row.products[index] ?? ({})
                outlineAbove: true
                onTapped: product => grid.opened(product)
                // Tabbing through the cards keeps the focused one in view.
                onActiveFocusChanged: {
                    if (activeFocus) {
                        grid.stayAtTop = false
                        grid.positionViewAtIndex(row.index, ListView.Contain)
                    }
                }
            }
        }
    }
}
