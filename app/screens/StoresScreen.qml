import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// The store chooser: the platform's stores, searched by name. First screen while no store is chosen,
// or pushed from the account tab (closeOnPick) to change store.
HudBackground {
    id: screen
    objectName: "stores-screen"
    property bool closeOnPick: false
    // The stack focuses the screen itself; the keys belong in the search field.
    StackView.onActivated: Qt.callLater(() => search.forceActiveFocus())

    StoresScreenState {
        id: chooser
        closeOnPick: screen.closeOnPick
        Component.onCompleted: load("")
    }

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                visible: screen.closeOnPick
                iconName: "arrow_back"
                text: qsTr("Back")
                onClicked: Navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: qsTr("Choose a store")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    TextField {
        id: search
        objectName: "stores-search"
        anchors { top: bar.bottom; topMargin: 12; horizontalCenter: parent.horizontalCenter }
        width: list.columnWidth
        placeholderText: qsTr("Search shops")
        leftPadding: 44
        focus: true
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: chooser.search(text)
        onAccepted: chooser.submit(text)
        Icon {
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            name: "search"
            color: HudTheme.muted
        }
    }

    ListView {
        id: list
        objectName: "stores-list"
        anchors { left: parent.left; right: parent.right; top: search.bottom; topMargin: 10; bottom: parent.bottom }
        // Rows stay readable on a wide window: one centred column.
        readonly property real columnWidth: Math.min(width - 24, 760)
        readonly property real columnX: (width - columnWidth) / 2
        bottomMargin: 12
        spacing: 8
        clip: true
        // Rows take the focus by Tab, not by being current.
        currentIndex: -1
        model: chooser.stores
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            x: list.columnX
            width: list.columnWidth
            Item {
                // In place of the list until the first answer: progress, or the failure.
                visible: !chooser.hasStores
                width: parent.width
                height: Math.max(busy.implicitHeight, failure.implicitHeight) + 80
                BusyIndicator {
                    id: busy
                    anchors.centerIn: parent
                    running: parent.visible && chooser.error === ""
                    visible: running
                }
                LoadError {
                    id: failure
                    objectName: "stores-error"
                    anchors.centerIn: parent
                    width: parent.width - 80
                    visible: chooser.error !== ""
                    text: chooser.error
                    onRetry: chooser.submit(search.text)
                }
            }
            EmptyState {
                visible: chooser.hasStores && chooser.stores.length === 0
                width: parent.width
                iconName: "storefront"
                text: qsTr("No shops found.")
            }
        }

        delegate: T.ItemDelegate {
            id: row
            required property var modelData
            readonly property string slug: ShopWidgets.text(modelData.slug)
            readonly property string tagline: ShopWidgets.text(modelData.tagline)
            readonly property bool chosen: Session.hasStore && Session.slug === slug

            objectName: "store-" + slug
            x: list.columnX
            width: list.columnWidth
            implicitHeight: Math.max(72, implicitContentHeight + topPadding + bottomPadding)
            padding: 14
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: ShopWidgets.text(modelData.name)
            Accessible.name: text
            Accessible.description: tagline
            Accessible.onPressAction: row.clicked()
            Keys.onReturnPressed: row.clicked()
            Keys.onEnterPressed: row.clicked()
            onClicked: chooser.pick(modelData)

            background: Rectangle {
                radius: 16
                color: row.down ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.08), HudTheme.surface)
                                : HudTheme.alpha(HudTheme.surface, 0.92)
                border.width: row.visualFocus ? 2 : 1
                border.color: row.visualFocus || row.hovered ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.30)
            }
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignVCenter
                    width: 40
                    height: 40
                    radius: 20
                    color: "#3B0A2A"
                    Icon {
                        anchors.centerIn: parent
                        name: "storefront"
                        size: 22
                        color: HudTheme.pink
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.text
                        font.pixelSize: 15
                        font.weight: 800
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: row.tagline !== ""
                        text: row.tagline
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Icon {
                    Layout.alignment: Qt.AlignVCenter
                    name: row.chosen ? "check" : "chevron_right"
                    color: row.chosen ? HudTheme.green : HudTheme.muted
                }
            }
        }
    }
}
