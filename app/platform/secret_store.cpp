/*
 * Reads and writes secrets through the system keychain as coroutines, with an in-memory store of
 * the same interface. Each keychain call starts one job and waits for it for a limited time; error
 * and timeout both come back as plain failure. One process-wide slot holds the store in use.
 */
#include "secret_store.h"

#include <QCoroSignal>
#include <QHash>
#include <QPointer>
#include <qt6keychain/keychain.h>

using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("TALVOR Shop");
// A secret service that exists but does not answer must not hold up start-up.
constexpr auto kJobTimeout = 5s;

class KeychainSecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        // The result is read after the job has finished, so the job must not delete itself;
        // deleteLater() below frees it.
        job->setAutoDelete(false);
        job->setKey(key);
        const bool ok = co_await run(job);
        std::optional<QString> result;
        if (ok)
            result = job->textData();
        job->deleteLater();
        co_return result;
    }

    QCoro::Task<bool> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(false);
        job->setKey(key);
        job->setTextData(value);
        const bool ok = co_await run(job);
        job->deleteLater();
        co_return ok;
    }

private:
    static QCoro::Task<bool> run(QKeychain::Job *job)
    {
        QPointer<QKeychain::Job> guard(job);
        job->start();
        // Gives an empty optional when the time runs out before the signal, which the next line
        // counts as failure.
        const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobTimeout);
        co_return finished && guard && job->error() == QKeychain::NoError;
    }
};

std::unique_ptr<SecretStore> &slot()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

} // namespace

SecretStore &SecretStore::instance()
{
    // Built on first use, so a store installed before that keeps the keychain one from being
    // created.
    if (!slot())
        slot() = std::make_unique<KeychainSecretStore>();
    return *slot();
}

// Destroys the previous store, so references taken from instance() earlier become invalid.
void SecretStore::setInstance(std::unique_ptr<SecretStore> store) { slot() = std::move(store); }

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    if (!available || !values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value)
{
    if (!available)
        co_return false;
    values.insert(key, value);
    co_return true;
}
