import QtQuick
import TalvorHud
import Talvor

// A picture from the platform server, decoded at the size it is shown (times the zoom). Empty or
// failed pictures show the bag placeholder; nothing shows while one loads. An empty `image` makes no
// request at all.
NetPicture {
    id: root
    property string fit: "cover" // or "contain"
    readonly property bool placeholderShown: image === "" || failed

    contain: fit === "contain"

    // Made only when needed: most pictures never show it.
    Loader {
        objectName: "net-image-placeholder"
        anchors.fill: parent
        active: root.placeholderShown
        visible: active
        sourceComponent: Rectangle {
            color: HudTheme.surfaceHighest
            Icon {
                anchors.centerIn: parent
                name: "shopping_bag"
                size: 34
                color: HudTheme.muted
            }
        }
    }
}
