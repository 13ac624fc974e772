import QtQuick
import QtQuick.Controls
import TalvorHud

// A load that failed before anything could be shown: the reason, and "Try again" so the shopper has
// something to press (F5 and pulling down still work too). `retry` runs the screen's reload.
Column {
    id: root
    property string text
    signal retry()

    spacing: 16

    Label {
        width: root.width - root.leftPadding - root.rightPadding
        text: root.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Button {
        objectName: "try-again"
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "outlined"
        iconName: "refresh"
        text: qsTr("Try again")
        onClicked: root.retry()
    }
}
