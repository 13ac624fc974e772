#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// The current language for QML: its code, the offered languages and the switch.
class Language : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    static Language *create(QQmlEngine *, QJSEngine *);

    QString code() const;
    QVariantList languages() const;

    Q_INVOKABLE void setLang(const QString &code);
    // For server texts; fixed texts use qsTr so they follow a switch by themselves.
    Q_INVOKABLE QString t(const QString &text) const;

signals:
    void changed();

private:
    Language();
};
