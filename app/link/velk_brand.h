#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "app_export.h"

// The brand design of the chosen store (how its name plate looks): the saved copy at once, the
// platform's in the background. Shared by the whole app for the whole run.
class TALVOR_APP_API VelkBrand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QJsonObject design READ design NOTIFY designChanged)
    Q_PROPERTY(bool hasDesign READ hasDesign NOTIFY designChanged)

public:
    static VelkBrand *instance();
    static VelkBrand *create(QQmlEngine *, QJSEngine *);

    QJsonObject design() const { return m_design.value_or(QJsonObject()); }
    bool hasDesign() const { return m_design.has_value(); }
    bool started() const { return m_started; }
    bool refreshing() const { return m_refreshing; }
    QString currentStore() const { return m_currentStore; }

    // The store's saved design (when there is one), then a fetch in the background.
    static void load(const QString &store = QStringLiteral("root"));
    // One fetch at a time; a fetched design is saved only under the store it was fetched for.
    static QCoro::Task<> refresh();
    // load() once, if nothing was loaded in this run.
    static void ensure();
    // "#RRGGBB" (either case) as an opaque colour, else `fallback`.
    static QColor colour(const QJsonValue &value, const QColor &fallback);
    static QString key(const QString &store);

    // Tests only: forget this run's design, as a new start of the app would.
    static void forgetRun();

signals:
    void designChanged();

private:
    VelkBrand() = default;
    void setDesign(const QJsonObject &design);

    std::optional<QJsonObject> m_design;
    bool m_started = false;
    bool m_refreshing = false;
    QString m_currentStore = QStringLiteral("root");
};
