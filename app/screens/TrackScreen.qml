import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Any order of the chosen store by its number and delivery phone, without signing in.
HudBackground {
    id: screen
    objectName: "track-screen"

    TrackScreenState { id: tracking }

    // Keys start in the order number field; the root takes Esc and Alt+Left back.
    StackView.onActivated: orderField.forceActiveFocus()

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
                text: qsTr("Track an order")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
        }
    }

    Flickable {
        id: page
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 20
            width: Math.min(page.width - 32, 560)
            spacing: 12

            TextField {
                id: orderField
                objectName: "track-order"
                Layout.fillWidth: true
                placeholderText: qsTr("Order number")
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextChanged: tracking.orderNo = text
                onAccepted: tracking.go()
            }
            TextField {
                objectName: "track-phone"
                Layout.fillWidth: true
                placeholderText: qsTr("Delivery phone")
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onTextChanged: tracking.phone = text
                onAccepted: tracking.go()
            }
            Button {
                objectName: "track-go"
                iconName: "search"
                text: qsTr("Track")
                onClicked: tracking.go()
            }
            Label {
                objectName: "track-error"
                Layout.fillWidth: true
                visible: tracking.error !== ""
                text: tracking.error
                color: HudTheme.red
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            Frame {
                objectName: "track-order-card"
                visible: tracking.hasOrder
                Layout.fillWidth: true
                Layout.topMargin: 8
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    Label {
                        objectName: "track-heading"
                        Layout.fillWidth: true
                        text: tracking.heading
                        font.pixelSize: 17
                        font.weight: 900
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "track-status"
                        Layout.fillWidth: true
                        visible: tracking.status !== ""
                        text: tracking.status
                        color: HudTheme.amber
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: tracking.steps
                        RowLayout {
                            required property var modelData
                            required property int index
                            objectName: "track-step-" + index
                            readonly property bool done: modelData.done
                            Layout.fillWidth: true
                            spacing: 12
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.spoken
                            Icon {
                                name: modelData.done ? "check_circle" : "radio_button_unchecked"
                                color: modelData.done ? HudTheme.green : HudTheme.muted
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.label
                                    font.pixelSize: 15
                                    elide: Text.ElideRight
                                    Accessible.ignored: true
                                }
                                Label {
                                    objectName: "track-day"
                                    visible: modelData.day !== ""
                                    text: modelData.day
                                    font: HudTheme.bodySmall
                                    color: HudTheme.muted
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
