#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app_export.h"

// The family's promotional placements for this app: the list last received per language, and the
// pieces closed for today (India's day). Lives for the whole run; started by the first placements
// layer, refreshed once per run for the language saved at start.
class TALVOR_APP_API VelkPlaces : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QJsonArray items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QStringList closed READ closedIds NOTIFY closedChanged)

public:
    static VelkPlaces *instance();
    static VelkPlaces *create(QQmlEngine *, QJSEngine *);

    QJsonArray items() const { return m_items; }
    const QSet<QString> &closed() const { return m_closed; }
    QStringList closedIds() const { return QStringList(m_closed.begin(), m_closed.end()); }

    // Saved list and today's closed pieces, then the refresh; once per run.
    static void start();
    static QCoro::Task<> refresh(QString lang);
    // The elements of `value` that are objects, when it is a list.
    static QJsonArray list(const QJsonValue &value);
    // Opens http, https, tel and mailto links only.
    Q_INVOKABLE static void open(const QString &url);
    // Closed for the rest of today; it comes back on a later day if the server still sends it.
    Q_INVOKABLE static void close(const QString &id);
    // Today's date in India, "2026-01-05".
    static QString today();
    // "#RRGGBB" (either case) as an opaque colour; anything else is no colour.
    static std::optional<QColor> hex(const QJsonValue &value);

    // The current time; tests put a fixed clock here.
    static QDateTime now();
    static void setClock(std::function<QDateTime()> clock);
    // Tests only: forget this run's state, as a new start of the app would.
    static void forgetRun();

signals:
    void itemsChanged();
    void closedChanged();

private:
    VelkPlaces() = default;
    void setItems(QJsonArray items);

    QJsonArray m_items;
    QSet<QString> m_closed;
    bool m_started = false;
};
