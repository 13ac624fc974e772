import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// "My Vehicles": one card per vehicle, then the panel that adds one by a workshop's link or code,
// or by the vehicles held under the proven mobile number.
HudBackground {
    id: screen
    objectName: "vehicles-screen"

    // A care-card link or code from an incoming vehicle link; added as the screen opens.
    property string code

    VehiclesScreenState {
        id: vehicles
        link: screen.code
        Component.onCompleted: start()
        onShareSheetRequested: (reg, providers) => shareSheet.offer(reg, providers)
    }

    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible
        onActivated: vehicles.load()
    }

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "back"
                iconName: "arrow_back"
                text: qsTr("Back")
                onClicked: Navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("My Vehicles")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !vehicles.loaded && vehicles.error === ""
        running: visible
    }
    LoadError {
        objectName: "vehicles-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !vehicles.loaded && vehicles.error !== ""
        text: vehicles.error
        onRetry: vehicles.load()
    }

    component Note: Label {
        Layout.fillWidth: true
        font: HudTheme.bodySmall
        color: HudTheme.muted
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        objectName: "vehicles-list"
        visible: vehicles.loaded
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        readonly property real columnWidth: Math.min(width - 32, 760)
        readonly property real columnX: (width - columnWidth) / 2
        clip: true
        spacing: 12
        topMargin: 16
        bottomMargin: 24
        currentIndex: -1
        // Every card stays made, so Tab reaches the whole page.
        cacheBuffer: 100000
        boundsBehavior: Flickable.DragOverBounds
        model: vehicles.vehicles
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: if (verticalOvershoot < -64) vehicles.load()

        FocusScroller { flickable: list }

        header: ColumnLayout {
            x: list.columnX
            width: list.columnWidth
            spacing: 12
            Note {
                Layout.bottomMargin: 0
                text: qsTr("Service history, next service and papers’ dates of your vehicles — from every workshop and dealer you use on TALVOR. Each business keeps its own records; you choose who sees your vehicle’s history.")
            }
            Frame {
                objectName: "no-vehicles"
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                visible: vehicles.vehicleCount === 0
                Label {
                    anchors.fill: parent
                    text: qsTr("No vehicles yet. Add one below.")
                    wrapMode: Text.Wrap
                }
            }
            Item { Layout.preferredHeight: 0 }
        }

        delegate: VehicleCard {
            x: list.columnX
            width: list.columnWidth
            screenState: vehicles
        }

        footer: Item {
            width: list.width
            // Room below for the panel's glow.
            height: addPanel.height + 36
            HudPanel {
                id: addPanel
                objectName: "add-vehicle"
                x: list.columnX
                y: 12
                width: list.columnWidth
                height: addColumn.implicitHeight + 40
                glow: 0.3
                ColumnLayout {
                    id: addColumn
                    anchors { fill: parent; margins: 20 }
                    spacing: 10
                    Label {
                        Layout.fillWidth: true
                        text: "➕ " + qsTr("Add a vehicle")
                        font.pixelSize: 16
                        font.weight: 800
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                    }
                    Note {
                        text: qsTr("Open the job-status link or vehicle care card your workshop sent you and tap “Add to My Vehicles” — or paste that link here:")
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            id: linkField
                            objectName: "vehicle-link"
                            Layout.fillWidth: true
                            // A web address pattern, the same in every language.
                            placeholderText: "https://…/karvex/card/…"
                            Accessible.name: qsTr("Link or code from your workshop")
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            text: vehicles.linkInput
                            onTextEdited: vehicles.linkInput = text
                            onAccepted: vehicles.addLink(text)
                        }
                        Button {
                            objectName: "add-link"
                            text: qsTr("Add")
                            enabled: !vehicles.running.link
                            onClicked: vehicles.addLink(linkField.text)
                        }
                    }

                    // Proven: what the workshops hold under the number.
                    Note {
                        objectName: "found-note"
                        visible: vehicles.proven
                        text: vehicles.found.length > 0 ? qsTr("Found under your mobile number:")
                                                        : qsTr("No other vehicles found under your mobile number.")
                    }
                    Repeater {
                        model: vehicles.proven ? vehicles.found : []
                        RowLayout {
                            id: foundRow
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: foundRow.modelData.title
                                    font.weight: Font.Bold
                                    wrapMode: Text.Wrap
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: foundRow.modelData.provider
                                    font: HudTheme.bodySmall
                                    color: HudTheme.muted
                                    wrapMode: Text.Wrap
                                }
                            }
                            // Held in another account: nothing to add until its owner removes it.
                            Label {
                                objectName: "held-" + foundRow.modelData.reg
                                visible: foundRow.modelData.held
                                text: qsTr("In another account")
                                font: HudTheme.bodySmall
                                color: HudTheme.muted
                                Accessible.name: foundRow.modelData.title + ": " + text
                            }
                            Button {
                                objectName: "claim-" + foundRow.modelData.reg
                                visible: !foundRow.modelData.held
                                kind: "outlined"
                                text: qsTr("Add")
                                Accessible.name: text + " " + foundRow.modelData.title
                                enabled: !vehicles.running["claim/" + foundRow.modelData.reg]
                                onClicked: vehicles.claim(foundRow.modelData.reg)
                            }
                        }
                    }

                    // Not proven, and codes can be sent: prove the number.
                    Note {
                        visible: !vehicles.proven && vehicles.sms
                        text: qsTr("Or prove your mobile number with a one-time code, and add every vehicle the workshops have under it.")
                    }
                    Button {
                        objectName: "send-code"
                        visible: !vehicles.proven && vehicles.sms
                        kind: "outlined"
                        iconName: "sms"
                        text: qsTr("Send me a code")
                        enabled: !vehicles.running.code
                        onClicked: vehicles.sendCode()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: !vehicles.proven && vehicles.sms && vehicles.codeSent
                        spacing: 10
                        TextField {
                            id: codeField
                            objectName: "otp-code"
                            Layout.preferredWidth: 200
                            placeholderText: qsTr("6-digit code")
                            Accessible.name: placeholderText
                            inputMethodHints: Qt.ImhDigitsOnly
                            // Digits only, six at most; a pasted SMS leaves its code.
                            onTextEdited: {
                                const kept = vehicles.takeCode(text)
                                if (kept !== text)
                                    text = kept
                            }
                            onAccepted: vehicles.verify()
                        }
                        Button {
                            objectName: "otp-verify"
                            text: qsTr("Verify")
                            enabled: !vehicles.running.verify
                            onClicked: vehicles.verify()
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }
    }

    // The businesses to share a vehicle's history with; choosing one shares it.
    Drawer {
        id: shareSheet
        objectName: "share-sheet"
        property string reg
        property var providers: []
        property Item opener: null
        modal: true
        // Opened by "Share history" only, never by a drag from the window's edge.
        dragMargin: 0
        height: Math.min(sheetColumn.implicitHeight + topPadding + bottomPadding, screen.height * 0.7)

        function offer(reg, providers) {
            shareSheet.reg = reg
            shareSheet.providers = providers
            shareSheet.opener = screen.Window.activeFocusItem
            open()
        }
        onOpened: (providerList.itemAtIndex(0) || cancelShare).forceActiveFocus()
        onClosed: if (opener) opener.forceActiveFocus()

        ColumnLayout {
            id: sheetColumn
            // One centred column, as on the screen behind.
            x: (parent.width - width) / 2
            width: Math.min(parent.width, 760)
            height: parent.height
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: qsTr("Share this vehicle’s history with")
                font.pixelSize: 17
                font.weight: 800
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            ListView {
                id: providerList
                objectName: "share-providers"
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: contentHeight
                clip: true
                currentIndex: -1
                model: shareSheet.providers
                ScrollBar.vertical: ScrollBar {}
                // Up and Down move between the businesses as Tab does.
                keyNavigationEnabled: false
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "share-to-" + modelData.slug
                    width: providerList.width
                    iconName: "storefront"
                    text: modelData.name
                    Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
                    Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
                    onClicked: {
                        const reg = shareSheet.reg
                        shareSheet.close()
                        vehicles.shareWith(reg, modelData.slug)
                    }
                }
            }
            Button {
                id: cancelShare
                objectName: "share-cancel"
                Layout.alignment: Qt.AlignRight
                kind: "text"
                text: qsTr("Cancel")
                onClicked: shareSheet.close()
            }
        }
    }
}
