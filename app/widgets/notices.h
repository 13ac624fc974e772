#pragma once

#include <QObject>
#include <QQmlEngine>

#include "app_export.h"

// Transient notices at the foot of the current screen (snack). Texts are translated here.
class TALVOR_APP_API Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Notices *instance();
    static Notices *create(QQmlEngine *, QJSEngine *);

    // Shows t(text). With an action label, the notice offers that action and reports it
    // through actionTriggered(id); `persistent` notices stay until closed or acted on.
    Q_INVOKABLE void show(const QString &text, const QString &actionLabel = {}, const QString &actionId = {},
                          bool persistent = false);

signals:
    void shown(const QString &text, const QString &actionLabel, const QString &actionId, bool persistent);
    void actionTriggered(const QString &actionId);

private:
    // Only instance() builds one, so QML and C++ share it.
    Notices() = default;
};

// The free function form used by screens: snack(text).
void snack(const QString &text);
