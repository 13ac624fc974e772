import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// One vehicle of "My Vehicles": due dates, booking, history, who sees it, and its actions. It keeps
// nothing: every action goes through the screen's state, which reloads, and the card shows the answer.
Frame {
    id: card
    // A row of VehiclesScreenState.vehicles (see vehicleCard()).
    required property var row
    required property VehiclesScreenState screenState

    objectName: "vehicle-" + row.reg
    padding: 18

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 2
        height: 1
        color: HudTheme.line
    }
    component Heading: Label {
        Layout.fillWidth: true
        font.pixelSize: 15
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    component Note: Label {
        Layout.fillWidth: true
        font: HudTheme.bodySmall
        color: HudTheme.muted
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            objectName: "vehicle-title"
            Layout.fillWidth: true
            text: card.row.title
            font.pixelSize: 17
            font.weight: 800
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "vehicle-reg"
            Layout.fillWidth: true
            text: card.row.regLabel
            // Fixed-width, as number plates are read character by character.
            font.family: Qt.platform.os === "windows" ? "Consolas" : "monospace"
            font.pixelSize: 14
            font.letterSpacing: 1
            color: HudTheme.muted
        }

        Flow {
            objectName: "vehicle-chips"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: card.row.chips.length > 0
            spacing: 8
            Repeater {
                model: card.row.chips
                Rectangle {
                    required property var modelData
                    objectName: modelData.overdue ? "chip-overdue" : "chip"
                    width: Math.min(chipText.implicitWidth + 24, card.availableWidth)
                    height: chipText.implicitHeight + 14
                    radius: height / 2
                    color: modelData.overdue ? HudTheme.alpha(HudTheme.red, 0.15) : HudTheme.chip
                    border.color: modelData.overdue ? HudTheme.alpha(HudTheme.red, 0.6) : HudTheme.line
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.text
                    // The red is not seen by a screen reader's user.
                    Accessible.description: modelData.overdue ? qsTr("Overdue") : ""
                    Label {
                        id: chipText
                        // The chip itself is read; its label would say the same again.
                        Accessible.ignored: true
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, card.availableWidth - 24)
                        text: parent.modelData.text
                        font.pixelSize: 13
                        font.weight: 600
                        color: parent.modelData.overdue ? HudTheme.red : HudTheme.onSurface
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Repeater {
            model: card.row.bookings
            Button {
                required property var modelData
                required property int index
                objectName: "book-" + index
                kind: "outlined"
                iconName: "event"
                text: modelData.text
                onClicked: card.screenState.openLink(modelData.url)
            }
        }

        Divider {}
        Heading { text: qsTr("History") }
        Note {
            visible: card.row.history.length === 0
            text: qsTr("No history yet.")
        }
        Repeater {
            model: card.row.history
            T.AbstractButton {
                id: entry
                required property var modelData
                readonly property bool opens: modelData.link !== ""
                Layout.fillWidth: true
                implicitHeight: entryRow.implicitHeight + 8
                padding: 4
                // Only an entry with a job page is something to press.
                focusPolicy: opens ? Qt.StrongFocus : Qt.NoFocus
                hoverEnabled: opens
                Accessible.role: opens ? Accessible.Link : Accessible.StaticText
                Accessible.name: modelData.first + "\n" + modelData.second + (modelData.amount ? "\n" + modelData.amount : "")
                Accessible.onPressAction: if (opens) entry.clicked()
                Keys.onReturnPressed: entry.clicked()
                Keys.onEnterPressed: entry.clicked()
                onClicked: if (opens) card.screenState.openLink(modelData.link)
                background: Rectangle {
                    radius: 8
                    color: entry.opens && entry.hovered ? HudTheme.alpha(HudTheme.onSurface, 0.05) : "transparent"
                    border.width: entry.visualFocus ? 1 : 0
                    border.color: HudTheme.accent
                }
                contentItem: RowLayout {
                    id: entryRow
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.first
                            font.pixelSize: 14
                            font.weight: 600
                            color: entry.opens ? HudTheme.accent : HudTheme.onSurface
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: entry.modelData.second
                            font: HudTheme.bodySmall
                            color: HudTheme.muted
                            wrapMode: Text.Wrap
                        }
                    }
                    Label {
                        Layout.alignment: Qt.AlignTop
                        visible: text !== ""
                        text: entry.modelData.amount
                        font.weight: Font.Bold
                    }
                }
            }
        }

        Divider {}
        Heading { text: "🤝 " + qsTr("Shared with") }
        Note {
            visible: card.row.shares.length === 0
            text: qsTr("Nobody else sees this vehicle’s history.")
        }
        Repeater {
            model: card.row.shares
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 10
                Label {
                    Layout.fillWidth: true
                    text: parent.modelData.name
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "stop-share-" + parent.modelData.id
                    kind: "text"
                    text: qsTr("Stop sharing")
                    enabled: !card.screenState.running["revoke/" + parent.modelData.id]
                    onClicked: card.screenState.stopSharing(parent.modelData.id)
                }
            }
        }
        Button {
            objectName: "share-history"
            Layout.topMargin: 4
            kind: "outlined"
            iconName: "share"
            text: qsTr("Share history")
            onClicked: card.screenState.share(card.row.reg)
        }
        Note { text: qsTr("They see work, dates and km — never your bills.") }

        Divider {}
        Switch {
            id: passOn
            objectName: "pass-on"
            Layout.fillWidth: true
            text: qsTr("Pass this history on when I sell the vehicle")
            Accessible.description: passOnLine.text
            checked: card.row.passOn
            // Any flip by the shopper (mouse, Space, Enter, a screen reader's toggle) sends the new value.
            onCheckedChanged: if (checked !== card.row.passOn) card.screenState.setPassOn(card.row.reg, checked)
            Keys.onReturnPressed: toggle()
            Keys.onEnterPressed: toggle()
            contentItem: Label {
                leftPadding: passOn.indicator.width + passOn.spacing
                text: passOn.text
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }
            // After every answer the switch shows the server's value, also when the change was refused.
            Connections {
                target: card.screenState
                function onChanged() { passOn.checked = Qt.binding(() => card.row.passOn) }
            }
        }
        Note {
            id: passOnLine
            Layout.leftMargin: passOn.leftPadding + passOn.indicator.width + passOn.spacing
            text: qsTr("The next owner sees work, dates and km — not your name, phone or bills.")
        }

        Button {
            objectName: "remove-vehicle"
            Layout.topMargin: 6
            kind: "text"
            text: qsTr("Remove from My Vehicles")
            enabled: !card.screenState.running["remove/" + card.row.reg]
            contentItem: Label {
                text: parent.text
                color: HudTheme.red
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            onClicked: card.screenState.remove(card.row.reg)
        }
    }
}
