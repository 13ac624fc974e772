#pragma once

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>

// Money, quantity and time texts for QML views.
class Money : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString money(double amount) const;
    Q_INVOKABLE double toD(const QJSValue &value) const;
    Q_INVOKABLE QString qty(double qty) const;
    // Indian wall-clock text of an ISO time, in the given format; empty when unreadable.
    Q_INVOKABLE QString ist(const QString &iso, const QString &format) const;
};
