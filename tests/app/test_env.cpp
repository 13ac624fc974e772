/*
 * Redirects QSettings into a temporary directory and installs an in-memory secret store, which
 * saveTokens fills with JSON keyed by server address.
 */
#include "test_env.h"

#include "platform/secret_store.h"

#include <QJsonDocument>
#include <QSettings>

TestEnv::TestEnv()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    auto secrets = std::make_unique<MemorySecretStore>();
    // Taken before the move, which leaves the unique_ptr empty.
    m_secrets = secrets.get();
    SecretStore::setInstance(std::move(secrets));
}

// Puts an empty store in place of the one the test filled.
TestEnv::~TestEnv() { SecretStore::setInstance(std::make_unique<MemorySecretStore>()); }

void TestEnv::saveTokens(const QString &base, const QJsonObject &tokens)
{
    const QJsonObject saved{{base, tokens}};
    m_secrets->values.insert(QStringLiteral("shop.tokens"),
                             QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
}
