#include "test_env.h"

#include "platform/secret_store.h"

#include <QSettings>

TestEnv::TestEnv()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    auto secrets = std::make_unique<MemorySecretStore>();
    m_secrets = secrets.get();
    SecretStore::setInstance(std::move(secrets));
}

TestEnv::~TestEnv() { SecretStore::setInstance(std::make_unique<MemorySecretStore>()); }
