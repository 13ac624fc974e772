import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Pushed by actions that need an account. Reports to SignInGate once: true after a sign-in,
// false when left by the back control.
HudBackground {
    id: screen
    objectName: "sign-in-screen"

    property bool reported: false

    function finish(ok) {
        if (reported)
            return
        reported = true
        SignInGate.finish(ok)
    }

    Component.onDestruction: finish(false)
    StackView.onActivated: form.focusFirst()
    Keys.onEscapePressed: Navigator.pop()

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
                text: qsTr("Sign in")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: panel.height + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        HudPanel {
            id: panel
            glow: 0.6
            y: 24
            width: Math.min(scroller.width - 32, 460)
            height: form.implicitHeight + 48
            x: (scroller.width - width) / 2

            AccountForm {
                id: form
                anchors { fill: parent; margins: 24 }
                onDone: {
                    screen.finish(true)
                    Navigator.pop()
                }
            }
        }
    }
}
