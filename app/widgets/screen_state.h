#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "app_export.h"

// Base of every screen's state. `changed` notifies what the view shows. States keep server and
// error texts untranslated and translate them when read, so `changed` also follows every language
// switch: the view then reads them again in the new language.
//
// Actions that change something on the server run through `act`: a second press while the first
// is on its way (a double click, Return held down, a field's Enter beside its button) is dropped.
class TALVOR_APP_API ScreenState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // The actions under way, each name mapped to true; a button binds
    // `enabled: !state.running["again"]` and so shows itself unavailable, to screen readers too.
    Q_PROPERTY(QVariantMap running READ running NOTIFY changed)

public:
    explicit ScreenState(QObject *parent = nullptr);

    QVariantMap running() const;
    bool isRunning(const QString &action) const { return m_running.contains(action); }

signals:
    void changed();

protected:
    // Starts `start()` as `action` unless that action is still under way; the name is free text, so
    // an action on one row of a list names its row ("renew/7"). The action ends with its task,
    // also when the task throws or this state is gone meanwhile. True when it started.
    bool act(const QString &action, const std::function<QCoro::Task<>()> &start);

private:
    QCoro::Task<> finish(QString action, QCoro::Task<> task);

    QSet<QString> m_running;
};
