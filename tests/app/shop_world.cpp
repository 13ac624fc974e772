#include "shop_world.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

ShopWorld::ShopWorld()
{
    Api::setInstance(&api);
    Session::setInstance(&session);
    Cart::setInstance(&cart);
}

ShopWorld::~ShopWorld()
{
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
