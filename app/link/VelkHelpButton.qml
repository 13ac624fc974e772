import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// The app bar's way to the help centre.
ToolButton {
    objectName: "velk-help"
    text: qsTr("Help & support")
    onClicked: Navigator.push("../link/VelkHelpPage")
    contentItem: Text {
        text: "🛟"
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
