import QtQuick
import QtQuick.Window
import TalvorHud
import Talvor

// A picture from the platform server, decoded at the size it is shown (times the zoom). Empty or
// failed pictures show the bag placeholder; nothing shows while one loads. An empty `image` makes no
// request at all.
Item {
    id: root
    property string image
    property string fit: "cover" // or "contain"
    readonly property bool failed: next.status === Image.Error && shown.status !== Image.Ready
    readonly property bool placeholderShown: image === "" || failed

    clip: true

    NetImageState {
        id: pictureState
        url: root.image !== "" ? Api.abs(root.image) : ""
        width: root.width
        height: root.height
        ratio: Screen.devicePixelRatio
        detail: HudZoom.detail
    }

    // Both images stretch what they decode: with a crop or fit mode the decoder would enlarge a
    // small picture to the requested width. Cover and contain are laid out here instead.
    Image {
        id: shown
        objectName: "net-image-shown"
        readonly property real fitScale: implicitWidth > 0 && implicitHeight > 0
            ? (root.fit === "contain" ? Math.min(root.width / implicitWidth, root.height / implicitHeight)
                                      : Math.max(root.width / implicitWidth, root.height / implicitHeight))
            : 0
        anchors.centerIn: parent
        width: implicitWidth * fitScale
        height: implicitHeight * fitScale
        visible: status === Image.Ready
        asynchronous: true
        cache: true
        sourceSize: pictureState.shownSize
        source: pictureState.shownUrl
    }

    // Decodes the wanted size in the background; shown takes it over once it is in.
    Image {
        id: next
        objectName: "net-image-next"
        visible: false
        asynchronous: true
        cache: true
        sourceSize: pictureState.nextSize
        source: pictureState.nextUrl
        onStatusChanged: if (status === Image.Ready) pictureState.decoded(sourceSize)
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
