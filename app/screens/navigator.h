#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include "app_export.h"

// Screen navigation for C++ states and QML views alike; the root's StackView carries it out.
// `screen` is the QML file name without ".qml" under screens/ (for example "ProductScreen").
class TALVOR_APP_API Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Navigator *instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void push(const QString &screen, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    // Closes every screen above the first one (the home shell or the store chooser).
    Q_INVOKABLE void home();

signals:
    void pushRequested(const QString &screen, const QVariantMap &properties);
    void popRequested();
    void homeRequested();

private:
    // Only instance() builds one, so QML and C++ share it.
    Navigator() = default;
};
