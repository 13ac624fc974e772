import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// One placement: its own gradient (if any), its content by kind, and the close button at the right.
Item {
    id: piece
    required property var view
    property bool compact: true
    property real radius: 0

    readonly property color fg: view.fg
    readonly property bool onGradient: view.gradient === true

    objectName: "velk-place-" + view.id
    implicitHeight: body.implicitHeight + body.anchors.topMargin + body.anchors.bottomMargin

    Rectangle {
        objectName: "velk-place-gradient"
        anchors.fill: parent
        visible: piece.onGradient
        radius: piece.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: piece.onGradient ? piece.view.bg1 : "transparent" }
            GradientStop { position: 1; color: piece.onGradient ? piece.view.bg2 : "transparent" }
        }
    }

    component Title: Label {
        Layout.fillWidth: true
        visible: text !== ""
        text: piece.view.title
        font: HudTheme.titleMedium
        color: piece.fg
        wrapMode: Text.Wrap
    }
    component Body: Label {
        Layout.fillWidth: true
        visible: text !== ""
        text: piece.view.text
        font: HudTheme.body
        color: piece.fg
        wrapMode: Text.Wrap
    }
    component LabelButton: VelkPlaceButton {
        visible: piece.view.label !== ""
        text: piece.view.label
        url: piece.view.url
        onGradient: piece.onGradient
        fg: piece.fg
        compact: piece.compact
    }

    Item {
        id: body
        anchors { fill: parent; leftMargin: 14; rightMargin: 4; topMargin: piece.compact ? 8 : 18; bottomMargin: piece.compact ? 8 : 14 }
        implicitHeight: Math.max(column.implicitHeight, close.implicitHeight)

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: close.left; rightMargin: 8; top: parent.top }
            spacing: 6

            // image
            Image {
                id: picture
                readonly property bool wanted: piece.view.kind === "image" && piece.view.src !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: !wanted || status === Image.Error ? 0
                                        : piece.compact ? 110
                                        : (implicitWidth > 0 ? Math.min(implicitHeight, width * implicitHeight / implicitWidth) : 0)
                visible: wanted && status !== Image.Error
                source: wanted ? Api.abs(piece.view.src) : ""
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                Accessible.role: piece.view.link !== "" ? Accessible.Link : Accessible.Graphic
                Accessible.name: piece.view.alt
                activeFocusOnTab: piece.view.link !== ""
                Keys.onReturnPressed: VelkPlaces.open(piece.view.link)
                Keys.onSpacePressed: VelkPlaces.open(piece.view.link)
                Accessible.onPressAction: VelkPlaces.open(piece.view.link)
                Rectangle {
                    anchors.fill: parent
                    visible: picture.activeFocus
                    color: "transparent"
                    border.width: 2
                    border.color: HudTheme.accent
                }
                TapHandler {
                    enabled: piece.view.link !== ""
                    onTapped: VelkPlaces.open(piece.view.link)
                }
                HoverHandler {
                    enabled: piece.view.link !== ""
                    cursorShape: Qt.PointingHandCursor
                }
            }
            Label {
                Layout.fillWidth: true
                visible: piece.view.kind === "image" && text !== ""
                text: piece.view.caption
                font: HudTheme.bodySmall
                color: piece.fg
                wrapMode: Text.Wrap
            }

            // video
            VelkPlaceButton {
                objectName: "velk-place-video-" + piece.view.id
                visible: piece.view.kind === "video"
                text: piece.view.title !== "" ? piece.view.title : "▶"
                iconName: "play_arrow"
                url: piece.view.url
                onGradient: piece.onGradient
                fg: piece.fg
                compact: piece.compact
            }

            // countdown, cards and plain text share the title
            Title { visible: text !== "" && (piece.view.kind === "countdown" || piece.view.kind === "cards" || piece.view.kind === "text") }
            Label {
                objectName: "velk-place-countdown-" + piece.view.id
                visible: piece.view.kind === "countdown"
                text: countdown.text
                font.pixelSize: 24
                font.weight: 900
                color: piece.fg
                VelkCountdown {
                    id: countdown
                    until: piece.view.until
                    after: piece.view.after
                    running: piece.view.kind === "countdown" && piece.visible
                }
            }
            Body { visible: text !== "" && piece.view.kind === "text" }
            LabelButton { visible: piece.view.label !== "" && (piece.view.kind === "countdown" || piece.view.kind === "text") }

            // buttons: rows 6 apart, buttons 8 apart
            Flow {
                Layout.fillWidth: true
                Layout.bottomMargin: -6
                visible: piece.view.kind === "buttons"
                Repeater {
                    model: piece.view.kind === "buttons" ? piece.view.buttons : []
                    Item {
                        required property var modelData
                        width: button.implicitWidth + 8
                        height: button.implicitHeight + 6
                        VelkPlaceButton {
                            id: button
                            text: modelData.label
                            url: modelData.url
                            primary: modelData.primary
                            onGradient: piece.onGradient
                            fg: piece.fg
                            compact: piece.compact
                        }
                    }
                }
            }

            // cards and slider
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: piece.compact ? 120 : 190
                visible: piece.view.kind === "cards"
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: piece.view.kind === "cards" ? piece.view.cards : []
                delegate: VelkPlaceCard {
                    required property var modelData
                    height: ListView.view.height
                    card: modelData
                    fg: piece.fg
                }
            }

            // quote
            Label {
                Layout.fillWidth: true
                visible: piece.view.kind === "quote"
                text: "“" + piece.view.text + "”"
                font.pixelSize: HudTheme.titleMedium.pixelSize
                font.weight: HudTheme.titleMedium.weight
                font.italic: true
                color: piece.fg
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: piece.view.kind === "quote" && piece.view.by !== ""
                text: "— " + piece.view.by
                font: HudTheme.bodySmall
                color: piece.fg
                wrapMode: Text.Wrap
            }
        }

        ToolButton {
            id: close
            objectName: "velk-place-close-" + piece.view.id
            anchors { right: parent.right; top: parent.top }
            iconName: "close"
            iconColor: piece.fg
            text: qsTr("Close")
            T.ToolTip.visible: false
            onClicked: VelkPlaces.close(piece.view.id)
        }
        VelkPlaceTip {
            target: close
            text: close.text
        }
    }
}
