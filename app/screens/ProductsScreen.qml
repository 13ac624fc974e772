import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The store's products page by page: all of them, one category, or a search (the app bar's field).
// More pages load as the grid nears its end.
HudBackground {
    id: screen
    objectName: "products-screen"
    property bool search: false
    property int category: 0
    property string title: ""
    // The stack focuses the screen itself; in search mode the keys belong in the search field.
    StackView.onActivated: if (search) Qt.callLater(() => searchField.forceActiveFocus())

    ProductsScreenState {
        id: listing
        search: screen.search
        category: screen.category
        Component.onCompleted: start()
    }

    readonly property var sortChoices: [
        { key: "", label: qsTr("Name") },
        { key: "price_asc", label: qsTr("Price: low to high") },
        { key: "price_desc", label: qsTr("Price: high to low") },
        { key: "newest", label: qsTr("Newest") }
    ]

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // Controls are focus scopes: the bar takes the focus so that its search field gets the keys.
        focus: screen.search
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                iconName: "arrow_back"
                text: qsTr("Back")
                onClicked: Navigator.pop()
            }
            TextField {
                id: searchField
                objectName: "search-field"
                visible: screen.search
                Layout.fillWidth: true
                placeholderText: qsTr("Search products")
                focus: screen.search
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                background: Item { implicitHeight: 52 }
                onTextChanged: listing.searchText = text
                onAccepted: listing.submit()
            }
            Label {
                visible: !screen.search
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: screen.title !== "" ? screen.title : qsTr("All products")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
            ToolButton {
                id: sortButton
                objectName: "sort"
                iconName: "sort"
                text: qsTr("Sort")
                onClicked: sortMenu.open()
                Menu {
                    id: sortMenu
                    y: sortButton.height
                    x: sortButton.width - width
                    Repeater {
                        model: screen.sortChoices
                        MenuItem {
                            required property var modelData
                            objectName: "sort-" + (modelData.key !== "" ? modelData.key : "name")
                            implicitHeight: 48
                            text: modelData.label
                            checkable: true
                            checked: listing.sort === modelData.key
                            onTriggered: listing.chooseSort(modelData.key)
                        }
                    }
                }
            }
        }
    }

    ProductGrid {
        id: grid
        objectName: "products-grid"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        model: listing.model
        onOpened: product => listing.open(product)

        // Less than 400 pixels from the end of what can be scrolled.
        function nearEnd() {
            return contentY - originY > fullHeight - height - 400
        }
        // Before the first page only a real drag asks (the search screen waits for the shopper otherwise).
        onContentYChanged: if ((listing.page >= 1 || dragging) && nearEnd()) listing.more()
        // A page that does not fill the window cannot be scrolled by the wheel; it asks for more itself.
        onFullHeightChanged: if (listing.page >= 1 && nearEnd()) listing.more()

        header: Column {
            width: grid.usableWidth
            LoadError {
                objectName: "products-error"
                visible: listing.error !== ""
                width: parent.width
                padding: 24
                text: listing.error
                onRetry: listing.retry()
            }
            EmptyState {
                objectName: "products-empty"
                visible: !listing.loading && listing.page >= 1 && grid.productCount === 0
                width: parent.width
                iconName: "search_off"
                text: qsTr("Nothing found.")
            }
            Label {
                objectName: "products-count"
                visible: listing.page >= 1 && listing.total > 0
                width: parent.width
                topPadding: 12
                bottomPadding: 8
                text: listing.total + " " + qsTr("products")
                font: HudTheme.labelMedium
                color: HudTheme.muted
            }
        }

        footer: Item {
            width: grid.usableWidth
            height: listing.loading ? busy.implicitHeight + 40 : 12
            BusyIndicator {
                id: busy
                anchors.centerIn: parent
                running: listing.loading
                visible: running
            }
        }
    }
}
