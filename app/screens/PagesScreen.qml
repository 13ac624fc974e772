import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// The store's own pages, its prospectus and help entries, and its e-mail newsletter.
HudBackground {
    id: screen
    objectName: "pages-screen"

    PagesScreenState {
        id: pages
        Component.onCompleted: load()
    }

    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible
        onActivated: pages.load()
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
                text: qsTr("About the store & help")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    // A failed call is not reported: the indicator stays until the shopper leaves.
    BusyIndicator {
        anchors.centerIn: parent
        visible: !pages.loaded
        running: visible
    }

    component RowCard: T.ItemDelegate {
        id: card
        property string iconName
        property string endIcon: "chevron_right"
        Layout.fillWidth: true
        implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
        padding: 14
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.onPressAction: card.clicked()
        Keys.onReturnPressed: card.clicked()
        Keys.onEnterPressed: card.clicked()
        background: Rectangle {
            radius: 16
            color: card.down ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.08), HudTheme.surface)
                             : HudTheme.alpha(HudTheme.surface, 0.92)
            border.width: card.visualFocus ? 2 : 1
            border.color: card.visualFocus || card.hovered ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.30)
        }
        contentItem: RowLayout {
            spacing: 14
            Icon {
                name: card.iconName
                color: HudTheme.accent
            }
            Label {
                Layout.fillWidth: true
                text: card.text
                font.pixelSize: 15
                font.weight: 700
                wrapMode: Text.Wrap
            }
            Icon {
                name: card.endIcon
                color: HudTheme.muted
            }
        }
    }

    Flickable {
        id: page
        objectName: "pages-page"
        visible: pages.loaded
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        FocusScroller { flickable: page }

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 20
            width: Math.min(page.width - 32, 760)
            spacing: 10

            Repeater {
                model: pages.pages
                RowCard {
                    required property var modelData
                    required property int index
                    objectName: "page-" + modelData.slug
                    iconName: "description"
                    text: modelData.title
                    onClicked: pages.openPage(index)
                }
            }
            RowCard {
                objectName: "prospectus"
                visible: pages.hasProspectus
                iconName: "book"
                endIcon: "open_in_new"
                text: qsTr("Prospectus")
                onClicked: pages.openProspectus()
            }

            Label {
                Layout.topMargin: 14
                Layout.fillWidth: true
                text: qsTr("Help")
                font.pixelSize: 16
                font.weight: 800
                Accessible.role: Accessible.Heading
            }
            Repeater {
                model: pages.help
                Frame {
                    id: entry
                    required property var modelData
                    required property int index
                    property bool expanded: false
                    Layout.fillWidth: true
                    padding: 0
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0
                        T.ItemDelegate {
                            id: head
                            objectName: "help-" + entry.index
                            Layout.fillWidth: true
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            padding: 14
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            text: entry.modelData.title
                            Accessible.name: text
                            Accessible.description: entry.modelData.summary
                            Accessible.checkable: true
                            Accessible.checked: entry.expanded
                            Accessible.onPressAction: head.clicked()
                            Keys.onReturnPressed: head.clicked()
                            Keys.onEnterPressed: head.clicked()
                            onClicked: entry.expanded = !entry.expanded
                            background: Rectangle {
                                radius: 16
                                color: head.hovered ? HudTheme.alpha(HudTheme.onSurface, 0.04) : "transparent"
                                border.width: head.visualFocus ? 2 : 0
                                border.color: HudTheme.accent
                            }
                            contentItem: RowLayout {
                                spacing: 14
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: head.text
                                        font.pixelSize: 15
                                        font.weight: 700
                                        wrapMode: Text.Wrap
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        visible: text !== ""
                                        text: entry.modelData.summary
                                        font: HudTheme.bodySmall
                                        color: HudTheme.muted
                                        wrapMode: Text.Wrap
                                    }
                                }
                                Icon {
                                    name: entry.expanded ? "expand_less" : "expand_more"
                                    color: HudTheme.muted
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 14
                            Layout.rightMargin: 14
                            Layout.bottomMargin: 14
                            visible: entry.expanded
                            spacing: 6
                            Repeater {
                                model: entry.expanded ? entry.modelData.steps : []
                                Label {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    text: modelData
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            HudPanel {
                objectName: "newsletter"
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.preferredHeight: letter.implicitHeight + 40
                glow: 0.3
                ColumnLayout {
                    id: letter
                    anchors { fill: parent; margins: 20 }
                    spacing: 12
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Offers by email")
                        font.pixelSize: 16
                        font.weight: 800
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            id: email
                            objectName: "newsletter-email"
                            Layout.fillWidth: true
                            placeholderText: qsTr("Your email")
                            Accessible.name: placeholderText
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            text: pages.email
                            onTextEdited: pages.email = text
                            onAccepted: pages.subscribe()
                        }
                        Button {
                            objectName: "newsletter-subscribe"
                            text: qsTr("Subscribe")
                            enabled: !pages.running.subscribe
                            onClicked: pages.subscribe()
                        }
                    }
                }
            }
        }
    }
}
