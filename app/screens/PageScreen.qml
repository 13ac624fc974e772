import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// One of the store's pages as plain, selectable text.
HudBackground {
    id: screen
    objectName: "page-screen"

    property string pageSlug
    property string pageTitle

    PageScreenState {
        id: pageState
        pageSlug: screen.pageSlug
        pageTitle: screen.pageTitle
        Component.onCompleted: load()
    }

    // The keys go to the text, so arrows and Page Up/Down move through it and Ctrl+C copies.
    StackView.onActivated: content.forceActiveFocus()
    Keys.onEscapePressed: Navigator.pop()

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible
        onActivated: pageState.load()
    }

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
                text: pageState.title
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: pageState.loading
        running: visible
    }
    Label {
        objectName: "page-missing"
        anchors.centerIn: parent
        visible: pageState.failed
        text: qsTr("Page not found.")
    }

    Flickable {
        id: view
        objectName: "page-view"
        visible: !pageState.loading && !pageState.failed
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        TextEdit {
            id: content
            objectName: "page-text"
            x: (view.width - width) / 2
            y: 24
            width: Math.min(view.width - 48, 760)
            text: pageState.text
            // Never rich text: the store's HTML is only ever shown as the text it holds.
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: TextEdit.Wrap
            color: HudTheme.onSurface
            selectionColor: HudTheme.alpha(HudTheme.accent, 0.4)
            selectedTextColor: HudTheme.onSurface
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // Moving through the text with the keys keeps the cursor's line in view.
            onCursorRectangleChanged: {
                if (!activeFocus)
                    return
                const top = y + cursorRectangle.y
                const bottom = top + cursorRectangle.height
                if (top < view.contentY)
                    view.contentY = Math.max(0, top - 24)
                else if (bottom > view.contentY + view.height)
                    view.contentY = Math.min(view.contentHeight - view.height, bottom - view.height + 24)
            }
        }
    }
}
