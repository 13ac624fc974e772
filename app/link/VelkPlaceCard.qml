import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TalvorHud
import Talvor

// A card of a "cards" or "slider" placement: a picture (or a large emoji), its title and, without a
// picture, a few lines of text. A tap opens its link.
T.ItemDelegate {
    id: control
    required property var card
    property color fg: HudTheme.onSurface
    readonly property bool pictured: card.img !== "" && picture.status !== Image.Error

    width: 190
    padding: 0
    hoverEnabled: true
    focusPolicy: card.url !== "" ? Qt.StrongFocus : Qt.NoFocus
    text: card.title
    Accessible.name: card.title !== "" ? card.title : card.text
    Accessible.onPressAction: control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    onClicked: if (card.url !== "") VelkPlaces.open(card.url)

    background: Rectangle {
        radius: 12
        color: Qt.rgba(0, 0, 0, control.hovered ? 0.28 : 0.20)
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.fg : Qt.rgba(1, 1, 1, 0.12)
    }
    contentItem: Column {
        spacing: 4
        Item {
            width: control.width
            height: control.pictured ? Math.max(0, control.height - title.height - 14) : icon.height + 8
            clip: true
            Image {
                id: picture
                anchors.fill: parent
                visible: control.pictured
                source: control.card.img !== "" ? Api.abs(control.card.img) : ""
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 380
            }
            Label {
                id: icon
                visible: !control.pictured
                x: 10
                y: 8
                text: control.card.icon
                font.pixelSize: 30
                Accessible.ignored: true
            }
        }
        Label {
            id: title
            x: 10
            width: control.width - 20
            text: control.card.title
            font.pixelSize: 14
            font.weight: 600
            color: control.fg
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            x: 10
            width: control.width - 20
            visible: !control.pictured && text !== ""
            text: control.card.text
            font: HudTheme.bodySmall
            color: control.fg
            opacity: 0.9
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
