#include "accessible_items.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

class AccessibleItem : public QAccessibleQuickItem
{
public:
    explicit AccessibleItem(QQuickItem *item) : QAccessibleQuickItem(item)
    {
        // Tell listeners when the control becomes (un)available, as they learn of other state changes.
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        return item()->isEnabled() ? QAccessibleQuickItem::actionNames() : QStringList();
    }

    void doAction(const QString &actionName) override
    {
        if (item()->isEnabled())
            QAccessibleQuickItem::doAction(actionName);
    }
};

// Asked for each class of an object from the most derived up; Qt Quick's own factory answers at
// "QQuickItem", so answering there first replaces it for every item and nothing else.
QAccessibleInterface *accessibleItemFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new AccessibleItem(item);
}

} // namespace

void prepareAccessibility(QQmlEngine *engine)
{
    QQmlComponent quickTypes(engine);
    quickTypes.setData("import QtQuick\nQtObject {}", QUrl());
    // Factories installed later are asked first; installing twice changes nothing.
    QAccessible::installFactory(accessibleItemFactory);
}
