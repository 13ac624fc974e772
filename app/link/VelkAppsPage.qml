import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The family apps page: share details with the family's apps, this app's update, and the other
// apps by section, each opening its page.
HudBackground {
    id: page
    objectName: "velk-apps-page"

    VelkAppsPageState {
        id: pageState
        Component.onCompleted: load()
    }

    StackView.onActivated: forceActiveFocus()
    // While an update downloads its dialog stays, so the page does too.
    Keys.onEscapePressed: if (!VelkUpdates.downloading) Navigator.pop()

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "back"
                iconName: "arrow_back"
                text: qsTr("Back")
                enabled: !VelkUpdates.downloading
                onClicked: Navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: pageState.texts.title
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !pageState.loaded
        running: visible
    }

    Flickable {
        id: list
        objectName: "velk-apps-list"
        visible: pageState.loaded
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (list.width - width) / 2
            y: 16
            width: Math.min(list.width - 32, 860)
            spacing: 14

            // Connect my TALVOR apps.
            Frame {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    RowLayout {
                        spacing: 10
                        Icon { name: "hub"; color: HudTheme.accent }
                        Label {
                            Layout.fillWidth: true
                            text: pageState.texts.connectHeading
                            font: HudTheme.titleMedium
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: pageState.texts.connectText
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: pageState.chips.length > 0
                        spacing: 8
                        Repeater {
                            model: pageState.chips
                            Rectangle {
                                required property string modelData
                                width: chipText.implicitWidth + 24
                                height: 30
                                radius: 15
                                color: HudTheme.chip
                                border.color: HudTheme.line
                                Label {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.modelData
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "velk-nothing-to-share"
                        Layout.fillWidth: true
                        visible: pageState.chips.length === 0
                        text: pageState.texts.nothingToShare
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "velk-connect"
                        kind: "outlined"
                        iconName: pageState.connecting ? "" : "link"
                        leftPadding: pageState.connecting ? 44 : 18
                        text: pageState.texts.connect
                        enabled: pageState.canConnect
                        onClicked: pageState.connectApps()
                        BusyIndicator {
                            visible: pageState.connecting
                            running: visible
                            width: 18
                            height: 18
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            // Updates.
            Frame {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8
                    RowLayout {
                        spacing: 10
                        Icon { name: "system_update"; color: HudTheme.accent }
                        Label {
                            Layout.fillWidth: true
                            text: pageState.texts.updates
                            font: HudTheme.titleMedium
                        }
                        BusyIndicator {
                            objectName: "velk-checking"
                            visible: pageState.checking
                            running: visible
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                        }
                        ToolButton {
                            objectName: "velk-check-again"
                            visible: !pageState.checking
                            iconName: "refresh"
                            text: pageState.texts.checkAgain
                            onClicked: pageState.checkUpdates()
                        }
                    }
                    VelkUpdateRow {
                        objectName: "velk-row-self"
                        Layout.fillWidth: true
                        row: pageState.selfRow
                        updateText: pageState.texts.update
                        buttonName: "velk-update-self"
                        onUpdateRequested: (button) => pageState.updateSelf(button)
                    }
                    Repeater {
                        model: pageState.otherRows
                        VelkUpdateRow {
                            required property var modelData
                            Layout.fillWidth: true
                            row: modelData
                            updateText: pageState.texts.update
                        }
                    }
                    Label {
                        objectName: "velk-all-up-to-date"
                        Layout.fillWidth: true
                        visible: pageState.allUpToDate
                        text: pageState.texts.allUpToDate
                        font: HudTheme.bodySmall
                        color: HudTheme.muted
                        wrapMode: Text.Wrap
                    }
                }
            }

            // The other apps, by section.
            Repeater {
                model: pageState.sections
                ColumnLayout {
                    id: sectionBlock
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 8
                    VelkSectionHeader {
                        Layout.fillWidth: true
                        section: sectionBlock.modelData
                        count: sectionBlock.modelData.count
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: column.width > 640 ? 2 : 1
                        columnSpacing: 10
                        rowSpacing: 10
                        Repeater {
                            model: sectionBlock.modelData.apps
                            VelkAppTile {
                                required property var modelData
                                Layout.fillWidth: true
                                // Tiles side by side are as tall as the taller one.
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                app: modelData
                                onClicked: pageState.openApp(modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }

    VelkUpdateDialog {}
}
