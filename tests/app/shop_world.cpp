/*
 * Makes one set of models the process-wide instances for as long as a ShopWorld lives, waits until
 * the fake server owes no answer, and drives Qt Quick items through the mouse and key events of
 * QtTest.
 */
#include "shop_world.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

ShopWorld::ShopWorld()
{
    Api::setInstance(&api);
    Session::setInstance(&session);
    Cart::setInstance(&cart);
}

ShopWorld::~ShopWorld()
{
    // This body runs before the members are destroyed, so the instances are cleared while the
    // cart, session and API still exist.
    Cart::setInstance(nullptr);
    Session::setInstance(nullptr);
    Api::setInstance(nullptr);
}

void ShopWorld::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(api.pending(), 0, 5000);
    QCoreApplication::processEvents();
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

bool click(QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->isEnabled() || !item->window())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // mouseClick() takes window coordinates, hence the mapping to the scene.
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

void type(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
