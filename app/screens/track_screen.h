#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// Following any order of the chosen store by its number and delivery phone, signed in or not.
class TALVOR_APP_API TrackScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString orderNo MEMBER m_orderNo NOTIFY inputsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY inputsChanged)
    Q_PROPERTY(bool hasOrder READ hasOrder NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // The order's state in words, only when it is off the delivery path.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // One map a delivery step: label, day, done, spoken.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)

public:
    explicit TrackScreenState(QObject *parent = nullptr);

    bool hasOrder() const { return m_order.has_value(); }
    QString error() const;
    QString heading() const;
    QString status() const;
    QVariantList steps() const;

    Q_INVOKABLE void go();

signals:
    void inputsChanged();

private:
    QCoro::Task<> doTrack(quint64 request, QString orderNo, QString phone, QString slug);

    QString m_orderNo, m_phone;
    std::optional<QJsonObject> m_order;
    std::optional<QString> m_error; // untranslated
    quint64 m_request = 0;
};
