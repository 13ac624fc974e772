#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// Connects the app bar's name plate to the chosen store: a new slug loads that store's design.
class PlateState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY slugChanged)

public:
    explicit PlateState(QObject *parent = nullptr);

    QString slug() const { return m_slug; }
    void setSlug(const QString &slug);

signals:
    void slugChanged();

private:
    QString m_slug; // the slug last loaded
};
