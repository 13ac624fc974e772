#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

// A link the app was started with: its kind and arguments.
struct VelkLinkIn
{
    QString kind;
    QMap<QString, QString> args;
    bool isEmpty() const { return kind.isEmpty() && args.isEmpty(); }
};

// The desktop is never started with a link, so this is always the empty link here.
QCoro::Task<VelkLinkIn> initialVelkLink();
