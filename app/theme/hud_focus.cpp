#include "hud_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

bool usable(const QQuickItem *item) { return item->isVisible() && item->isEnabled(); }

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *i = item ? item->parentItem() : nullptr; i; i = i->parentItem())
        if (i == ancestor)
            return true;
    return false;
}

int depth(const QQuickItem *item)
{
    int d = 0;
    for (; item; item = item->parentItem())
        ++d;
    return d;
}

// How deep the two items' closest shared parent is: deeper means nearer in the screen's layout.
int nearness(const QQuickItem *a, const QQuickItem *b)
{
    for (const QQuickItem *i = a; i; i = i->parentItem())
        if (i == b || isAncestor(i, b))
            return depth(i);
    return 0;
}

// A page the stack has put away or a closed popup: the stack or the popup decides where focus goes.
bool ownsItsFocus(const QQuickItem *item)
{
    return item->inherits("QQuickStackView") || item->inherits("QQuickOverlay");
}

} // namespace

void HudFocus::install()
{
    static HudFocus *keeper = nullptr;
    if (keeper || !QCoreApplication::instance())
        return;
    keeper = new HudFocus(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keeper);
}

bool HudFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Qt 6.4 leaves the focus on a control that hides itself: watch the one that has it.
        if (auto *item = qobject_cast<QQuickItem *>(watched)) {
            disconnect(m_hidden);
            m_hidden = connect(item, &QQuickItem::visibleChanged, this, [this, item] {
                if (!item->isVisible())
                    lookLater(item);
            });
        }
        break;
    case QEvent::FocusOut:
        // A disabled control loses the focus to the enclosing scope, after this event.
        if (auto *item = qobject_cast<QQuickItem *>(watched); item && !usable(item))
            lookLater(item);
        break;
    case QEvent::KeyPress:
        // A key still held from the press that moved the focus must not press the neighbour too.
        if (m_moved.control && static_cast<QKeyEvent *>(event)->isAutoRepeat())
            return true;
        Q_FALLTHROUGH();
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // The shopper acts where the focus is now: it stays there.
        if (m_moved.control)
            forget();
        break;
    default:
        break;
    }
    return false;
}

void HudFocus::lookLater(QQuickItem *control)
{
    QTimer::singleShot(0, this, [this, control = QPointer<QQuickItem>(control)] {
        if (control)
            fellFrom(control);
    });
}

void HudFocus::fellFrom(QQuickItem *control)
{
    QQuickWindow *window = control->window();
    if (!window || usable(control))
        return;
    // Only where the focus stayed on the control or fell to a scope around it: anything that took it
    // on purpose keeps it.
    QQuickItem *now = window->activeFocusItem();
    if (now && now != control && now != window->contentItem() && !isAncestor(now, control))
        return;
    QQuickItem *shown = control->parentItem();
    while (shown && !usable(shown))
        shown = shown->parentItem();
    if (!shown || ownsItsFocus(shown))
        return;

    QQuickItem *best = nullptr;
    int bestNearness = -1;
    // At equal nearness the next one, where Tab would have gone.
    for (bool forward : {true, false}) {
        QQuickItem *candidate = control->nextItemInFocusChain(forward);
        if (!candidate || candidate == control || !usable(candidate))
            continue;
        const int n = nearness(control, candidate);
        if (n > bestNearness) {
            best = candidate;
            bestNearness = n;
        }
    }
    if (!best)
        return;
    best->forceActiveFocus(Qt::TabFocusReason);

    forget();
    m_moved = {control, best};
    m_enabled = connect(control, &QQuickItem::enabledChanged, this, &HudFocus::comeBack);
    m_visible = connect(control, &QQuickItem::visibleChanged, this, &HudFocus::comeBack);
}

void HudFocus::comeBack()
{
    QQuickItem *control = m_moved.control;
    QQuickItem *target = m_moved.target;
    if (!control || !target || !usable(control))
        return;
    forget();
    if (control->window() && control->window()->activeFocusItem() == target)
        control->forceActiveFocus(Qt::TabFocusReason);
}

void HudFocus::forget()
{
    m_moved = {};
    disconnect(m_enabled);
    disconnect(m_visible);
}
