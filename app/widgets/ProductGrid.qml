import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// A scrolling page ending in a lazily built grid of product cards: `header` holds what comes above the
// grid and `footer` what comes after it (both `usableWidth` wide). Tiles are at most 220 wide, 270 high,
// 4 pixels apart, with `sideMargin` at the page's sides. `model` is a list of product summary records.
GridView {
    id: grid
    property real sideMargin: 12
    readonly property real usableWidth: Math.max(0, width - 2 * sideMargin)
    readonly property int columns: ShopWidgets.columns(usableWidth)
    signal opened(var product)

    readonly property real tileWidth: Math.max(1, (usableWidth - 4 * (columns - 1)) / columns)

    leftMargin: sideMargin
    rightMargin: sideMargin
    // Cells a little narrower than a tile plus its gap, so GridView always fits exactly `columns` in a row;
    // each tile then shifts inside its cell to its true place, and the last one ends at the right margin.
    cellWidth: Math.max(1, Math.floor(usableWidth / columns * 100) / 100)
    cellHeight: 270 + 4
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true
    reuseItems: true
    cacheBuffer: 600
    ScrollBar.vertical: ScrollBar {
        onPressedChanged: if (pressed) grid.stayAtTop = false
    }

    // A header that grows or shrinks (content arriving, an error line) moves the origin, and GridView
    // does not keep the page at its top by itself: until the shopper scrolls away, stay at the top.
    property bool stayAtTop: true
    onMovementStarted: stayAtTop = false
    onMovementEnded: stayAtTop = contentY <= originY + 0.5
    onOriginYChanged: if (stayAtTop) contentY = originY

    delegate: Item {
        id: cell
        required property var modelData
        required property int index
        width: grid.cellWidth
        height: grid.cellHeight
        ProductCard {
            x: (cell.index % grid.columns) * (grid.tileWidth + 4 - grid.cellWidth)
            width: grid.tileWidth
            height: 270
            product: cell.modelData
            outlineLayer: grid.contentItem
            onTapped: product => grid.opened(product)
            // Tabbing through the cards keeps the focused one in view.
            onActiveFocusChanged: {
                if (activeFocus) {
                    grid.stayAtTop = false
                    grid.positionViewAtIndex(cell.index, GridView.Contain)
                }
            }
        }
    }
}
