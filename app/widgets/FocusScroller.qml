import QtQuick

// Scrolls `flickable` so that a control inside it which takes the keyboard focus (Tab) is in view.
QtObject {
    id: scroller
    required property Flickable flickable

    readonly property Connections watch: Connections {
        target: scroller.flickable.Window.window
        function onActiveFocusItemChanged() {
            const view = scroller.flickable
            const item = view.Window.activeFocusItem
            let inside = item
            while (inside && inside !== view.contentItem)
                inside = inside.parent
            if (!inside || !view.visible)
                return
            const top = item.mapToItem(view.contentItem, 0, 0).y
            const bottom = top + item.height
            const first = view.originY - view.topMargin
            const last = Math.max(first, view.originY + view.contentHeight + view.bottomMargin - view.height)
            if (top < view.contentY)
                view.contentY = Math.max(first, top - 12)
            else if (bottom > view.contentY + view.height)
                view.contentY = Math.min(last, bottom - view.height + 12)
        }
    }
}
