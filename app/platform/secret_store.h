#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "app_export.h"

// The operating system's protected per-user secret storage, for bearer tokens.
// Where none answers, reads give none and writes report false; nothing waits for long.
class TALVOR_APP_API SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;

    static SecretStore &instance();
    // Tests install an in-memory store so they never reach the user's own secrets.
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// Keeps secrets for this run only.
class TALVOR_APP_API MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;

    QHash<QString, QString> values;
    bool available = true;
};
