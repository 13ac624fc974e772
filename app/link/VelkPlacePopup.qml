import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// One placement over the dimmed window. It takes the keyboard while shown (Tab stays inside, Esc
// closes it for today) and gives it back when it goes.
FocusScope {
    id: popup
    property var view: ({})
    readonly property bool shown: view.id !== undefined
    property Item returnFocusTo: null

    visible: shown

    // Whatever lies under the dim stays out of reach.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "velk-places-popup-card"
        width: Math.min(520, popup.width - 36)
        height: Math.min(scroller.contentHeight, popup.height - 36)
        anchors.centerIn: parent
        radius: 16
        color: HudTheme.surface
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: popup.view.title || popup.view.alt || popup.view.text || ""

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: piece.item ? piece.item.implicitHeight : 0
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Loader {
                id: piece
                width: scroller.width
                active: popup.shown
                sourceComponent: VelkPlaceItem {
                    radius: 16
                    view: popup.view
                    compact: false
                }
            }
        }
    }

    // The window's shortcuts (search, tabs, back, zoom) would act on the screens behind: every key
    // is the card's while it is shown.
    Keys.onShortcutOverride: (event) => event.accepted = true
    Keys.onEscapePressed: VelkPlaces.close(view.id)
    Keys.onTabPressed: cycle(true)
    Keys.onBacktabPressed: cycle(false)

    // Controls pass Tab along the window's focus chain themselves; when that leads out of the
    // card, wrap around to its first (or, going back, its last) control.
    property Item lastInside: null
    Connections {
        target: popup.Window.window
        enabled: popup.shown
        function onActiveFocusItemChanged() {
            const now = popup.Window.activeFocusItem
            if (!now || now === popup || popup.inside(now)) {
                if (now && now !== popup)
                    popup.lastInside = now
                return
            }
            const ends = popup.ends()
            if (!ends.first)
                popup.forceActiveFocus()
            else if (popup.lastInside === ends.last)
                ends.first.forceActiveFocus(Qt.TabFocusReason)
            else
                ends.last.forceActiveFocus(Qt.BacktabFocusReason)
        }
    }
    function ends() {
        let first = null, last = null
        let item = card.nextItemInFocusChain(true)
        for (let i = 0; i < 200 && item && inside(item) && item !== first; ++i) {
            if (!first)
                first = item
            last = item
            item = item.nextItemInFocusChain(true)
        }
        return { first: first, last: last }
    }

    function inside(item) {
        for (let p = item; p; p = p.parent)
            if (p === card)
                return true
        return false
    }
    function cycle(forward) {
        let next = (Window.activeFocusItem || popup).nextItemInFocusChain(forward)
        for (let i = 0; i < 200 && next && !inside(next); ++i)
            next = next.nextItemInFocusChain(forward)
        if (next && inside(next))
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    onShownChanged: {
        lastInside = null
        if (shown) {
            const current = Window.activeFocusItem
            if (!returnFocusTo && current && !inside(current))
                returnFocusTo = current
            popup.forceActiveFocus()
        } else {
            // After the card's controls are gone, or their going would take the keys back here.
            Qt.callLater(giveBack)
        }
    }
    function giveBack() {
        const back = returnFocusTo
        returnFocusTo = null
        if (!shown && back && back.visible)
            back.forceActiveFocus()
    }
}
