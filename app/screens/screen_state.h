#pragma once

#include <QObject>
#include <QQmlEngine>

// Base of every screen's state. `changed` notifies what the view shows. States keep server and
// error texts untranslated and translate them when read, so `changed` also follows every language
// switch: the view then reads them again in the new language.
class ScreenState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit ScreenState(QObject *parent = nullptr);

signals:
    void changed();
};
