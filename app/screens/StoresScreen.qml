import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud

// The store chooser's place; its list arrives with the storefront.
HudBackground {
    id: screen
    objectName: "stores-screen"
    property bool closeOnPick: false

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                visible: screen.closeOnPick
                iconName: "arrow_back"
                text: qsTr("Back")
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: qsTr("Choose a store")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
