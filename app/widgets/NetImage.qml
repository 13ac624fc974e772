import QtQuick
import QtQuick.Window
import TalvorHud
import Talvor

// A picture from the platform server, decoded at the size it is shown. Empty or failed pictures show
// the bag placeholder; nothing shows while one loads. An empty `image` makes no request at all.
Item {
    id: root
    property string image
    property string fit: "cover" // or "contain"
    readonly property bool failed: picture.status === Image.Error
    readonly property bool placeholderShown: image === "" || failed

    clip: true

    Image {
        id: picture
        anchors.fill: parent
        visible: status === Image.Ready
        asynchronous: true
        cache: true
        fillMode: root.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        // Decoded at the display width, the height following the picture's shape. A card's picture
        // area gets its height only once the text under it is laid out; keyed on width alone, and with
        // no source until there is a size, each picture is asked for and decoded once.
        readonly property int pixelWidth: Math.ceil(root.width * Screen.devicePixelRatio)
        sourceSize.width: pixelWidth
        source: root.image !== "" && pixelWidth > 0 && root.height > 0 ? Api.abs(root.image) : ""
    }

    Rectangle {
        objectName: "net-image-placeholder"
        anchors.fill: parent
        visible: root.placeholderShown
        color: HudTheme.surfaceHighest
        Icon {
            anchors.centerIn: parent
            name: "shopping_bag"
            size: 34
            color: HudTheme.muted
        }
    }
}
