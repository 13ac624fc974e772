import QtQuick
import QtQuick.Templates as T
import TalvorHud

// A filled multi-line field for the dialogs: grows from minLines to maxLines, then scrolls.
// Enter starts a new line and Ctrl+Enter sends (submit()), as in any multi-line field; Tab moves on
// like in a single-line field.
Flickable {
    id: root
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property int minLines: 2
    property int maxLines: 4
    signal submit()

    function focusField() { area.forceActiveFocus() }

    readonly property real lineHeight: metrics.height
    implicitWidth: 200
    implicitHeight: Math.min(Math.max(area.implicitHeight, minLines * lineHeight + area.topPadding + area.bottomPadding),
                             maxLines * lineHeight + area.topPadding + area.bottomPadding)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    FontMetrics {
        id: metrics
        font: area.font
    }

    T.TextArea.flickable: T.TextArea {
        id: area
        objectName: root.objectName + "-text"
        padding: 12
        wrapMode: TextEdit.Wrap
        color: HudTheme.onSurface
        placeholderTextColor: HudTheme.muted
        selectionColor: HudTheme.alpha(HudTheme.accent, 0.4)
        selectedTextColor: HudTheme.onSurface
        font.pixelSize: 15
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.name: placeholderText

        function submitOrBreak(event) {
            if (!(event.modifiers & Qt.ControlModifier))
                event.accepted = false
            else if (!event.isAutoRepeat)
                root.submit()
        }
        Keys.onReturnPressed: (event) => submitOrBreak(event)
        Keys.onEnterPressed: (event) => submitOrBreak(event)
        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

        // The template draws no hint of its own.
        Text {
            x: area.leftPadding
            y: area.topPadding
            width: area.width - area.leftPadding - area.rightPadding
            visible: area.length === 0 && area.preeditText === ""
            text: area.placeholderText
            textFormat: Text.PlainText
            color: HudTheme.muted
            font: area.font
            elide: Text.ElideRight
        }

        background: Rectangle {
            radius: 12
            color: HudTheme.field
            border.width: area.activeFocus ? 1.6 : 1
            border.color: area.activeFocus ? HudTheme.accent : HudTheme.line
        }
    }
}
