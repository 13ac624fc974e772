#pragma once

#include <QJsonObject>
#include <QTemporaryDir>

class MemorySecretStore;

// Points the preference store and the secret store away from the user's own, for one test case.
// Each call gives a fresh, empty pair.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    MemorySecretStore &secrets() { return *m_secrets; }
    // Saved sign-ins as the app keeps them: tokens by store slug, for the server at `base`.
    void saveTokens(const QString &base, const QJsonObject &tokens);

private:
    QTemporaryDir m_dir;
    MemorySecretStore *m_secrets;
};
