import QtQuick
import QtQuick.Controls
import TalvorHud

// Shown only while the session is being restored.
HudBackground {
    objectName: "progress-screen"
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
