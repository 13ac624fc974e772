#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

// Keeps the keyboard focus inside the screen when the control that has it disables or hides itself
// (a "+" at its limit, a button busy with its action, "Sign out"). Qt would leave the focus on the
// enclosing scope, often the window, or on the hidden control, and the next Tab would start from the
// top or from nowhere visible; instead the focus goes to the nearest control in the tab chain. A control that comes back before the shopper
// presses anything (a busy button done) takes the focus back; until then a held key's repeats are
// dropped, so they do not press the neighbour.
class HudFocus : public QObject
{
    Q_OBJECT

public:
    // Once per application, with the style.
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    void lookLater(QQuickItem *control);
    void fellFrom(QQuickItem *control);
    void comeBack();
    void forget();

    struct Moved
    {
        QPointer<QQuickItem> control;
        QPointer<QQuickItem> target;
    };
    Moved m_moved;
    QMetaObject::Connection m_enabled, m_visible, m_hidden;
};
