import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// The help centre: questions to the help service, the topics (saved on the device, so they work
// offline) with their search, and the ways to contact support.
HudBackground {
    id: screen
    objectName: "velk-help-page"

    VelkHelpPageState {
        id: help
        Component.onCompleted: load()
    }

    StackView.onActivated: askField.forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

    function ask() {
        if (help.sendQuestion(askField.text))
            askField.clear()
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
                text: "🛟 " + qsTr("Help & support")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: qsTr("Help & support")
            }
        }
    }

    Flickable {
        id: page
        objectName: "velk-help-list"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        FocusScroller { flickable: page }

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 16
            width: Math.min(page.width - 32, 760)
            spacing: 12

            Frame {
                Layout.fillWidth: true
                padding: 16
                ColumnLayout {
                    anchors { left: parent.left; right: parent.right }
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            id: askField
                            objectName: "velk-help-ask"
                            Layout.fillWidth: true
                            placeholderText: qsTr("Ask a question about this app")
                            EnterKey.type: Qt.EnterKeySend
                            onAccepted: screen.ask()
                        }
                        Button {
                            objectName: "velk-help-ask-send"
                            text: qsTr("Ask")
                            enabled: !help.asking
                            onClicked: screen.ask()
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                visible: help.asking
                                running: visible
                            }
                        }
                    }
                    Repeater {
                        model: help.chats
                        ColumnLayout {
                            id: chat
                            required property var modelData
                            required property int index
                            objectName: "velk-help-chat-" + index
                            Layout.fillWidth: true
                            spacing: 6
                            Label {
                                Layout.fillWidth: true
                                text: "❓ " + chat.modelData.question
                                font.weight: 600
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "velk-help-answer"
                                Layout.fillWidth: true
                                visible: chat.modelData.answered
                                text: chat.modelData.answer
                                color: HudTheme.onSurface
                                wrapMode: Text.Wrap
                            }
                            Flow {
                                Layout.fillWidth: true
                                visible: chat.modelData.sources.length > 0
                                spacing: 8
                                Repeater {
                                    model: chat.modelData.sources
                                    Chip {
                                        required property var modelData
                                        objectName: "velk-help-source-" + modelData.id
                                        text: "📖 " + modelData.title
                                        Accessible.name: modelData.title
                                        onClicked: {
                                            help.openSource(modelData.id)
                                            Qt.callLater(screen.showTopics)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "velk-help-offline"
                Layout.fillWidth: true
                visible: help.offline
                text: qsTr("No internet — showing the help saved on this device.")
                font: HudTheme.bodySmall
                color: HudTheme.red
                wrapMode: Text.Wrap
            }

            TextField {
                id: searchField
                objectName: "velk-help-search"
                Layout.fillWidth: true
                placeholderText: qsTr("Search help")
                leftPadding: 44
                inputMethodHints: Qt.ImhNoPredictiveText
                text: help.searchText
                onTextEdited: help.searchText = text
                Icon {
                    name: "search"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: HudTheme.muted
                }
            }

            ColumnLayout {
                id: topicList
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: help.topicRows
                    VelkHelpTopic {
                        required property var row
                        objectName: row.key
                        Layout.fillWidth: true
                        topic: row.topic
                        expanded: help.expanded.indexOf(row.topic.id || "") >= 0
                        onToggled: help.toggle(row.topic.id || "")
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 10
                Button {
                    objectName: "velk-help-contact"
                    Layout.fillWidth: true
                    kind: "outlined"
                    text: "🎫 " + qsTr("Contact support")
                    Accessible.name: qsTr("Contact support")
                    onClicked: {
                        help.forgetContactError()
                        contactDialog.open()
                    }
                }
                Button {
                    objectName: "velk-help-center"
                    Layout.fillWidth: true
                    kind: "outlined"
                    text: "📚 " + qsTr("Open the full Help Center")
                    Accessible.name: qsTr("Open the full Help Center")
                    onClicked: help.openHelpCenter()
                }
            }
        }
    }

    // After a source chip: the chosen topic leads the list; bring it into view with the keys on it.
    function showTopics() {
        const top = topicList.mapToItem(page.contentItem, 0, 0).y - 8
        page.contentY = Math.max(0, Math.min(top, page.contentHeight - page.height))
        for (let i = 0; i < topicList.children.length; ++i) {
            const card = topicList.children[i]
            if (card.objectName === help.cardKey(help.openId)) {
                card.focusHead()
                break
            }
        }
    }

    VelkHelpContactDialog {
        id: contactDialog
        error: help.contactError
        sending: !!help.running.contact
        onSubmitted: (name, contact, message) => help.contact(name, contact, message)
    }
    Connections {
        target: help
        function onContactSent() { contactDialog.close() }
    }
}
