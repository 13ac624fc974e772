import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// The Shop tab: the store's front page over the shell's background. Pull down (or F5) to reload.
Item {
    id: screen
    objectName: "shop-screen"
    // The shell switches to the Cart tab.
    signal cartRequested()

    ShopScreenState {
        id: home
        openCart: () => screen.cartRequested()
        Component.onCompleted: load()
    }

    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: screen.visible
        onActivated: home.load()
    }

    // A sideways row that the mouse wheel scrolls too: sideways deltas as they come, Shift turns the wheel.
    component SidewaysRow: ListView {
        id: row
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {}
        WheelHandler {
            acceptedModifiers: Qt.ShiftModifier
            onWheel: event => {
                const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                const end = Math.max(row.originX, row.originX + row.contentWidth - row.width)
                row.contentX = Math.max(row.originX, Math.min(end, row.contentX - delta))
            }
        }
    }

    ProductGrid {
        id: page
        objectName: "shop-page"
        anchors.fill: parent
        model: home.products
        onOpened: product => home.open(product)

        readonly property bool pulled: verticalOvershoot < -72
        onDraggingChanged: if (!dragging && pulled) home.load()

        header: Column {
            width: page.usableWidth
            topPadding: 12

            Item {
                // Until the first answer: progress, or the failure.
                visible: !home.hasData
                width: parent.width
                height: Math.max(busy.implicitHeight, failure.implicitHeight) + 80
                BusyIndicator {
                    id: busy
                    anchors.centerIn: parent
                    running: parent.visible && home.error === ""
                    visible: running
                }
                // Made on a failure only.
                Loader {
                    id: failure
                    objectName: "shop-error"
                    anchors.centerIn: parent
                    width: parent.width - 80
                    active: home.error !== ""
                    visible: active
                    sourceComponent: LoadError {
                        text: home.error
                        onRetry: home.load()
                    }
                }
            }

            // Made once the first answer is in: the shell's first frame shows only the progress.
            Loader {
                active: home.hasData
                width: parent.width
                sourceComponent: Column {
                    width: page.usableWidth

                    T.AbstractButton {
                        id: searchEntry
                        objectName: "home-search"
                        width: parent.width
                        implicitHeight: 48
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        text: qsTr("Search products")
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: searchEntry.clicked()
                        Keys.onReturnPressed: searchEntry.clicked()
                        Keys.onEnterPressed: searchEntry.clicked()
                        onClicked: home.openSearch()
                        background: Rectangle {
                            radius: 12
                            color: HudTheme.field
                            border.width: searchEntry.visualFocus ? 1.6 : 1
                            border.color: searchEntry.visualFocus || searchEntry.hovered ? HudTheme.accent : HudTheme.line
                        }
                        contentItem: Row {
                            leftPadding: 12
                            spacing: 10
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "search"
                                color: HudTheme.muted
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: searchEntry.text
                                color: HudTheme.muted
                                font.pixelSize: 15
                            }
                        }
                    }

                    Label {
                        visible: home.tagline !== ""
                        width: parent.width
                        topPadding: 10
                        text: home.tagline
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                    }

                    Item { visible: categories.count > 0; width: 1; height: 12 }
                    SidewaysRow {
                        id: categories
                        objectName: "categories"
                        visible: count > 0
                        width: parent.width
                        height: 40
                        spacing: 6
                        model: home.categories
                        delegate: Chip {
                            required property var modelData
                            objectName: "cat-" + ShopWidgets.text(modelData.id)
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            text: ShopWidgets.text(modelData.name)
                            onClicked: home.openCategory(modelData)
                        }
                    }

                    Column {
                        visible: offers.count > 0
                        width: parent.width
                        RowLayout {
                            width: parent.width
                            height: 48
                            spacing: 8
                            Icon {
                                name: "local_offer"
                                size: 20
                                color: HudTheme.green
                            }
                            Label {
                                Layout.fillWidth: true
                                text: qsTr("Offers")
                                font.pixelSize: HudTheme.titleMedium.pixelSize
                                font.letterSpacing: HudTheme.titleMedium.letterSpacing
                                font.weight: 800
                            }
                        }
                        SidewaysRow {
                            id: offers
                            objectName: "offers"
                            width: parent.width
                            height: 270
                            spacing: 8
                            model: home.offers
                            delegate: ProductCard {
                                required property var modelData
                                width: 170
                                height: 270
                                product: modelData
                                onTapped: product => home.open(product)
                            }
                        }
                    }

                    Label {
                        width: parent.width
                        topPadding: 16
                        bottomPadding: 10
                        text: qsTr("New in the store")
                        font.pixelSize: HudTheme.titleMedium.pixelSize
                        font.letterSpacing: HudTheme.titleMedium.letterSpacing
                        font.weight: 800
                    }
                    // By address: its glow's shape module is loaded only for an empty store.
                    Loader {
                        id: empty
                        active: home.products.length === 0
                        width: parent.width
                        source: "../widgets/EmptyState.qml"
                        onLoaded: item.iconName = "inventory_2"
                        Binding {
                            target: empty.item
                            property: "text"
                            value: qsTr("Nothing on sale here yet.")
                            when: empty.item !== null
                        }
                    }
                }
            }
        }

        footer: Item {
            width: page.usableWidth
            height: allProducts.implicitHeight + 28
            Button {
                id: allProducts
                objectName: "home-all"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                kind: "text"
                text: qsTr("See all products")
                onClicked: home.openAll()
            }
        }
    }

    // Pull-to-refresh: the arrow turns as the page is pulled; a reload in progress shows the spinner.
    // Made while pulled or reloading only.
    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(24, -page.verticalOvershoot / 2)
        active: page.verticalOvershoot < -8 || (home.loading && home.hasData)
        sourceComponent: Rectangle {
            width: 36
            height: 36
            radius: 18
            color: HudTheme.surfaceHighest
            border.color: HudTheme.alpha(HudTheme.accent, 0.5)
            Icon {
                anchors.centerIn: parent
                visible: !(home.loading && home.hasData)
                name: "refresh"
                size: 20
                color: page.pulled ? HudTheme.accent : HudTheme.muted
                rotation: -page.verticalOvershoot * 3
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: home.loading && home.hasData
                visible: running
            }
        }
    }
}
