#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows_model.h"
#include "widgets/screen_state.h"

// "My Vehicles": the account's vehicles with their cards, and the ways to add one (a workshop's
// link or code, or the vehicles held under the proven mobile number). Every action ends with a
// reload, so what shows is always the server's state.
class TALVOR_APP_API VehiclesScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // A care-card link or bare code to add as soon as the screen opens.
    Q_PROPERTY(QString link MEMBER m_link NOTIFY linkChanged)
    // False until the first successful load.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One row per vehicle, as vehicleCard() gives it.
    Q_PROPERTY(KeyedRowsModel *vehicles READ vehicles CONSTANT)
    Q_PROPERTY(int vehicleCount READ vehicleCount NOTIFY changed)
    Q_PROPERTY(bool proven READ proven NOTIFY changed)
    Q_PROPERTY(bool sms READ sms NOTIFY changed)
    // {reg, title, provider, held} per vehicle found under the proven number.
    Q_PROPERTY(QVariantList found READ found NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(QString linkInput MEMBER m_linkInput NOTIFY inputsChanged)
    Q_PROPERTY(QString codeInput READ codeInput NOTIFY inputsChanged)

public:
    explicit VehiclesScreenState(QObject *parent = nullptr);

    // The code in a workshop's link: what follows the last "/", then what follows the last "code=".
    static QString codeFromLink(const QString &text);
    // What the one-time code field keeps of what was typed or pasted: the first six digits in a row
    // (a pasted SMS), else the digits there are, at most six.
    static QString oneTimeCode(const QString &typed);

    bool loaded() const { return m_data.has_value(); }
    QString error() const;
    KeyedRowsModel *vehicles() { return &m_vehicles; }
    int vehicleCount() const;
    bool proven() const;
    bool sms() const;
    QVariantList found() const;
    bool codeSent() const { return m_codeSent; }
    QString codeInput() const { return m_codeInput; }
    QVariantList vehicleRows() const;

    // Opening: adds the given link first (which loads afterwards), else loads.
    Q_INVOKABLE void start();
    Q_INVOKABLE void load();
    Q_INVOKABLE void addLink(const QString &text);
    // Keeps what oneTimeCode() keeps of `typed` and gives it back for the field to show.
    Q_INVOKABLE QString takeCode(const QString &typed);
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void verify();
    Q_INVOKABLE void claim(const QString &reg);
    // Fetches the businesses to share with; the view then offers them (shareSheetRequested).
    Q_INVOKABLE void share(const QString &reg);
    Q_INVOKABLE void shareWith(const QString &reg, const QString &provider);
    Q_INVOKABLE void stopSharing(const QJsonValue &shareId);
    Q_INVOKABLE void setPassOn(const QString &reg, bool on);
    Q_INVOKABLE void remove(const QString &reg);
    // A booking address or a job's page, in the system's handler.
    Q_INVOKABLE void openLink(const QString &url) const;

    QCoro::Task<> doLoad();
    // Sends one action, shows `done` (or the failure) and reloads.
    QCoro::Task<> post(QString path, QJsonObject body, std::optional<QString> done = std::nullopt);

signals:
    void linkChanged();
    void inputsChanged();
    // {slug, name} per business; empty when they could not be fetched.
    void shareSheetRequested(const QString &reg, const QVariantList &providers);

private:
    QCoro::Task<> doSendCode();
    QCoro::Task<> doShare(QString reg);
    bool hasVehicle(const QString &reg) const;

    QString m_link;
    std::optional<QJsonObject> m_data;
    std::optional<QString> m_error; // untranslated
    KeyedRowsModel m_vehicles;
    quint64 m_loads = 0;
    bool m_codeSent = false;
    QString m_linkInput;
    QString m_codeInput;
};
